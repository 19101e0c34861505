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
// VELKOR_ALIGNED_STORES builds the aligned form on any CPU, so that the
// tests run it where they run fastest.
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
// Bytes tested between two bound checks. Four words where pieces go
// anywhere; 16 where the head already takes code and four words of 64
// bits would take the function past 2 KiB.
constexpr size_t kBlock = VELKOR_UNALIGNED_STORES ? 4 * kWord : 16;

// Stores the bytes p[at..count-1], widest pieces first: the fill, or with
// terminated the fill and a NUL in the last byte, which the last piece
// carries. From an address aligned to kWord, or to count when that is
// smaller, each piece lands aligned to its own width. No loop: a loop of
// stores would be compiled into a call to memset.
template <size_t count, bool terminated, size_t at = 0>
[[gnu::always_inline]] inline void store_fill(char *p, word pattern) noexcept
{
    constexpr size_t left = count - at;
    constexpr size_t width = left >= kWord ? kWord : left >= 4 ? 4 : left >= 2 ? 2 : left;
    if constexpr (width != 0) {
        word value = pattern;
        if constexpr (terminated && width == left) {
            // The piece's last byte in memory is its most significant one
            // on a little-endian target, its least significant otherwise.
            if constexpr (width == 1)
                value = 0;
            else if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
                value = pattern >> (8 * (kWord - width + 1));
            else
                value = pattern << 8;
        }
        if constexpr (width == kWord)
            *reinterpret_cast<aliasing_word *>(p + at) = value;
        else if constexpr (width == 4)
            *reinterpret_cast<aliasing_u32 *>(p + at) = static_cast<__UINT32_TYPE__>(value);
        else if constexpr (width == 2)
            *reinterpret_cast<aliasing_u16 *>(p + at) = static_cast<__UINT16_TYPE__>(value);
        else
            p[at] = static_cast<char>(value);
        store_fill<count, terminated, at + width>(p, pattern);
    }
}

// Tests the bytes s[i..count-1] in order. At a NUL it stores the fill
// bytes before it and the terminator, moves s to the NUL and returns true;
// when none is NUL it fills all count bytes and returns false, leaving s
// where it was.
template <size_t count, size_t i = 0>
[[gnu::always_inline]] inline bool fill_piece(char *&s, word pattern) noexcept
{
    if constexpr (i == count) {
        store_fill<count, false>(s, pattern);
        return false;
    } else {
        if (s[i] == '\0') {
            store_fill<i + 1, true>(s, pattern);
            s += i;
            return true;
        }
        return fill_piece<count, i + 1>(s, pattern);
    }
}

// Takes the rest characters before the bound in pieces of halving size,
// the widest first, so that each stays aligned to its width. Returns true
// when a NUL ended the string among them.
template <size_t piece>
[[gnu::always_inline]] inline bool fill_rest(char *&s, size_t rest, word pattern) noexcept
{
    if (rest & piece) {
        if (fill_piece<piece>(s, pattern))
            return true;
        s += piece;
    }
    if constexpr (piece > 1)
        return fill_rest<piece / 2>(s, rest, pattern);
    else
        return false;
}

#if !VELKOR_UNALIGNED_STORES
// Takes the pieces up to a word boundary, each one where the address has
// its bit, the narrowest first: fewer than kWord characters in all, which
// the caller has room for. Returns true when a NUL ended the string.
template <size_t piece = 1>
[[gnu::always_inline]] inline bool fill_head(char *&s, size_t &limit, word pattern) noexcept
{
    if constexpr (piece == kWord) {
        return false;
    } else {
        if (reinterpret_cast<word>(s) & piece) {
            if (fill_piece<piece>(s, pattern))
                return true;
            s += piece;
            limit -= piece;
        }
        return fill_head<piece * 2>(s, limit, pattern);
    }
}
#endif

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
        // Less room than the head may take: byte by byte.
        while (limit != 0 && *s != '\0') {
            *s++ = static_cast<char>(pattern);
            --limit;
        }
        *s = '\0';
        return static_cast<size_t>(s - str) + 1;
    }
    if (fill_head(s, limit, pattern))
        goto terminated;
#endif
    for (size_t blocks = limit / kBlock; blocks != 0; --blocks) {
        if (fill_piece<kBlock>(s, pattern))
            goto terminated;
        s += kBlock;
    }
    // Fewer than kBlock characters are left before the bound.
    if (fill_rest<kBlock / 2>(s, limit % kBlock, pattern))
        goto terminated;
    *s = '\0';
terminated:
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
