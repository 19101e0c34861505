// SPDX-License-Identifier: MIT
// The fill runs on a small stack: called on a stack of our own,
// painted beforehand and with a PROT_NONE page below it, it touches at
// most 1 KiB of that stack below its caller.
#include "under_test.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>



namespace {

constexpr std::size_t kLimit = 1024;
constexpr std::size_t kStack = 64 * 1024;
constexpr unsigned char kPaint = 0xA5;

ucontext_t g_test_context;
ucontext_t g_call_context;
std::uintptr_t g_caller_frame;
alignas(16) unsigned char g_string[4200];

// Runs on the painted stack: every way through the function, at every
// offset from a word boundary, short strings and long ones.
void call_on_painted_stack()
{
    volatile char frame_marker = 0;
    g_caller_frame = reinterpret_cast<std::uintptr_t>(&frame_marker);
    velkor_sweep_at at{};
    for (velkor_call call; velkor_sweep_next(&velkor_stack_sweep, &at, &call);) {
        velkor_lay_out(g_string, sizeof g_string, call.offset, &call);
        under_test(reinterpret_cast<char *>(g_string) + call.offset, call.ch, call.size);
    }
}

TEST(Stack, UsesAtMostOneKiBBelowItsCaller)
{
#if defined(VELKOR_SANITIZERS)
    GTEST_SKIP() << "built with -fsanitize=" VELKOR_SANITIZERS ": the library's frames and the "
                    "stack switch are the sanitizer's, not the shipped ones";
#endif
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void *mapping = mmap(nullptr, page + kStack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto *guard = static_cast<unsigned char *>(mapping);
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    unsigned char *stack = guard + page;
    std::memset(stack, kPaint, kStack);
    // Lazy binding resolves a function on its first call, on the caller's
    // stack and with much more of it: that happens here, not on the stack
    // under test.
    call_on_painted_stack();

    ASSERT_EQ(getcontext(&g_call_context), 0);
    g_call_context.uc_stack.ss_sp = stack;
    g_call_context.uc_stack.ss_size = kStack;
    g_call_context.uc_link = &g_test_context;
    makecontext(&g_call_context, call_on_painted_stack, 0);
    ASSERT_EQ(swapcontext(&g_test_context, &g_call_context), 0);

    std::size_t deepest = 0;
    while (deepest < kStack && stack[deepest] == kPaint)
        ++deepest;
    const auto lowest_touched = reinterpret_cast<std::uintptr_t>(stack + deepest);
    // The caller's frame lies on the painted stack; a leaf function that
    // keeps everything in registers touches nothing below it.
    ASSERT_GE(g_caller_frame, reinterpret_cast<std::uintptr_t>(stack));
    ASSERT_LE(lowest_touched, g_caller_frame);
    const std::uintptr_t used = g_caller_frame - lowest_touched;
    EXPECT_LE(used, kLimit) << "the fill and its caller's frame used " << used
                            << " bytes of stack";
    munmap(mapping, page + kStack);
}

} // namespace
