// SPDX-License-Identifier: MIT
#include "velkor.h"

#if defined(VELKOR_DEBUG)
#include <assert.h>
#endif

// Every byte is read and tested before the next one is read, so nothing
// after the terminator is read, not even by a word load that would stay
// inside the page. Optimised builds take the first characters one by one
// until the pointer is word-aligned, then test a block of words byte by
// byte with no bound check in between, storing each word whole once all
// its bytes passed. Unoptimised and size-optimised builds use the plain
// pass at the end of this file.

#if defined(__OPTIMIZE__) && !defined(__OPTIMIZE_SIZE__)

namespace {

// The target's register width, which one aligned store writes at once.
using word = __UINTPTR_TYPE__;
typedef word __attribute__((__may_alias__)) aliasing_word;

constexpr size_t kWord = sizeof(word);
constexpr size_t kWordsPerBlock = 4;
constexpr size_t kBlock = kWordsPerBlock * kWord;

// Tests the kWord bytes at p in order. Returns the first NUL among them,
// or stores the whole word and returns nullptr.
template <size_t i = 0>
[[gnu::always_inline]] inline char *fill_word(char *p, word pattern) noexcept
{
    if constexpr (i == kWord) {
        *reinterpret_cast<aliasing_word *>(p) = pattern;
        return nullptr;
    } else {
        if (p[i] == '\0')
            return p + i;
        return fill_word<i + 1>(p, pattern);
    }
}

// Fills the last `words` words before the word-aligned end, each only once
// the one before it passed. Returns the first NUL, or end when there is
// none. Entered at a computed point, the one run of tests serves both a
// whole block and the shorter stretch before the bound.
[[gnu::always_inline]] inline char *fill_words(char *end, size_t words, word pattern) noexcept
{
    static_assert(kWordsPerBlock == 4, "one case per word of the block");
    char *nul;
    switch (kWordsPerBlock - words) {
    case 0:
        if ((nul = fill_word(end - 4 * kWord, pattern)))
            return nul;
        [[fallthrough]];
    case 1:
        if ((nul = fill_word(end - 3 * kWord, pattern)))
            return nul;
        [[fallthrough]];
    case 2:
        if ((nul = fill_word(end - 2 * kWord, pattern)))
            return nul;
        [[fallthrough]];
    case 3:
        if ((nul = fill_word(end - kWord, pattern)))
            return nul;
        [[fallthrough]];
    default:
        return end;
    }
}

// Stores the characters of nul's word that lie before nul, from the word's
// aligned start, as pieces of halving size. No loop: a loop of byte stores
// would be compiled into a call to memset.
template <size_t piece = kWord / 2>
[[gnu::always_inline]] inline void fill_word_prefix(char *nul, char fill) noexcept
{
    const size_t count = reinterpret_cast<word>(nul) % kWord;
    if (count & piece) {
        char *p = nul - count + (count & ~(2 * piece - 1));
        for (size_t i = 0; i < piece; ++i)
            p[i] = fill;
    }
    if constexpr (piece > 1)
        fill_word_prefix<piece / 2>(nul, fill);
}

} // namespace

extern "C" size_t velkor_strlset(char *str, int ch, size_t size) noexcept
{
#if defined(VELKOR_DEBUG)
    assert(str != nullptr);
#endif
    const char fill = static_cast<char>(ch);
    // room counts down from size; comparing a count with size - 1 instead
    // would wrap when size is 0. Sizes 0 and 1 both leave no room.
    size_t room = size;
    char *s = str;
    while (reinterpret_cast<word>(s) % kWord != 0) {
        if (*s == '\0' || room <= 1)
            goto terminate;
        *s++ = fill;
        --room;
    }
    {
        // Every byte of the pattern is the fill, so byte order does not
        // matter; ~0 / 0xff is 0x01 repeated across a word of any width.
        const word pattern = ~word{0} / 0xff * static_cast<unsigned char>(fill);
        size_t words;
        for (;;) {
            // While room > kBlock, a whole block and the terminator after
            // it fit; after that, only the whole words of room - 1.
            words = room > kBlock ? kWordsPerBlock : (room > 0 ? (room - 1) / kWord : 0);
            char *end = s + words * kWord;
            s = fill_words(end, words, pattern);
            if (s != end) {
                fill_word_prefix(s, fill);
                goto terminate;
            }
            if (words < kWordsPerBlock)
                break;
            room -= kBlock;
        }
        room -= words * kWord;
    }
    // Fewer than kWord characters are left before the bound.
    while (*s != '\0' && room > 1) {
        *s++ = fill;
        --room;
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
    size_t len = 0;
    // size counts down, so a size of 0 cannot wrap into an unbounded fill.
    for (; str[len] != '\0' && size > 1; --size)
        str[len++] = fill;
    str[len] = '\0';
    return len + 1;
}

#endif
