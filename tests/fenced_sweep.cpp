// SPDX-License-Identifier: MIT
// Every byte but str[0..len] is inaccessible while the call runs, at every
// start from 0 to 2 words past a word boundary, for strings that end before
// their bound, fit it exactly and are cut by it, and for the longer
// strings of the edge sweep: a read or write of any other byte, even
// inside a word the call legitimately touches, is reported by valgrind or
// AddressSanitizer and named here by its position.
#include <velkor.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "contract.h"
#include "fence.h"

namespace {

constexpr std::size_t kWord = sizeof(void *);
constexpr std::size_t kBefore = 4 * kWord;
// The fenced sweep goes past the first characters, the way to a word
// boundary, rounds of blocks and the characters after the last whole
// block; the edge sweep, at one start, through many more blocks.
const velkor_sweep *const sweeps[] = {&velkor_fenced_sweep, &velkor_edge_sweep};

std::size_t window_bytes()
{
    std::size_t bytes = 0;
    for (const velkor_sweep *sweep : sweeps) {
        const std::size_t need = kBefore + sweep->offsets + sweep->max_length + 1 + 4 * kWord;
        bytes = need > bytes ? need : bytes;
    }
    return bytes;
}
const std::size_t kWindow = window_bytes();

int failures = 0;
velkor_fill_under_test *under_test = nullptr;

void check(const velkor_call &call)
{
    // Heap memory is aligned for any type, so its start is a word boundary.
    static std::vector<unsigned char> window(kWindow);
    std::vector<unsigned char> initial(kWindow), expected(kWindow);
    const std::size_t origin = kBefore + call.offset;
    const std::size_t want = velkor_prepare(initial.data(), expected.data(), kWindow, origin, &call);

    std::size_t got = 0;
    const std::string stray =
        fence::call_fenced(window.data(), initial.data(), kWindow, origin, want - 1, call, [&] {
            got = under_test(reinterpret_cast<char *>(window.data() + origin), call.ch, call.size);
        });
    velkor_outcome outcome;
    if (velkor_judge(window.data(), expected.data(), kWindow, got, want, &outcome) && stray.empty())
        return;
    char text[VELKOR_DESCRIPTION_BYTES];
    velkor_describe(text, sizeof text, &call, window.data(), expected.data(), kWindow, origin, &outcome);
    std::fprintf(stderr, "%s%s\n", text, stray.c_str());
    ++failures;
}

} // namespace

int main(int argc, char **argv)
{
    under_test = velkor_pick_from_arguments(argc, argv, velkor_strlset);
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
    for (const velkor_sweep *sweep : sweeps) {
        velkor_sweep_at at{};
        for (velkor_call call; failures <= 20 && velkor_sweep_next(sweep, &at, &call);)
            check(call);
    }
    std::printf("%s: %s\n", checker,
                failures ? "FAILED" : "nothing outside str[0..len] touched at any offset");
    return failures ? 1 : 0;
}
