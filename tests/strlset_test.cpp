// SPDX-License-Identifier: MIT
#include <velkor.h>

#include <gtest/gtest.h>

#include <cctype>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fence.h"
#include "model.h"

namespace {

using namespace std::string_view_literals;

constexpr std::size_t kPad = 64;

// Places `bytes` (exactly those, no terminator added) in a window padded
// with non-NUL sentinels on both sides, calls the function on it and checks
// the whole window against `expected` laid out the same way.
::testing::AssertionResult call_padded(std::string_view bytes, int ch, std::size_t size,
                                       std::size_t expected_result,
                                       std::string_view expected_bytes)
{
    const std::size_t window = kPad + bytes.size() + kPad;
    std::vector<unsigned char> before(window), after(window);
    for (std::size_t i = 0; i < window; ++i)
        before[i] = static_cast<unsigned char>(0xA0 + i % 31);
    std::copy(bytes.begin(), bytes.end(), before.begin() + kPad);
    std::vector<unsigned char> expected = before;
    std::copy(expected_bytes.begin(), expected_bytes.end(), expected.begin() + kPad);
    after = before;

    const std::size_t result = velkor_strlset(reinterpret_cast<char *>(after.data() + kPad), ch, size);
    if (result != expected_result)
        return ::testing::AssertionFailure() << "result " << result << ", expected " << expected_result;
    const std::string fault = model::diff(expected.data(), after.data(), window, kPad, result - 1);
    if (!fault.empty())
        return ::testing::AssertionFailure() << fault;
    return ::testing::AssertionSuccess();
}

struct Case {
    const char *name;
    std::string_view buffer; // the caller's buffer, exactly as laid out
    int ch;
    std::size_t size;
    std::size_t result;
    std::string_view after; // the buffer after the call
};

// The documented results, one row per case, with the bytes after the call
// spelled out in full.
const Case kCases[] = {
    {"empty, size 0", "\0"sv, 'x', 0, 1, "\0"sv},
    {"empty, size 1", "\0"sv, 'x', 1, 1, "\0"sv},
    {"empty, room to spare", "\0"sv, 'x', 10, 1, "\0"sv},
    {"size 0 empties the string", "abc\0"sv, 'x', 0, 1, "\0bc\0"sv},
    {"size 1 empties the string", "abc\0"sv, 'x', 1, 1, "\0bc\0"sv},
    {"shorter than its room", "abc\0"sv, 'x', 10, 4, "xxx\0"sv},
    {"exact fit", "abc\0"sv, 'x', 4, 4, "xxx\0"sv},
    {"one past the room is cut", "abcd\0"sv, 'x', 4, 4, "xxx\0\0"sv},
    {"cut leaves the rest in place", "abcdef\0"sv, 'x', 4, 4, "xxx\0ef\0"sv},
    {"size 2 keeps one character", "abcdef\0"sv, 'x', 2, 2, "x\0cdef\0"sv},
    {"NUL fill", "abc\0"sv, 0, 10, 4, "\0\0\0\0"sv},
    {"NUL fill, cut", "abcdef\0"sv, 0, 4, 4, "\0\0\0\0ef\0"sv},
    {"ch keeps its low byte", "abc\0"sv, 321, 10, 4, "AAA\0"sv},
    {"ch -1 stores 0xff", "abc\0"sv, -1, 10, 4, "\xff\xff\xff\0"sv},
    {"ch INT_MIN stores NUL", "ab\0"sv, INT_MIN, 10, 3, "\0\0\0"sv},
    {"high-bit characters are not terminators", "\x80\xff\x01\0"sv, 'x', 10, 4, "xxx\0"sv},
    {"SIZE_MAX never bounds", "abcdef\0"sv, 'x', SIZE_MAX, 7, "xxxxxx\0"sv},
    {"SIZE_MAX - 1 never bounds", "abcdef\0"sv, 'x', SIZE_MAX - 1, 7, "xxxxxx\0"sv},
    {"unterminated buffer of its size", "abcd"sv, 'x', 4, 4, "xxx\0"sv},
    {"unterminated buffer of one byte", "a"sv, 'x', 1, 1, "\0"sv},
    {"stops at the first NUL", "ab\0cd\0"sv, 'x', 10, 3, "xx\0cd\0"sv},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class Documented : public ::testing::TestWithParam<Case> {};

TEST_P(Documented, StoresExactlyTheDocumentedBytes)
{
    const Case &c = GetParam();
    EXPECT_TRUE(call_padded(c.buffer, c.ch, c.size, c.result, c.after));
}

INSTANTIATE_TEST_SUITE_P(Cases, Documented, ::testing::ValuesIn(kCases),
                         [](const auto &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Every start alignment, every short length and a few long ones, sizes
// around every boundary and with every room to spare up to 40 bytes, and
// fills across the whole int range: each call checked against the model
// over a window padded on both sides. Under AddressSanitizer the padding
// and the bytes after str[len] are poisoned while the call runs.
TEST(Sweep, MatchesModelAtEveryAlignmentLengthAndSize)
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 150; ++n)
        lengths.push_back(n);
    for (std::size_t n : {1000, 4095, 4096, 4099})
        lengths.push_back(n);
    const int fills[] = {'x', 0, 0x7f, 0x80, 0xff, -1, 321, INT_MIN, INT_MAX};
    constexpr std::size_t kAlignments = 64;

    std::vector<unsigned char> initial, string, expected, actual;
    std::size_t failures = 0;
    for (std::size_t n : lengths) {
        std::vector<std::size_t> sizes = {0, 1, 2, 3, n / 2, n, n + 1, SIZE_MAX, SIZE_MAX - 1};
        if (n > 0)
            sizes.push_back(n - 1);
        // Room left over when the string ends: at every place of a round
        // of words and of the characters after the last whole word.
        for (std::size_t spare = 2; spare <= 40; ++spare)
            sizes.push_back(n + spare);
        const std::size_t window = kPad + kAlignments + n + 1 + kPad;
        initial.assign(window, 0);
        actual.assign(window, 0);
        for (int ch : fills) {
            const auto fill = static_cast<unsigned char>(ch);
            // String and sentinel bytes are never NUL and never the fill,
            // so every stray store shows.
            for (std::size_t i = 0; i < window; ++i) {
                auto v = static_cast<unsigned char>(1 + (i * 37) % 255);
                initial[i] = v == fill ? (fill == 0x5a ? 0xa5 : 0x5a) : v;
            }
            for (std::size_t align = 0; align < kAlignments; ++align) {
                const std::size_t origin = kPad + align;
                for (std::size_t size : sizes) {
                    string = initial;
                    string[origin + n] = 0;
                    expected = string;
                    const std::size_t want = model::apply(expected.data() + origin, n, ch, size);
                    std::size_t got = 0;
                    const std::string stray = fence::call_fenced(
                        actual.data(), string.data(), window, origin, want - 1, {n, size, ch}, [&] {
                            got = velkor_strlset(reinterpret_cast<char *>(actual.data() + origin),
                                                 ch, size);
                        });
                    const std::string fault =
                        model::diff(expected.data(), actual.data(), window, origin, want - 1);
                    if (got != want || !fault.empty() || !stray.empty()) {
                        ADD_FAILURE() << "n " << n << ", size " << size << ", ch " << ch
                                      << ", alignment " << align << ": result " << got
                                      << ", expected " << want << "\n"
                                      << stray << fault;
                        if (++failures == 10)
                            return;
                    }
                }
            }
        }
    }
}

TEST(Cxx, ArrayOverloadPassesTheArraySize)
{
    char field[4] = {'a', 'b', 'c', 'd'}; // unterminated: only the size bounds it
    EXPECT_EQ(velkor::strlset(field, '*'), 4u);
    EXPECT_EQ(std::string_view(field, 4), "***\0"sv);

    char word[] = "secret";
    EXPECT_EQ(velkor::strlset(word, '-'), sizeof word);
    EXPECT_STREQ(word, "------");
}

TEST(Cxx, SpanOverloadTakesTheSpansSize)
{
    std::array<char, 6> buf = {'a', 'b', 'c', 'd', 'e', 'f'}; // unterminated
    EXPECT_EQ(velkor::strlset(buf, '#'), 6u);
    EXPECT_EQ(std::string_view(buf.data(), 6), "#####\0"sv);

    char line[] = "abcdef";
    EXPECT_EQ(velkor::strlset(std::span<char>(line, 3), 'x'), 3u);
    EXPECT_EQ(std::string_view(line, 7), "xx\0def\0"sv);
}

TEST(Cxx, EmptySpanTouchesNothing)
{
    char byte = 'q';
    EXPECT_EQ(velkor::strlset(std::span<char>(&byte, std::size_t{0}), 'x'), 0u);
    EXPECT_EQ(byte, 'q');
}

TEST(Cxx, IsNoexcept)
{
    char s[] = "a";
    static_assert(noexcept(velkor_strlset(s, 'x', 1)));
    static_assert(noexcept(velkor::strlset(s, 'x')));
    static_assert(noexcept(velkor::strlset(std::span<char>(s), 'x')));
    EXPECT_EQ(velkor::strlset(s, 'x'), 2u);
}

#if defined(VELKOR_UBSAN)
// A null str is outside the contract; the header's nonnull lets
// UndefinedBehaviorSanitizer report it at the call.
TEST(NullStringDeathTest, ReportedByUndefinedBehaviorSanitizer)
{
    // Through a volatile, so that the attribute draws no warning here.
    char *volatile none = nullptr;
    EXPECT_DEATH(velkor_strlset(none, 'x', 1), "declared to never be null");
}
#endif

} // namespace
