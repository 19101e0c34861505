// SPDX-License-Identifier: MIT
// What a user might use instead of velkor_strlset, built into a shared
// library of their own so that every contender is called the same way.
#ifndef VELKOR_BENCH_PEERS_H
#define VELKOR_BENCH_PEERS_H

#include <cstddef>

extern "C" {
// The one-byte-at-a-time pass: test, store, count the room down.
std::size_t plain_strlset(char *str, int ch, std::size_t size) noexcept;
// Tests every byte as velkor_strlset may, but stores only the terminator:
// no fill under the same read contract can be faster.
std::size_t floor_scan(char *str, int ch, std::size_t size) noexcept;
// Measure with strnlen, then memset, then terminate.
std::size_t strnlen_memset(char *str, int ch, std::size_t size) noexcept;
}

#endif
