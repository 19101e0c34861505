// SPDX-License-Identifier: MIT
#include "velkor.h"

#if defined(VELKOR_DEBUG)
#include <assert.h>
#endif

// Every byte is read and tested before the next one is read, so nothing
// after the terminator is read, not even by a word load that would stay
// inside the page. Optimised builds take the first characters one by one,
// then, from a word boundary on, test rounds of words byte by byte with no
// bound check in between and store each word whole, aligned, once its
// bytes passed. Unoptimised and size-optimised builds use the plain pass
// at the end of this file: it needs no stack to speak of and calls nothing.

#if defined(__OPTIMIZE__) && !defined(__OPTIMIZE_SIZE__)

namespace {

// The target's register width, which one aligned store writes at once.
using word = __UINTPTR_TYPE__;
typedef word __attribute__((__may_alias__)) aliasing_word;
// The pieces of a word, stored where a NUL ends the string inside one.
typedef __UINT32_TYPE__ __attribute__((__may_alias__)) aliasing_u32;
typedef __UINT16_TYPE__ __attribute__((__may_alias__)) aliasing_u16;

constexpr size_t kWord = sizeof(word);
constexpr size_t kWordsPerBlock = 4;

// The plain pass, unrolled over kWord characters: it takes the first ones,
// so that short strings pay for nothing more, and the last ones before the
// bound. Returns true when the string or the room ends within them, with s
// at the terminator's place.
template <size_t i = 0>
[[gnu::always_inline]] inline bool fill_head(char *&s, size_t &room, char fill) noexcept
{
    if constexpr (i == kWord) {
        return false;
    } else {
        if (*s == '\0' || room <= 1)
            return true;
        *s++ = fill;
        --room;
        return fill_head<i + 1>(s, room, fill);
    }
}

// Tests, in order, the kWord bytes that start `below` bytes below top.
// Returns true with nul at the first NUL among them, or stores the whole
// word and returns false.
template <size_t below, size_t i = 0>
[[gnu::always_inline]] inline bool fill_word(char *top, word pattern, char *&nul) noexcept
{
    if constexpr (i == kWord) {
        *reinterpret_cast<aliasing_word *>(top - below) = pattern;
        return false;
    } else {
        if ((top - below)[i] == '\0') {
            // Taking top from an empty asm keeps the NUL's address out of
            // the tests: it is worked out only once a NUL is found.
            asm("" : "+r"(top));
            nul = top - below + i;
            return true;
        }
        return fill_word<below, i + 1>(top, pattern, nul);
    }
}

// Stores the characters of nul's word that lie before nul, from the word's
// aligned start, in pieces of halving size, each as one store aligned to
// its own width. No loop: a loop of byte stores would be compiled into a
// call to memset, and adjacent byte stores merged through a constant that
// i386 code reaches by calling a thunk.
template <size_t piece = kWord / 2>
[[gnu::always_inline]] inline void fill_word_prefix(char *nul, word pattern) noexcept
{
    const size_t count = reinterpret_cast<word>(nul) % kWord;
    if (count & piece) {
        char *p = nul - count + (count & ~(2 * piece - 1));
        if constexpr (piece == 4)
            *reinterpret_cast<aliasing_u32 *>(p) = static_cast<__UINT32_TYPE__>(pattern);
        else if constexpr (piece == 2)
            *reinterpret_cast<aliasing_u16 *>(p) = static_cast<__UINT16_TYPE__>(pattern);
        else
            *p = static_cast<char>(pattern);
    }
    if constexpr (piece > 1)
        fill_word_prefix<piece / 2>(nul, pattern);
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
    for (;;) {
        // Short strings, and every string that reaches its bound, end here.
        if (fill_head(s, room, fill))
            goto terminate;
        while (reinterpret_cast<word>(s) % kWord != 0) {
            if (*s == '\0' || room <= 1)
                goto terminate;
            *s++ = fill;
            --room;
        }
        if (room <= kWord)
            continue;
        // Every byte of the pattern is the fill, so byte order does not
        // matter; ~0 / 0xff is 0x01 repeated across a word of any width.
        const word pattern = ~word{0} / 0xff * static_cast<unsigned char>(fill);
        // The whole words that fit before the terminator's place, taken in
        // rounds of kWordsPerBlock with no bound check but the round count.
        // The first round is entered at a computed point, so it takes just
        // the words beyond a multiple of kWordsPerBlock. Each round tests
        // the words below top, which never passes the last of them.
        const size_t words = (room - 1) / kWord;
        const size_t first_round = (words - 1) % kWordsPerBlock + 1;
        size_t rounds = (words + kWordsPerBlock - 1) / kWordsPerBlock;
        char *top = s + first_round * kWord;
        static_assert(kWordsPerBlock == 4, "one entry per word of a round");
#define VELKOR_FILL_WORD(j)                                                              \
    if (fill_word<(kWordsPerBlock - (j)) * kWord>(top, pattern, s))                      \
        goto partial_word;
        // Comparisons, not a switch: a jump table needs the PIC register,
        // which i386 code loads by calling a thunk.
        if (first_round > 2) {
            if (first_round == 3)
                goto second_word;
        } else if (first_round == 2) {
            goto third_word;
        } else {
            goto fourth_word;
        }
        for (;;) {
            VELKOR_FILL_WORD(0)
        second_word:
            VELKOR_FILL_WORD(1)
        third_word:
            VELKOR_FILL_WORD(2)
        fourth_word:
            VELKOR_FILL_WORD(3)
            if (--rounds == 0)
                break;
            top += kWordsPerBlock * kWord;
        }
#undef VELKOR_FILL_WORD
        // Fewer than kWord characters are left before the bound.
        s = top;
        room -= words * kWord;
        continue;
    partial_word:
        fill_word_prefix(s, pattern);
        break;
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
