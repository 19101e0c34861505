// SPDX-License-Identifier: MIT
// Heap blocks of exactly the bytes a call may touch, for valgrind with
// --partial-loads-ok=no: an aligned load that reaches past a block's end is
// reported even when it stays inside one page.
#include <velkor.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "contract.h"

namespace {

int failures = 0;
velkor_fill_under_test *under_test = nullptr;

// The block holds str[0..len] and nothing more: a cut string's terminator,
// and an unterminated buffer's next byte, lie past its end.
void check(const velkor_call &call)
{
    const std::size_t bytes = velkor_touched(&call);
    auto *block = static_cast<unsigned char *>(std::malloc(bytes));
    std::vector<unsigned char> expected(bytes);
    velkor_outcome outcome;
    if (!velkor_check_call(under_test, block, expected.data(), bytes, 0, &call, &outcome)) {
        char text[VELKOR_DESCRIPTION_BYTES];
        velkor_describe(text, sizeof text, &call, block, expected.data(), bytes, 0, &outcome);
        std::fprintf(stderr, "%s\n", text);
        ++failures;
    }
    std::free(block);
}

} // namespace

int main(int argc, char **argv)
{
    under_test = velkor_pick_from_arguments(argc, argv, velkor_strlset);
    velkor_sweep_at at{};
    for (velkor_call call; velkor_sweep_next(&velkor_edge_sweep, &at, &call);)
        check(call);
    std::printf("%s\n", failures ? "FAILED" : "all exact-size heap blocks passed");
    return failures ? 1 : 0;
}
