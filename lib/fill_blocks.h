// SPDX-License-Identifier: MIT
// The block fill, in three forms: stores aligned to their width; where an
// unaligned word store is one ordinary instruction, stores anywhere; and
// where 16 bytes are one store, pairs of words stored at once.
//
// Every byte is read and tested before the next one is read, so nothing
// after the terminator is read, not even within a word. The fill tests
// Stores::block bytes between two checks of the room and stores two words
// at a time once their bytes have passed: each place a NUL may be found
// has its own exit, which stores the bytes before it and the terminator in
// a few pieces of known size. There is no loop of stores, which a compiler
// would turn into a call to memset.
#ifndef VELKOR_FILL_BLOCKS_H
#define VELKOR_FILL_BLOCKS_H

#include <stddef.h>
#include <stdint.h>

#include "compiler.h"

namespace velkor {
namespace blocks {

using word = register_word;
constexpr size_t kWord = sizeof(word);

// How each form stores its pieces, and how many bytes it tests between two
// checks of the room: 32 where pieces go anywhere (eight words on i686,
// whose blocks of 16 fell short of the floor); 16 where the head to a word
// boundary already takes code, and on x32, where every store carries an
// address-size prefix and blocks of 32 came to 2,100 bytes at -O1.
struct aligned_stores {
    typedef word VELKOR_MAY_ALIAS word_store;
    typedef uint32_t VELKOR_MAY_ALIAS u32_store;
    typedef uint16_t VELKOR_MAY_ALIAS u16_store;
    static constexpr size_t block = 16;
    static constexpr bool pairs = false;
};
struct unaligned_stores {
    typedef word VELKOR_MAY_ALIAS_UNALIGNED word_store;
    typedef uint32_t VELKOR_MAY_ALIAS_UNALIGNED u32_store;
    typedef uint16_t VELKOR_MAY_ALIAS_UNALIGNED u16_store;
    static constexpr size_t block = VELKOR_X32 ? 16 : 32;
    static constexpr bool pairs = false;
};
#if VELKOR_PAIR_STORES
// A pair of words in one 16-byte SSE2 store.
struct pair_stores : unaligned_stores {
    static constexpr bool pairs = true;
};
#endif

// A block is whole pairs of words, and the rest below it goes in pieces
// of halves: both need a power of two.
template <typename Stores>
constexpr bool block_fits = Stores::block >= 2 * kWord && (Stores::block & (Stores::block - 1)) == 0;
static_assert(block_fits<aligned_stores> && block_fits<unaligned_stores>,
              "a block is a power of two of at least two words");

// The fill byte across a word and, where a pair is one store, across a
// pair: built once per call, since a pair built at its store was built
// again in every block.
template <typename Stores, bool = Stores::pairs>
struct fill_pattern {
    word in_word;
};
#if VELKOR_PAIR_STORES
template <typename Stores>
struct fill_pattern<Stores, true> {
    word in_word;
    pair_of_words in_pair;
};
#endif

// On x86 a value passed through the barrier is hidden from the compiler in
// a register, at no cost: a byte is then loaded and tested in a register, a
// test that fuses with its branch, where compilers would compare memory
// with an immediate (cmpb $0, mem), which does not fuse; and the result
// stays one subtraction in every exit. Elsewhere the plain forms already
// are the target's shortest.
template <typename T>
VELKOR_INLINE T in_register(T value) noexcept
{
    if constexpr (VELKOR_X86)
        return opaque_to_optimiser(value);
    else
        return value;
}

VELKOR_INLINE bool is_nul(const char *p) noexcept
{
    return in_register(static_cast<unsigned int>(static_cast<uint8_t>(*p))) == 0;
}

// Stores the terminator alone. Volatile, since a compiler that has just
// seen the byte is 0 would drop the store, and every build writes it.
VELKOR_INLINE void store_nul(char *p) noexcept
{
    *static_cast<volatile char *>(p) = '\0';
}

// Stores width bytes at p, all of them the fill or, when terminated, the
// last one a NUL.
template <typename Stores, size_t width, bool terminated>
VELKOR_INLINE void store_piece(char *p, const fill_pattern<Stores> &pattern) noexcept
{
    if constexpr (terminated && width == 1) {
        store_nul(p);
    } else {
        // The last byte in memory is the most significant one on a
        // little-endian target, the least significant otherwise.
        word value = pattern.in_word;
        if constexpr (terminated)
            value = VELKOR_LITTLE_ENDIAN ? value >> (8 * (kWord - width + 1)) : value << 8;
        if constexpr (width == 2 * kWord)
            store_pair(p, pattern.in_pair);
        else if constexpr (width == kWord)
            *reinterpret_cast<typename Stores::word_store *>(p) = value;
        else if constexpr (width == 4)
            *reinterpret_cast<typename Stores::u32_store *>(p) = static_cast<uint32_t>(value);
        else if constexpr (width == 2)
            *reinterpret_cast<typename Stores::u16_store *>(p) = static_cast<uint16_t>(value);
        else
            p[0] = static_cast<char>(value);
    }
}

// Stores the bytes p[at..count-1] in pieces, the widest first, a pair only
// of fill bytes; with terminated, the last piece ends in the NUL at
// p[count-1]. From an address aligned to kWord, or to count when that is
// smaller, each piece lands aligned to its width.
template <typename Stores, size_t count, bool terminated, size_t at = 0>
VELKOR_INLINE void store_run(char *p, const fill_pattern<Stores> &pattern) noexcept
{
    constexpr size_t left = count - at;
    constexpr size_t width = Stores::pairs && !terminated && left >= 2 * kWord ? 2 * kWord
                             : left >= kWord                                 ? kWord
                             : left >= 4                                     ? 4
                             : left >= 2                                     ? 2
                                                                             : 1;
    if constexpr (left != 0) {
        store_piece<Stores, width, terminated && width == left>(p + at, pattern);
        store_run<Stores, count, terminated, at + width>(p, pattern);
    }
}

// Position i ends the string: the fill before it and the terminator are
// stored, and s moves to the terminator.
template <typename Stores, size_t i>
VELKOR_INLINE bool ends_at(char *&s, const fill_pattern<Stores> &pattern) noexcept
{
    if (!is_nul(s + i)) [[likely]]
        return false;
    store_run<Stores, i + 1, true>(s, pattern);
    s += i;
    return true;
}

// std::make_index_sequence, without <utility>: the library needs no C++
// library header, which bare-metal toolchains and x32 builds lack.
template <size_t... i>
struct positions {};
template <size_t count, size_t... i>
struct positions_below : positions_below<count - 1, count - 1, i...> {};
template <size_t... i>
struct positions_below<0, i...> {
    using type = positions<i...>;
};

// Tests the bytes s[0..count-1] in order, each with an exit of its own.
template <typename Stores, size_t... i>
VELKOR_INLINE bool ends_in(char *&s, const fill_pattern<Stores> &pattern, positions<i...>) noexcept
{
    return (ends_at<Stores, i>(s, pattern) || ...);
}

// Scans count bytes and fills them, two words at a time: a pair of words
// is stored once its bytes have passed, so that an exit stores no more
// than the bytes of its own pair. Returns true when a NUL among them ended
// the string (s then at the terminator); otherwise all count bytes hold
// the fill and s has moved past them.
template <typename Stores, size_t count>
VELKOR_INLINE bool scan_and_fill(char *&s, const fill_pattern<Stores> &pattern) noexcept
{
    if constexpr (count > 2 * kWord) {
        return scan_and_fill<Stores, 2 * kWord>(s, pattern) ||
               scan_and_fill<Stores, count - 2 * kWord>(s, pattern);
    } else {
        if (ends_in<Stores>(s, pattern, typename positions_below<count>::type{}))
            return true;
        store_run<Stores, count, false>(s, pattern);
        s += count;
        return false;
    }
}

// The last characters before the bound, fewer than a block: a piece for
// each bit of rest, the widest first, so that each stays aligned to its
// width.
template <typename Stores, size_t piece>
VELKOR_INLINE bool fill_rest(char *&s, size_t rest, const fill_pattern<Stores> &pattern) noexcept
{
    // clang lays each piece out in line, so that every absent one is a
    // taken branch; told that pieces of 8 and more are rare, it moves them
    // out of line, and an absent one costs nothing (calls cut with room
    // for 0 to 4 characters ran at 0.76 of the floor). On gcc's layout,
    // already at the floor, the hint cost up to 0.1.
    constexpr bool rare = VELKOR_CLANG && piece >= 8;
    // gcc for i686 lays the piece of 4 out of line, two taken branches
    // where it is there (calls cut with room for 4 to 7 or 20 to 23
    // characters ran at 0.83-0.89 of the floor); told it is likely, gcc
    // keeps it in line like the others.
    constexpr bool common = VELKOR_GCC && VELKOR_X86_32 && piece == 4;
    if ((rare     ? VELKOR_EXPECT((rest & piece) != 0, 0)
         : common ? VELKOR_EXPECT((rest & piece) != 0, 1)
                  : (rest & piece) != 0) &&
        scan_and_fill<Stores, piece>(s, pattern))
        return true;
    if constexpr (piece > 1)
        return fill_rest<Stores, piece / 2>(s, rest, pattern);
    else
        return false;
}

template <typename Stores>
VELKOR_INLINE bool fill_whole_blocks(char *&s, size_t room, const fill_pattern<Stores> &pattern) noexcept
{
    constexpr size_t kBlock = Stores::block;
#if VELKOR_X86_32 && !VELKOR_CL
    // On i686, whose six registers the fill all but takes, the room itself
    // counts down a block at a time, its low bits the rest once it borrows:
    // an end of the blocks beside the room was one more register, saved
    // and restored in every call (measured with gcc). Elsewhere, and with
    // cl.exe, whose x86 code is not measured, the loop stays as it was.
    if (room >= kBlock) {
        size_t left = room - kBlock;
        do {
            if (scan_and_fill<Stores, kBlock>(s, pattern))
                return true;
        } while (!subtract_borrows(left, kBlock));
        room = left;
    }
#else
    for (size_t blocks = room / kBlock; blocks != 0; --blocks) {
        if (scan_and_fill<Stores, kBlock>(s, pattern))
            return true;
    }
#endif
    return fill_rest<Stores, kBlock / 2>(s, room % kBlock, pattern);
}

// Brings s to a word boundary with a piece for each low bit of its address,
// the narrowest first: fewer than kWord characters, which the caller has
// room for.
template <size_t piece = 1>
VELKOR_INLINE bool fill_head(char *&s, size_t &room, const fill_pattern<aligned_stores> &pattern) noexcept
{
    if constexpr (piece == kWord) {
        return false;
    } else {
        if ((reinterpret_cast<uintptr_t>(s) & piece) != 0) {
            if (scan_and_fill<aligned_stores, piece>(s, pattern))
                return true;
            room -= piece;
        }
        return fill_head<piece * 2>(s, room, pattern);
    }
}

// With less room than the head may take, the string goes byte by byte.
VELKOR_INLINE bool fill_bytes(char *&s, size_t room, const fill_pattern<aligned_stores> &pattern) noexcept
{
    for (; room != 0; --room, ++s) {
        if (is_nul(s)) {
            store_nul(s);
            return true;
        }
        *s = static_cast<char>(pattern.in_word);
    }
    return false;
}

// Fills up to room characters; true when a NUL ended the string first.
// Aligned stores first take the head to a word boundary.
VELKOR_INLINE bool fill_room(aligned_stores, char *&s, size_t room,
                             const fill_pattern<aligned_stores> &pattern) noexcept
{
    return room < kWord - 1 ? fill_bytes(s, room, pattern)
                            : fill_head(s, room, pattern) || fill_whole_blocks<aligned_stores>(s, room, pattern);
}

template <typename Stores>
VELKOR_INLINE bool fill_room(Stores, char *&s, size_t room, const fill_pattern<Stores> &pattern) noexcept
{
    return fill_whole_blocks<Stores>(s, room, pattern);
}

// The fill byte in every byte of a word, so byte order does not matter.
template <typename Word>
VELKOR_INLINE Word fill_word(int ch) noexcept
{
    const Word byte = static_cast<uint8_t>(ch);
    if constexpr (VELKOR_MULTIPLY_INSTRUCTION) {
        // ~0 / 0xff is 0x01 repeated across a word of any width.
        return ~Word{0} / 0xff * byte;
    } else {
        // Where a multiply would be a call, the copies double instead, each
        // step hidden from the optimiser: clang folds them back into one
        // multiply.
        static_assert(sizeof(Word) <= 8, "three doublings fill a word");
        Word value = byte | opaque_to_optimiser(byte) << 8;
        if constexpr (sizeof(Word) > 2)
            value |= opaque_to_optimiser(value) << 16;
        if constexpr (sizeof(Word) > 4)
            value |= opaque_to_optimiser(value) << 32;
        return value;
    }
}

// The fill around the blocks: the room, the pattern, the result.
template <typename Stores>
VELKOR_INLINE size_t fill(char *str, int ch, size_t size) noexcept
{
    // The characters that may be overwritten; sizes 0 and 1 both leave no
    // room, and size - 1 alone would wrap when size is 0.
    size_t room = size > 1 ? size - 1 : 0;
    fill_pattern<Stores> pattern;
    pattern.in_word = fill_word<word>(ch);
    if constexpr (Stores::pairs)
        pattern.in_pair = pair_of(pattern.in_word);
    char *s = str;
    // The bytes stored, the terminator included, are s - before_str with s
    // at the terminator.
    const uintptr_t before_str = in_register(reinterpret_cast<uintptr_t>(str) - 1);
    const bool ended = fill_room(Stores{}, s, room, pattern);
    // The room ran out before a NUL: s is at position size - 1.
    if (!ended)
        *s = '\0';
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(s) - before_str);
}

} // namespace blocks

// The forms, each the fill with its own stores.
VELKOR_INLINE size_t fill_aligned(char *str, int ch, size_t size) noexcept
{
    return blocks::fill<blocks::aligned_stores>(str, ch, size);
}

VELKOR_INLINE size_t fill_unaligned(char *str, int ch, size_t size) noexcept
{
    return blocks::fill<blocks::unaligned_stores>(str, ch, size);
}

#if VELKOR_PAIR_STORES
VELKOR_INLINE size_t fill_pairs(char *str, int ch, size_t size) noexcept
{
    return blocks::fill<blocks::pair_stores>(str, ch, size);
}
#endif

} // namespace velkor

#endif
