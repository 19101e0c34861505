// SPDX-License-Identifier: MIT
// The last byte a call may touch sits on the last byte of a page whose
// successor is PROT_NONE: any read or write past it kills the test.
#include <velkor.h>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <vector>

#include "contract.h"
#include "under_test.h"

namespace {

class GuardPage : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        void *p = VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        ASSERT_NE(p, nullptr);
        base_ = static_cast<unsigned char *>(p);
        DWORD old_protection;
        ASSERT_TRUE(VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old_protection));
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        base_ = static_cast<unsigned char *>(p);
        ASSERT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
#endif
    }
    void TearDown() override
    {
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 2 * page_);
#endif
    }

    // Lays out the call's buffer so that str[len], the last byte the call
    // may touch, is the last accessible one, calls on it and checks the
    // first page against the model.
    void check_at_guard(const velkor_call &call)
    {
        const std::size_t origin = page_ - velkor_touched(&call);
        std::vector<unsigned char> expected(page_);
        velkor_outcome outcome;
        if (!velkor_check_call(under_test, base_, expected.data(), page_, origin, &call, &outcome)) {
            char text[VELKOR_DESCRIPTION_BYTES];
            velkor_describe(text, sizeof text, &call, base_, expected.data(), page_, origin, &outcome);
            FAIL() << text;
        }
    }

    // Every call of the edge sweep for which `wanted` holds.
    template <typename Wanted>
    void sweep_at_guard(Wanted wanted)
    {
        velkor_sweep_at at{};
        for (velkor_call call; velkor_sweep_next(&velkor_edge_sweep, &at, &call);) {
            if (!wanted(call))
                continue;
            check_at_guard(call);
            if (HasFatalFailure())
                return;
        }
    }

    std::size_t page_ = 0;
    unsigned char *base_ = nullptr;
};

// The string's terminator is the last accessible byte, and the room holds
// it: exactly, with room to spare, or unbounded.
TEST_F(GuardPage, TerminatorOnLastByteWithRoomForIt)
{
    sweep_at_guard([](const velkor_call &call) { return call.terminated && call.size > call.n; });
}

// A buffer cut by its size, its new terminator on the last accessible
// byte: an unterminated buffer that "goes on" into the protected page, and
// a longer string whose own terminator lies there. A NUL fill must not end
// the pass early.
TEST_F(GuardPage, CutOnItsLastByte)
{
    sweep_at_guard([](const velkor_call &call) { return !call.terminated || call.size <= call.n; });
}

} // namespace
