// SPDX-License-Identifier: MIT
// Every byte but str[0..len] is inaccessible while the call runs, at every
// start from 0 to 2 words past a word boundary, for strings that end before
// their bound, fit it exactly and are cut by it: a read or write of any
// other byte, even inside a word the call legitimately touches, is
// reported by valgrind or AddressSanitizer and named here by its position.
#include <velkor.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "fence.h"
#include "model.h"

namespace {

constexpr std::size_t kWord = sizeof(void *);
// Past the first characters, the way to a word boundary, rounds of words
// and the characters after the last whole word.
constexpr std::size_t kMaxLength = 12 * kWord;
constexpr std::size_t kBefore = 4 * kWord;
constexpr std::size_t kWindow = kBefore + 2 * kWord + kMaxLength + 1 + 4 * kWord;
constexpr std::size_t kUnterminated = SIZE_MAX;

int failures = 0;

// n is the string's length, or kUnterminated for a window with no NUL.
void check(std::size_t offset, std::size_t n, std::size_t size, int ch)
{
    alignas(alignof(std::max_align_t)) static unsigned char window[kWindow];
    std::vector<unsigned char> initial(kWindow), expected(kWindow);
    const std::size_t origin = kBefore + offset;
    for (std::size_t i = 0; i < kWindow; ++i)
        initial[i] = static_cast<unsigned char>('a' + i % 26);
    if (n != kUnterminated)
        initial[origin + n] = 0;
    expected = initial;
    const std::size_t visible = model::visible_length(&initial[origin], kWindow - origin);
    const std::size_t want = model::apply(&expected[origin], visible, ch, size);
    const fence::Call call{visible, size, ch};

    std::size_t got = 0;
    const std::string stray =
        fence::call_fenced(window, initial.data(), kWindow, origin, want - 1, call, [&] {
            got = velkor_strlset(reinterpret_cast<char *>(window + origin), ch, size);
        });
    const std::string fault = model::diff(expected.data(), window, kWindow, origin, want - 1);
    if (stray.empty() && got == want && fault.empty())
        return;
    std::fprintf(stderr, "%s: result %zu, expected %zu\n%s%s\n",
                 fence::describe(call, window + origin, want - 1).c_str(), got, want,
                 stray.empty() ? "" : (stray + "\n").c_str(), fault.c_str());
    ++failures;
}

} // namespace

int main()
{
    const char *checker = fence::checker();
    if (checker == nullptr) {
#if defined(VELKOR_FENCE_VALGRIND)
        std::puts("SKIP: run under valgrind or build with AddressSanitizer to fence the string");
#else
        std::puts("SKIP: built without <valgrind/memcheck.h> (Debian package valgrind) and "
                  "without AddressSanitizer, so nothing can fence the string");
#endif
        return 77;
    }
    for (int ch : {int{'x'}, 0}) {
        for (std::size_t offset = 0; offset <= 2 * kWord; ++offset) {
            check(offset, 0, 0, ch);
            check(offset, kWord, 0, ch);
            for (std::size_t len = 0; len <= kMaxLength; ++len) {
                check(offset, len, len + 1, ch);              // fits exactly
                for (std::size_t spare = 1; spare <= 3 * kWord; ++spare)
                    check(offset, len, len + 1 + spare, ch);  // ends before its bound
                check(offset, len, SIZE_MAX, ch);
                check(offset, len + 1, len + 1, ch);          // cut, terminator next
                check(offset, kUnterminated, len + 1, ch);    // cut, no terminator at all
            }
            if (failures > 20)
                break;
        }
    }
    std::printf("%s: %s\n", checker,
                failures ? "FAILED" : "nothing outside str[0..len] touched at any offset");
    return failures ? 1 : 0;
}
