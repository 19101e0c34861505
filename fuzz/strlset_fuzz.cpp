// SPDX-License-Identifier: MIT
// Differential fuzzing of velkor_strlset and each of its forms against the
// contract's model.
// The input chooses the string's bytes (NULs included), where it sits
// against a protected page, the size (near 0, near the length, or huge)
// and the fill (the whole int range); result and whole page are compared.
// The call is repeated on a heap copy placed 0 to 2 words past a word
// boundary, as the input chooses, with every byte but str[0..len] poisoned.
#include <velkor.h>
#include <form_table.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "contract.h"
#include "fence.h"

namespace {

struct Input {
    const std::uint8_t *data;
    std::size_t left;

    template <typename T>
    T take()
    {
        T value{};
        const std::size_t n = left < sizeof value ? left : sizeof value;
        std::memcpy(&value, data, n);
        data += n;
        left -= n;
        return value;
    }
};

// Two pages, the second PROT_NONE, made once for the whole run.
struct GuardedPage {
    std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    unsigned char *base = static_cast<unsigned char *>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    GuardedPage()
    {
        if (base == MAP_FAILED || mprotect(base + page, page, PROT_NONE) != 0)
            std::abort();
    }
};

[[noreturn]] void fail(const velkor_call &call, const unsigned char *window,
                       const unsigned char *expected, std::size_t bytes, std::size_t origin,
                       const velkor_outcome &outcome)
{
    char text[VELKOR_DESCRIPTION_BYTES];
    velkor_describe(text, sizeof text, &call, window, expected, bytes, origin, &outcome);
    std::fprintf(stderr, "%s\n", text);
    std::abort();
}

// One fill on the page as the input laid it out, then on a heap copy whose
// offset from a word boundary the input chooses (through the length and
// gap that placed the page copy), with poison before str and after
// str[len]: AddressSanitizer then sees a stray read that stays inside a
// word.
void check(velkor_fill_under_test *fill, const GuardedPage &guarded,
           const std::vector<unsigned char> &initial_page, std::size_t origin, const velkor_call &call)
{
    std::memcpy(guarded.base, initial_page.data(), guarded.page);
    std::vector<unsigned char> expected(initial_page);
    const std::size_t want = velkor_model(reinterpret_cast<char *>(expected.data() + origin), call.ch, call.size);
    const std::size_t got = fill(reinterpret_cast<char *>(guarded.base + origin), call.ch, call.size);
    velkor_outcome outcome;
    if (!velkor_judge(guarded.base, expected.data(), guarded.page, got, want, &outcome))
        fail(call, guarded.base, expected.data(), guarded.page, origin, outcome);

    constexpr std::size_t kWord = sizeof(void *);
    const std::size_t lead = origin % (2 * kWord + 1);
    const std::size_t block_bytes = lead + want + 2 * kWord;
    auto *block = static_cast<unsigned char *>(std::malloc(block_bytes));
    std::vector<unsigned char> initial(block_bytes, 0x5a), heap_expected(block_bytes, 0x5a);
    std::memcpy(initial.data() + lead, initial_page.data() + origin, want);
    std::memcpy(heap_expected.data() + lead, expected.data() + origin, want);
    std::size_t heap_got = 0;
    const velkor_call heap_call{lead, call.n, call.terminated, call.size, call.ch};
    fence::call_fenced(block, initial.data(), block_bytes, lead, want - 1, heap_call, [&] {
        heap_got = fill(reinterpret_cast<char *>(block + lead), call.ch, call.size);
    });
    if (!velkor_judge(block, heap_expected.data(), block_bytes, heap_got, want, &outcome))
        fail(heap_call, block, heap_expected.data(), block_bytes, lead, outcome);
    std::free(block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t bytes)
{
    static GuardedPage guarded;
    Input in{data, bytes};
    const auto flags = in.take<std::uint8_t>();
    const auto size_pick = in.take<std::uint16_t>();
    const int ch = in.take<int>();

    // The rest of the input is the buffer, NULs and all; it ends on the last
    // accessible byte, or `gap` bytes short of it.
    const std::size_t length = std::min(in.left, guarded.page);
    const std::size_t gap = (flags & 1) ? 0 : std::min<std::size_t>(flags >> 1, guarded.page - length);
    unsigned char *buffer = guarded.base + guarded.page - gap - length;
    std::memset(guarded.base, 0x5a, guarded.page);
    std::memcpy(buffer, in.data, length);

    // The sizes that matter: near 0, near the buffer's length, or huge. A
    // size is only valid if the call cannot run past the page: either it
    // bounds the call to the page or a terminator comes first.
    std::size_t size;
    switch ((flags >> 5) & 3) {
    case 0: size = size_pick % 4; break;
    case 1: size = length + 2 - size_pick % 5; break;
    case 2: size = SIZE_MAX - size_pick % 3; break;
    default: size = size_pick; break;
    }
    const std::size_t reachable = length + gap;
    if (reachable == 0)
        return 0; // str would point into the protected page
    const std::size_t room = size == 0 ? 1 : size;
    if (room > reachable && std::memchr(buffer, 0, reachable) == nullptr)
        size = reachable; // unterminated: bound it to the page instead

    const std::size_t origin = static_cast<std::size_t>(buffer - guarded.base);
    const auto *nul = static_cast<const unsigned char *>(std::memchr(buffer, 0, reachable));
    const std::size_t n = nul != nullptr ? static_cast<std::size_t>(nul - buffer) : reachable;
    const velkor_call call{origin, n, nul != nullptr, size, ch};
    const std::vector<unsigned char> initial_page(guarded.base, guarded.base + guarded.page);
    check(velkor_strlset, guarded, initial_page, origin, call);
    for (std::size_t i = 0; i < velkor_form_count; ++i) {
        if (velkor_forms[i].fill != nullptr)
            check(velkor_forms[i].fill, guarded, initial_page, origin, call);
    }
    return 0;
}
