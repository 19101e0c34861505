// SPDX-License-Identifier: MIT
// The model as the C++ programs use it: the reference pass of contract.h
// run on a copy of the caller's bytes, and a report of how the bytes a
// call left differ from the copy's.
#ifndef VELKOR_TESTS_MODEL_H
#define VELKOR_TESTS_MODEL_H

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

#include "contract.h"

namespace model {

// Applies the contract to buf, a copy of the bytes at str's position, and
// returns the expected result.
inline std::size_t apply(unsigned char *buf, int ch, std::size_t size)
{
    return velkor_model(reinterpret_cast<char *>(buf), ch, size);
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
