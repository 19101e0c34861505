#include "velkor.h"

#include <cassert>
#include <cstdint>
#include <cstring>

// One forward pass in which every byte is read and tested before the next
// is read, so nothing after the terminator is ever read, not even by a
// wide load that stays inside the buffer's page. The first characters go
// one by one, as in the plain pass, so short strings pay for nothing else.
// After them the pass tests a block of bytes one by one with no bound
// check in between (the room is checked once per block) and stores the
// whole block at once after all its bytes passed.

namespace {

// Characters taken one by one before the block loop starts.
constexpr std::size_t kHead = 8;
// Bytes tested per round of the main loop.
constexpr std::size_t kBlock = 64;

// The fill byte repeated across words of each width a store may use.
// Every byte of a word is the same, so its byte order does not matter.
struct Pattern {
    unsigned char byte;
    std::uint16_t word2;
    std::uint32_t word4;
    std::uint64_t word8;

    explicit Pattern(int ch) noexcept
        : byte(static_cast<unsigned char>(ch)),
          word2(static_cast<std::uint16_t>(byte * 0x0101u)),
          word4(byte * UINT32_C(0x01010101)),
          word8(byte * UINT64_C(0x0101010101010101))
    {
    }

    // Stores count fill bytes at p, each byte once, widest pieces first.
    template <std::size_t count>
    [[gnu::always_inline]] void store(char *p) const noexcept
    {
        if constexpr (count >= 8) {
            std::memcpy(p, &word8, 8);
            store<count - 8>(p + 8);
        } else if constexpr (count >= 4) {
            std::memcpy(p, &word4, 4);
            store<count - 4>(p + 4);
        } else if constexpr (count >= 2) {
            std::memcpy(p, &word2, 2);
            store<count - 2>(p + 2);
        } else if constexpr (count == 1) {
            std::memcpy(p, &byte, 1);
        }
    }
};

// Tests s[i..n-1], each byte only once the one before it was found not to
// be NUL. If all n bytes are characters, fills them, moves s past them and
// returns false. Otherwise fills the characters before the NUL, leaves s
// at the NUL and returns true.
template <std::size_t i, std::size_t n>
[[gnu::always_inline]] inline bool fill_block(char *&s, const Pattern &fill) noexcept
{
    if constexpr (i == n) {
        fill.store<n>(s);
        s += n;
        return false;
    } else {
        if (s[i] == '\0') {
            fill.store<i>(s);
            s += i;
            return true;
        }
        return fill_block<i + 1, n>(s, fill);
    }
}

// The plain pass over the first kHead characters, unrolled: short strings
// pay for nothing more. Returns true, with s at the terminator's place,
// when the string or the room ends within them; otherwise moves s past
// them.
template <std::size_t i>
[[gnu::always_inline]] inline bool fill_head(char *&s, std::size_t size, char fill) noexcept
{
    if constexpr (i == kHead) {
        s += kHead;
        return false;
    } else {
        // size <= i + 1: no room for a character at i and a terminator
        // after it; with size 0 or 1 that is already so at position 0.
        if (s[i] == '\0' || size <= i + 1) {
            s += i;
            return true;
        }
        s[i] = fill;
        return fill_head<i + 1>(s, size, fill);
    }
}

// The characters left when fewer than 2 * step fit (room - 1 < 2 * step):
// a block of step, then of step / 2 and so on down to 1, each taken only
// when it fits before the terminator's place, so the blocks taken are the
// binary digits of room - 1.
template <std::size_t step>
[[gnu::always_inline]] inline void fill_tail(char *&s, std::size_t room,
                                             const Pattern &fill) noexcept
{
    if (room > step) {
        if (fill_block<0, step>(s, fill))
            return;
        room -= step;
    }
    if constexpr (step > 1)
        fill_tail<step / 2>(s, room, fill);
}

// Overwrites the characters of s that fit in room bytes and returns where
// the terminator goes: the old terminator's place, or s + room - 1 when the
// string does not fit (s itself when room is 0 or 1).
[[gnu::always_inline]] inline char *overwrite(char *s, std::size_t room,
                                              const Pattern &fill) noexcept
{
    if (fill_head<0>(s, room, static_cast<char>(fill.byte)))
        return s;
    // fill_head went on past its last character only if room > kHead.
    room -= kHead;
    // room counts down; comparing a count with size - 1 instead would wrap
    // when size is 0. While room > kBlock, a whole block and a terminator
    // after it fit, so the block needs no bound check of its own.
    for (; room > kBlock; room -= kBlock) {
        if (fill_block<0, kBlock>(s, fill))
            return s;
    }
    fill_tail<kBlock / 2>(s, room, fill);
    return s;
}

} // namespace

extern "C" size_t velkor_strlset(char *str, int ch, size_t size) noexcept
{
    assert(str != nullptr);
    const Pattern fill(ch);
    char *end = overwrite(str, size, fill);
    *end = '\0';
    return static_cast<size_t>(end - str) + 1;
}
