// SPDX-License-Identifier: MIT
#include "velkor.h"

#if defined(VELKOR_DEBUG)
#include <assert.h>
#endif

// Every byte is read and tested before the next one is read, so nothing
// after the terminator is read, not even by a word load that would stay
// inside the page. Optimised builds test blocks of kBlock bytes from the
// first byte on, one test and branch a byte with no bound check inside a
// block, and store only once a block passed or a NUL ended it: each place
// a NUL may be found has its own exit, which stores the fill bytes before
// it in a few pieces of known size. Unoptimised and size-optimised builds
// use the plain pass at the end of this file: it needs no stack to speak
// of and calls nothing.

#if defined(__OPTIMIZE__) && !defined(__OPTIMIZE_SIZE__)

// Where a store of a word at any address is one ordinary instruction,
// pieces go wherever the bytes are; elsewhere every piece is aligned to its
// width, which a head of small pieces chosen by the address bits sets up.
#if (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)) && !defined(VELKOR_ALIGNED_STORES)
#define VELKOR_UNALIGNED_STORES 1
#else
#define VELKOR_UNALIGNED_STORES 0
#endif

namespace {

// The target's register width, the widest piece stored at once.
using word = __UINTPTR_TYPE__;
#if VELKOR_UNALIGNED_STORES
typedef word __attribute__((__may_alias__, __aligned__(1))) aliasing_word;
typedef __UINT32_TYPE__ __attribute__((__may_alias__, __aligned__(1))) aliasing_u32;
typedef __UINT16_TYPE__ __attribute__((__may_alias__, __aligned__(1))) aliasing_u16;
#else
typedef word __attribute__((__may_alias__)) aliasing_word;
typedef __UINT32_TYPE__ __attribute__((__may_alias__)) aliasing_u32;
typedef __UINT16_TYPE__ __attribute__((__may_alias__)) aliasing_u16;
#endif

constexpr size_t kWord = sizeof(word);
constexpr size_t kBlock = 16;
static_assert(kBlock % kWord == 0 && kBlock >= 8, "a block is whole words and every piece size");

// Stores the fill in the bytes p[at..count-1], widest pieces first. From
// an address aligned to kWord, or to count when that is smaller, each
// piece lands aligned to its own width. No loop: a loop of stores would be
// compiled into a call to memset.
template <size_t count, size_t at = 0>
[[gnu::always_inline]] inline void store_fill(char *p, word pattern) noexcept
{
    constexpr size_t left = count - at;
    if constexpr (left >= kWord) {
        *reinterpret_cast<aliasing_word *>(p + at) = pattern;
        store_fill<count, at + kWord>(p, pattern);
    } else if constexpr (left >= 4) {
        *reinterpret_cast<aliasing_u32 *>(p + at) = static_cast<__UINT32_TYPE__>(pattern);
        store_fill<count, at + 4>(p, pattern);
    } else if constexpr (left >= 2) {
        *reinterpret_cast<aliasing_u16 *>(p + at) = static_cast<__UINT16_TYPE__>(pattern);
        store_fill<count, at + 2>(p, pattern);
    } else if constexpr (left == 1) {
        p[at] = static_cast<char>(pattern);
    }
}

// Tests the bytes s[i..count-1] in order. At a NUL it fills the bytes
// before it, moves s to it and returns true; when none is NUL it fills all
// count bytes and returns false, leaving s where it was.
template <size_t count, size_t i = 0>
[[gnu::always_inline]] inline bool fill_piece(char *&s, word pattern) noexcept
{
    if constexpr (i == count) {
        store_fill<count>(s, pattern);
        return false;
    } else {
        if (s[i] == '\0') {
            store_fill<i>(s, pattern);
            s += i;
            return true;
        }
        return fill_piece<count, i + 1>(s, pattern);
    }
}

} // namespace

extern "C" size_t velkor_strlset(char *str, int ch, size_t size) noexcept
{
#if defined(VELKOR_DEBUG)
    assert(str != nullptr);
#endif
    // The characters that may be overwritten; sizes 0 and 1 both leave no
    // room, and size - 1 alone would wrap when size is 0.
    size_t limit = size > 1 ? size - 1 : 0;
    char *s = str;
    // Every byte of the pattern is the fill, so byte order does not
    // matter; ~0 / 0xff is 0x01 repeated across a word of any width.
    const word pattern = ~word{0} / 0xff * static_cast<unsigned char>(ch);
#if !VELKOR_UNALIGNED_STORES
    if (limit < kWord - 1) {
        // Too little room for the head: byte by byte.
        while (limit != 0 && *s != '\0') {
            *s++ = static_cast<char>(pattern);
            --limit;
        }
        goto terminate;
    }
    // The head: the pieces up to a word boundary, fewer than kWord bytes in
    // all, so the room holds them without a bound check.
    if (reinterpret_cast<word>(s) & 1) {
        if (fill_piece<1>(s, pattern))
            goto terminate;
        s += 1;
        limit -= 1;
    }
    if (reinterpret_cast<word>(s) & 2) {
        if (fill_piece<2>(s, pattern))
            goto terminate;
        s += 2;
        limit -= 2;
    }
    if constexpr (kWord == 8) {
        if (reinterpret_cast<word>(s) & 4) {
            if (fill_piece<4>(s, pattern))
                goto terminate;
            s += 4;
            limit -= 4;
        }
    }
#endif
    for (size_t blocks = limit / kBlock; blocks != 0; --blocks) {
        if (fill_piece<kBlock>(s, pattern))
            goto terminate;
        s += kBlock;
    }
    // Fewer than kBlock characters are left before the bound: pieces of
    // halving size, the widest first, so each stays aligned to its width.
    {
        const size_t rest = limit % kBlock;
        if (rest & 8) {
            if (fill_piece<8>(s, pattern))
                goto terminate;
            s += 8;
        }
        if (rest & 4) {
            if (fill_piece<4>(s, pattern))
                goto terminate;
            s += 4;
        }
        if (rest & 2) {
            if (fill_piece<2>(s, pattern))
                goto terminate;
            s += 2;
        }
        if (rest & 1) {
            if (fill_piece<1>(s, pattern))
                goto terminate;
            s += 1;
        }
    }
terminate:
    *s = '\0';
    return static_cast<size_t>(s - str) + 1;
}

#else

extern "C" size_t velkor_strlset(char *str, int ch, size_t size) noexcept
{
#if defined(VELKOR_DEBUG)
    assert(str != nullptr);
#endif
    const char fill = static_cast<char>(ch);
    char *s = str;
    // size counts down, so a size of 0 cannot wrap into an unbounded fill.
    // Rotated, the loop ends each round with just its two tests.
    if (size > 1 && *s != '\0') {
        do
            *s++ = fill;
        while (--size > 1 && *s != '\0');
    }
    *s = '\0';
    return static_cast<size_t>(s - str) + 1;
}

#endif
