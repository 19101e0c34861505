// SPDX-License-Identifier: MIT
#include "peers.h"

#include <utility>

namespace {

// Whether *p is the terminator, in one fused compare-and-branch a byte.
// Compilers test a byte in memory against an immediate zero
// (`cmpb $0, (p); je`), which no x86 core fuses: two macro-ops a byte.
// The empty asm hides the loaded byte's value, so the test becomes a
// byte load and `test %reg, %reg; je`, which AMD cores and Intel cores
// since Ice Lake fuse. (A zero hidden in a register, `cmp %reg8, (p); je`,
// ran as fast on Zen 5 but fuses on no Intel core.) The expect keeps gcc
// from laying a block out around a taken branch in its middle.
[[gnu::always_inline]] inline bool is_nul(const char *p)
{
    // A full register, so the load is a movzbl: a byte load into %cl
    // (clang's choice for an unsigned char) merges with the rest of %ecx,
    // which chains every test to the one before.
    unsigned int c = static_cast<unsigned char>(*p);
#if defined(__i386__) || defined(__x86_64__)
    asm("" : "+r"(c));
#endif
    return __builtin_expect(c == 0, 0);
}

// Tests p[0], p[1]... in turn; at the first NUL, points at to it.
template <std::size_t... I>
[[gnu::always_inline]] inline bool nul_in(char *p, char *&at, std::index_sequence<I...>)
{
    return ((is_nul(p + I) && (at = p + I, true)) || ...);
}

template <std::size_t N>
[[gnu::always_inline]] inline bool nul_in(char *p, char *&at)
{
    return nul_in(p, at, std::make_index_sequence<N>{});
}

// A piece of the bytes left before the bound, taken when their count has
// bit N set, tested straight through like a block.
template <std::size_t N>
[[gnu::always_inline]] inline bool nul_in_piece(std::size_t left, char *&s, char *&at)
{
    if ((left & N) == 0)
        return false;
    if (nul_in<N>(s, at))
        return true;
    s += N;
    return false;
}

// 32 tests a block ran faster than 16 with both compilers, 32- and 64-bit.
constexpr std::size_t kBlock = 32;

// The first NUL in s[0..room), or s + room.
[[gnu::always_inline]] inline char *nul_or_bound(char *s, std::size_t room)
{
    char *at;
    for (std::size_t blocks = room / kBlock; blocks != 0; --blocks, s += kBlock) {
        if (nul_in<kBlock>(s, at))
            return at;
    }
    if (nul_in_piece<16>(room, s, at) || nul_in_piece<8>(room, s, at) || nul_in_piece<4>(room, s, at) ||
        nul_in_piece<2>(room, s, at) || nul_in_piece<1>(room, s, at))
        return at;
    return s;
}

} // namespace

// The fastest scan under velkor_strlset's read contract and bound: each
// byte is read and tested on its own, nothing past the terminator or the
// bound is read, and only the terminator is stored. Blocks of tests while
// the room lasts, then the bytes left in pieces of 16, 8, 4, 2 and 1, so
// the last bytes cost what a block's do plus one predictable branch a
// piece.
extern "C" std::size_t floor_scan(char *str, int, std::size_t size) noexcept
{
    char *const end = nul_or_bound(str, size > 1 ? size - 1 : 0);
    *end = '\0';
    return static_cast<std::size_t>(end - str) + 1;
}
