// SPDX-License-Identifier: MIT
#include "peers.h"

// The fastest scan under velkor_strlset's read contract and bound: each
// byte is read and tested on its own, nothing past the terminator or the
// bound is read, and only the terminator is stored. Blocks of 16 tests
// while the room lasts, then a jump into a chain for the last bytes.
extern "C" std::size_t floor_scan(char *str, int, std::size_t size) noexcept
{
    std::size_t limit = size > 1 ? size - 1 : 0;
    char *s = str;
#define FLOOR_TEST(p, i)                                                                 \
    if ((p)[i] == '\0') {                                                                \
        s = (p) + (i);                                                                   \
        goto terminate;                                                                  \
    }
    for (std::size_t blocks = limit / 16; blocks != 0; --blocks, s += 16) {
        FLOOR_TEST(s, 0) FLOOR_TEST(s, 1) FLOOR_TEST(s, 2) FLOOR_TEST(s, 3)
        FLOOR_TEST(s, 4) FLOOR_TEST(s, 5) FLOOR_TEST(s, 6) FLOOR_TEST(s, 7)
        FLOOR_TEST(s, 8) FLOOR_TEST(s, 9) FLOOR_TEST(s, 10) FLOOR_TEST(s, 11)
        FLOOR_TEST(s, 12) FLOOR_TEST(s, 13) FLOOR_TEST(s, 14) FLOOR_TEST(s, 15)
    }
    {
        // The chain counts back from the bound, entered at the first byte left.
        char *const end = s + limit % 16;
        switch (limit % 16) {
        case 15: FLOOR_TEST(end, -15) [[fallthrough]];
        case 14: FLOOR_TEST(end, -14) [[fallthrough]];
        case 13: FLOOR_TEST(end, -13) [[fallthrough]];
        case 12: FLOOR_TEST(end, -12) [[fallthrough]];
        case 11: FLOOR_TEST(end, -11) [[fallthrough]];
        case 10: FLOOR_TEST(end, -10) [[fallthrough]];
        case 9: FLOOR_TEST(end, -9) [[fallthrough]];
        case 8: FLOOR_TEST(end, -8) [[fallthrough]];
        case 7: FLOOR_TEST(end, -7) [[fallthrough]];
        case 6: FLOOR_TEST(end, -6) [[fallthrough]];
        case 5: FLOOR_TEST(end, -5) [[fallthrough]];
        case 4: FLOOR_TEST(end, -4) [[fallthrough]];
        case 3: FLOOR_TEST(end, -3) [[fallthrough]];
        case 2: FLOOR_TEST(end, -2) [[fallthrough]];
        case 1: FLOOR_TEST(end, -1) [[fallthrough]];
        default: s = end;
        }
    }
#undef FLOOR_TEST
terminate:
    *s = '\0';
    return static_cast<std::size_t>(s - str) + 1;
}
