// SPDX-License-Identifier: MIT
// Heap blocks of exactly the bytes a call may touch, for valgrind with
// --partial-loads-ok=no: an aligned load that reaches past a block's end is
// reported even when it stays inside one page.
#include <velkor.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model.h"

namespace {

int failures = 0;

void check(std::size_t bytes, std::size_t n, std::size_t size, const char *what)
{
    // Fill so that the block is a string of n characters; an unterminated
    // block holds no NUL at all.
    auto *block = static_cast<unsigned char *>(std::malloc(bytes));
    for (std::size_t i = 0; i < bytes; ++i)
        block[i] = static_cast<unsigned char>('a' + i % 26);
    if (n < bytes)
        block[n] = 0;
    std::vector<unsigned char> expected(block, block + bytes);
    const std::size_t want = model::apply(expected.data(), model::visible_length(block, bytes), 'x', size);
    const std::size_t got = velkor_strlset(reinterpret_cast<char *>(block), 'x', size);
    const std::string fault = model::diff(expected.data(), block, bytes, 0, want - 1);
    if (got != want || !fault.empty()) {
        std::fprintf(stderr, "%s: n %zu, size %zu: result %zu, expected %zu\n%s\n", what, n, size,
                     got, want, fault.c_str());
        ++failures;
    }
    std::free(block);
}

} // namespace

int main()
{
    for (std::size_t n = 0; n <= 300; ++n) {
        check(n + 1, n, SIZE_MAX, "string in n + 1 bytes");
        check(n + 1, n, n + 1, "string in n + 1 bytes, exact size");
        if (n > 0)
            check(n, n, n, "unterminated buffer of size bytes");
    }
    std::printf("%s\n", failures ? "FAILED" : "all exact-size heap blocks passed");
    return failures ? 1 : 0;
}
