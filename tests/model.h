// SPDX-License-Identifier: MIT
// Reference model of velkor_strlset's contract, shared by the tests and
// the fuzzer. It is written from the contract, not from the loop:
//   len = 0 when size <= 1, else min(n, size - 1)
//   bytes 0..len-1 become (unsigned char)ch, byte len becomes NUL,
//   every other byte keeps its value, and the result is len + 1.
#ifndef VELKOR_TESTS_MODEL_H
#define VELKOR_TESTS_MODEL_H

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace model {

// Characters the call may overwrite in a string of length n.
inline std::size_t fill_length(std::size_t n, std::size_t size)
{
    return size <= 1 ? 0 : std::min(n, size - 1);
}

// Applies the contract to buf, a copy of the bytes at str's position;
// n is the string's length as far as the call can see it (the buffer's
// room minus one for an unterminated buffer). Returns the expected result.
inline std::size_t apply(unsigned char *buf, std::size_t n, int ch, std::size_t size)
{
    const std::size_t len = fill_length(n, size);
    std::memset(buf, static_cast<unsigned char>(ch), len);
    buf[len] = 0;
    return len + 1;
}

// Length of the string at p as far as limit bytes: the call never looks
// further than position size - 1 when size is at least 1.
inline std::size_t visible_length(const unsigned char *p, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && p[n] != 0)
        ++n;
    return n;
}

// Compares a window of memory with what the model expects. On a mismatch
// it describes the first differing byte relative to str (at window[origin])
// and shows the bytes around it, so the region at fault is plain to see.
inline std::string diff(const unsigned char *expected, const unsigned char *actual,
                        std::size_t window, std::size_t origin, std::size_t len)
{
    std::size_t first = 0;
    while (first < window && expected[first] == actual[first])
        ++first;
    if (first == window)
        return {};

    const long pos = static_cast<long>(first) - static_cast<long>(origin);
    const char *region = pos < 0 ? "before str"
                         : static_cast<std::size_t>(pos) <= len ? "inside 0..len"
                                                                : "after len";
    char line[160];
    std::snprintf(line, sizeof line, "first difference at str[%ld] (%s, len %zu)\n", pos,
                  region, len);
    std::string out = line;
    const std::size_t from = first >= 8 ? first - 8 : 0;
    const std::size_t to = std::min(window, first + 9);
    const std::pair<const char *, const unsigned char *> rows[] = {{"expected", expected},
                                                                   {"actual  ", actual}};
    for (const auto &[label, bytes] : rows) {
        out += label;
        for (std::size_t i = from; i < to; ++i) {
            std::snprintf(line, sizeof line, i == first ? " [%02x]" : " %02x", bytes[i]);
            out += line;
        }
        out += '\n';
    }
    std::snprintf(line, sizeof line, "(window offsets %zu..%zu; str at offset %zu)", from,
                  to - 1, origin);
    return out + line;
}

} // namespace model

#endif
