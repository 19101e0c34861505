// SPDX-License-Identifier: MIT
// The fill built for x32 (-mx32: x86_64 code, 4-byte pointers and size_t
// in 8-byte registers), run where no x32 program can: its machine code is
// mapped below 4 GiB in this 64-bit process and called on a stack there
// too, with the string there as well. Every call of the unit tests' sweep
// is checked against the reference pass; under valgrind, every call of
// the fenced sweep instead, with every byte but str[0..len] inaccessible.
//
// usage: x32_sweep TEXT OFFSET
// TEXT is the object's .text section as raw bytes, OFFSET the fill's
// offset in it. The code must need no relocation: it calls nothing and
// refers to no data.
#include <sys/mman.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#endif

#include "contract.h"
#include "fence.h"

// Calls code(str, ch, size) on the stack that ends at stack_top, and
// returns what it left in eax: an x32 function's arguments are the
// x86_64 ones, zero-extended, and so is its result.
extern "C" uint64_t x32_call(const void *code, uint64_t str, uint64_t ch, uint64_t size, void *stack_top);
asm(R"(
    .text
    .p2align 4
    .type x32_call, @function
x32_call:
    push %rbp
    mov %rsp, %rbp
    mov %r8, %rsp
    mov %rdi, %rax
    mov %rsi, %rdi
    mov %edx, %esi
    mov %rcx, %rdx
    call *%rax
    mov %rbp, %rsp
    pop %rbp
    mov %eax, %eax
    ret
    .size x32_call, .-x32_call
)");

namespace {

constexpr std::size_t kStackBytes = 64 * 1024;
constexpr std::uint64_t kLow = std::uint64_t{1} << 32;

// bytes of memory mapped below 4 GiB, where x32 addresses reach.
void *map_low(std::size_t bytes)
{
    // MAP_32BIT alone is not honoured under valgrind: ask for each of a
    // few addresses until one is free.
    for (std::uint64_t at = 0x10000000; at < kLow - bytes; at += 0x10000000) {
        void *p = mmap(reinterpret_cast<void *>(at), bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == reinterpret_cast<void *>(at))
            return p;
        if (p != MAP_FAILED)
            munmap(p, bytes);
    }
    std::fprintf(stderr, "x32_sweep: no room for %zu bytes below 4 GiB\n", bytes);
    std::exit(1);
}

const void *code = nullptr;
unsigned char *stack_top = nullptr;

std::size_t x32_fill(char *str, int ch, std::size_t size)
{
    const auto address = reinterpret_cast<std::uintptr_t>(str);
    if (address >= kLow) {
        std::fprintf(stderr, "x32_sweep: a string above 4 GiB\n");
        std::exit(1);
    }
    // The unbounded sizes keep their distance from the top of x32's size_t.
    const std::uint64_t x32_size = size > UINT32_MAX ? UINT32_MAX - (SIZE_MAX - size) : size;
    return x32_call(code, address, static_cast<std::uint32_t>(ch), x32_size, stack_top);
}

int failures = 0;

void report(const velkor_call &call, const unsigned char *window, const unsigned char *expected,
            std::size_t bytes, std::size_t origin, const velkor_outcome &outcome, const std::string &stray)
{
    char text[VELKOR_DESCRIPTION_BYTES];
    velkor_describe(text, sizeof text, &call, window, expected, bytes, origin, &outcome);
    std::fprintf(stderr, "%s%s\n", text, stray.c_str());
    ++failures;
}

// Every call of the sweep, each in a window of its own size.
void sweep(unsigned char *low, std::size_t low_bytes)
{
    constexpr std::size_t kPad = 64;
    std::vector<unsigned char> expected;
    velkor_sweep_at at{};
    for (velkor_call call; failures <= 20 && velkor_sweep_next(&velkor_full_sweep, &at, &call);) {
        const std::size_t bytes = kPad + velkor_full_sweep.offsets + call.n + 1 + kPad;
        if (bytes > low_bytes) {
            std::fprintf(stderr, "x32_sweep: a window of %zu bytes\n", bytes);
            std::exit(1);
        }
        expected.resize(bytes);
        velkor_outcome outcome;
        if (!velkor_check_call(x32_fill, low, expected.data(), bytes, kPad + call.offset, &call, &outcome))
            report(call, low, expected.data(), bytes, kPad + call.offset, outcome, "");
    }
}

// Every call of the fenced sweep with the bytes around str[0..len] fenced.
void fenced_sweep(unsigned char *window)
{
    constexpr std::size_t kWord = 8;
    constexpr std::size_t kBefore = 4 * kWord;
    constexpr std::size_t kWindow = kBefore + 2 * kWord + VELKOR_FENCED_MAX_LENGTH + 1 + 4 * kWord;
    std::vector<unsigned char> initial(kWindow), expected(kWindow);
    velkor_sweep_at at{};
    for (velkor_call call; failures <= 20 && velkor_sweep_next(&velkor_fenced_sweep, &at, &call);) {
        const std::size_t origin = kBefore + call.offset;
        const std::size_t want = velkor_prepare(initial.data(), expected.data(), kWindow, origin, &call);
        std::size_t got = 0;
        const std::string stray = fence::call_fenced(window, initial.data(), kWindow, origin, want - 1, call, [&] {
            got = x32_fill(reinterpret_cast<char *>(window + origin), call.ch, call.size);
        });
        velkor_outcome outcome;
        if (!velkor_judge(window, expected.data(), kWindow, got, want, &outcome) || !stray.empty())
            report(call, window, expected.data(), kWindow, origin, outcome, stray);
    }
}

} // namespace

int main(int argc, char **argv)
{
    char *end = nullptr;
    const unsigned long offset = argc == 3 ? std::strtoul(argv[2], &end, 0) : 0;
    if (argc != 3 || *end != '\0') {
        std::fprintf(stderr, "usage: %s TEXT OFFSET\n", argv[0]);
        return 2;
    }
    std::FILE *file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<unsigned char> text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text.push_back(static_cast<unsigned char>(c));
    std::fclose(file);
    if (offset >= text.size()) {
        std::fprintf(stderr, "x32_sweep: offset %lu is past the %zu bytes of %s\n", offset, text.size(), argv[1]);
        return 2;
    }

    void *mapped = map_low(text.size());
    std::memcpy(mapped, text.data(), text.size());
    if (mprotect(mapped, text.size(), PROT_READ | PROT_EXEC) != 0) {
        std::perror("mprotect");
        return 1;
    }
    code = static_cast<const unsigned char *>(mapped) + offset;
    auto *stack = static_cast<unsigned char *>(map_low(kStackBytes));
    stack_top = stack + kStackBytes;
#if defined(VALGRIND_STACK_REGISTER)
    VALGRIND_STACK_REGISTER(stack, stack_top);
#endif
    constexpr std::size_t kLowBytes = 1 << 20;
    auto *low = static_cast<unsigned char *>(map_low(kLowBytes));

    const char *checker = fence::checker();
    if (checker != nullptr)
        fenced_sweep(low);
    else
        sweep(low, kLowBytes);
    std::printf("x32: %s%s%s\n", failures ? "FAILED" : "every call as the reference pass makes it",
                checker != nullptr && !failures ? ", nothing outside str[0..len] touched under " : "",
                checker != nullptr && !failures ? checker : "");
    return failures ? 1 : 0;
}
