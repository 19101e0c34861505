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
#include "fence.h"
#include "model.h"

namespace {

int failures = 0;

// The block holds str[0..len] and nothing more: a cut string's terminator,
// and an unterminated buffer's next byte, lie past its end.
void check(const velkor_call &call)
{
    const std::size_t bytes = velkor_touched(&call);
    auto *block = static_cast<unsigned char *>(std::malloc(bytes));
    velkor_lay_out(block, bytes, 0, &call);
    std::vector<unsigned char> expected(block, block + bytes);
    const std::size_t want = model::apply(expected.data(), call.ch, call.size);
    const std::size_t got = velkor_strlset(reinterpret_cast<char *>(block), call.ch, call.size);
    const std::string fault = model::diff(expected.data(), block, bytes, 0, want - 1);
    if (got != want || !fault.empty()) {
        std::fprintf(stderr, "%s: result %zu, expected %zu\n%s\n",
                     fence::describe(call, block, want - 1).c_str(), got, want, fault.c_str());
        ++failures;
    }
    std::free(block);
}

} // namespace

int main()
{
    velkor_sweep_at at{};
    for (velkor_call call; velkor_sweep_next(&velkor_edge_sweep, &at, &call);)
        check(call);
    std::printf("%s\n", failures ? "FAILED" : "all exact-size heap blocks passed");
    return failures ? 1 : 0;
}
