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

#include "contract.h"
#include "fence.h"
#include "model.h"

namespace {

constexpr std::size_t kWord = sizeof(void *);
// Past the first characters, the way to a word boundary, rounds of words
// and the characters after the last whole word.
constexpr std::size_t kMaxLength = 12 * kWord + 1;
constexpr std::size_t kBefore = 4 * kWord;
constexpr std::size_t kWindow = kBefore + 2 * kWord + kMaxLength + 1 + 4 * kWord;

int failures = 0;

void check(const velkor_call &call)
{
    alignas(alignof(std::max_align_t)) static unsigned char window[kWindow];
    std::vector<unsigned char> initial(kWindow), expected(kWindow);
    const std::size_t origin = kBefore + call.offset;
    velkor_lay_out(initial.data(), kWindow, origin, &call);
    expected = initial;
    const std::size_t want = model::apply(&expected[origin], call.ch, call.size);

    std::size_t got = 0;
    const std::string stray =
        fence::call_fenced(window, initial.data(), kWindow, origin, want - 1, call, [&] {
            got = velkor_strlset(reinterpret_cast<char *>(window + origin), call.ch, call.size);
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
    const int fills[] = {'x', 0};
    const velkor_sweep sweep{.offsets = 2 * kWord + 1,
                             .max_length = kMaxLength,
                             .long_lengths = nullptr,
                             .long_length_count = 0,
                             .fills = fills,
                             .fill_count = 2,
                             .spare = 3 * kWord};
    velkor_sweep_at at{};
    for (velkor_call call; failures <= 20 && velkor_sweep_next(&sweep, &at, &call);)
        check(call);
    std::printf("%s: %s\n", checker,
                failures ? "FAILED" : "nothing outside str[0..len] touched at any offset");
    return failures ? 1 : 0;
}
