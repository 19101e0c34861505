// SPDX-License-Identifier: MIT
#include <velkor.h>

#include <gtest/gtest.h>

#include <cctype>
#include <array>
#include <climits>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "contract.h"
#include "fence.h"
#include "under_test.h"

namespace {

using namespace std::string_view_literals;

constexpr std::size_t kPad = 64;

// The failure as every check describes it; no call for a documented case.
std::string described(const velkor_call *call, const std::vector<unsigned char> &actual,
                      const std::vector<unsigned char> &expected, std::size_t origin,
                      const velkor_outcome &outcome)
{
    char text[VELKOR_DESCRIPTION_BYTES];
    velkor_describe(text, sizeof text, call, actual.data(), expected.data(), actual.size(), origin,
                    &outcome);
    return text;
}

} // namespace

// ctest names each documented case by it.
static void PrintTo(const velkor_case &c, std::ostream *os) { *os << c.name; }

namespace {

class Documented : public ::testing::TestWithParam<velkor_case> {};

TEST_P(Documented, StoresExactlyTheDocumentedBytes)
{
    const velkor_case &c = GetParam();
    std::vector<unsigned char> window(kPad + VELKOR_CASE_MAX_BYTES + kPad), expected(window.size());
    velkor_outcome outcome;
    if (!velkor_check_case(under_test, window.data(), expected.data(), window.size(), kPad, &c, &outcome))
        ADD_FAILURE() << c.name << ": " << described(nullptr, window, expected, kPad, outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, Documented,
                         ::testing::ValuesIn(velkor_cases, velkor_cases + velkor_case_count),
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
    velkor_sweep_at at{};

    std::vector<unsigned char> string, expected, actual;
    std::size_t failures = 0;
    for (velkor_call call; velkor_sweep_next(&velkor_full_sweep, &at, &call);) {
        const std::size_t window = kPad + velkor_full_sweep.offsets + call.n + 1 + kPad;
        const std::size_t origin = kPad + call.offset;
        string.resize(window);
        expected.resize(window);
        actual.resize(window);
        const std::size_t want = velkor_prepare(string.data(), expected.data(), window, origin, &call);
        std::size_t got = 0;
        const std::string stray = fence::call_fenced(
            actual.data(), string.data(), window, origin, want - 1, call, [&] {
                got = under_test(reinterpret_cast<char *>(actual.data() + origin), call.ch, call.size);
            });
        velkor_outcome outcome;
        if (!velkor_judge(actual.data(), expected.data(), window, got, want, &outcome) || !stray.empty()) {
            ADD_FAILURE() << described(&call, actual, expected, origin, outcome) << stray;
            if (++failures == 10)
                return;
        }
    }
}

// The C++ overloads call velkor_strlset itself, whatever the fill under
// test, so they run once (velkor_export_suites, tests/CMakeLists.txt).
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

// A string type keeps its terminator past size(): the call fills every
// character up to the first NUL and leaves size() as it was.
struct StringCase {
    std::string_view before, after;
    std::size_t stored;
};
const StringCase kStringCases[] = {
    {"abc"sv, "xxx"sv, 4},
    {""sv, ""sv, 1},
    {"ab\0cd"sv, "xx\0cd"sv, 3},
    {"0123456789012345678901234567890123456789"sv, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"sv, 41},
};

template <class String, class... Allocator>
void ExpectWholeStringsFilled(const Allocator &...allocator)
{
    for (const StringCase &c : kStringCases) {
        String str(c.before, allocator...);
        EXPECT_EQ(velkor::strlset(str, 'x'), c.stored) << c.before;
        EXPECT_EQ(std::string_view(str), c.after) << c.before;
        EXPECT_EQ(str.c_str()[str.size()], '\0') << c.before;
    }
}

TEST(Cxx, StringIsFilledWholeAndKeepsItsSize) { ExpectWholeStringsFilled<std::string>(); }

TEST(Cxx, PmrStringIsFilledWholeAndKeepsItsSize)
{
    std::pmr::monotonic_buffer_resource arena;
    ExpectWholeStringsFilled<std::pmr::string>(std::pmr::polymorphic_allocator<char>(&arena));
}

TEST(Cxx, VectorCountsTheTerminatorItHoldsInItsSize)
{
    std::vector<char> held = {'a', 'b', 'c', '\0'};
    EXPECT_EQ(velkor::strlset(held, '#'), 4u);
    EXPECT_EQ(std::string_view(held.data(), held.size()), "###\0"sv);

    std::vector<char> unterminated = {'a', 'b', 'c'}; // its size bounds the fill
    EXPECT_EQ(velkor::strlset(unterminated, '#'), 3u);
    EXPECT_EQ(std::string_view(unterminated.data(), unterminated.size()), "##\0"sv);
}

template <class T>
concept Fillable = requires(T &&str) { velkor::strlset(std::forward<T>(str), 'x'); };

TEST(Cxx, OnlyWritableStringsCompile)
{
    static_assert(Fillable<std::string &> && Fillable<std::pmr::string &> && Fillable<std::vector<char> &> &&
                  Fillable<std::array<char, 4> &> && Fillable<char (&)[4]> && Fillable<std::span<char>>);
    static_assert(!Fillable<const std::string &> && !Fillable<std::string_view &> &&
                  !Fillable<const char (&)[4]> && !Fillable<std::span<const char>>);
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
    std::string str = "a";
    static_assert(noexcept(velkor::strlset(str, 'x')));
    EXPECT_EQ(velkor::strlset(s, 'x'), 2u);
}

#if defined(VELKOR_UBSAN)
// A null str is outside the contract; the header's nonnull lets
// UndefinedBehaviorSanitizer report it at the call. The call is
// velkor_strlset's, so the test runs once (velkor_export_suites).
TEST(NullStringDeathTest, ReportedByUndefinedBehaviorSanitizer)
{
    // Through a volatile, so that the attribute draws no warning here.
    char *volatile none = nullptr;
    EXPECT_DEATH(velkor_strlset(none, 'x', 1), "declared to never be null");
}
#endif

} // namespace
