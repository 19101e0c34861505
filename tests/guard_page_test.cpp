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

#include "model.h"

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

    // A buffer of `bytes` bytes whose last byte is the last accessible one.
    unsigned char *ending_at_guard(std::size_t bytes) { return base_ + page_ - bytes; }

    // Calls on str (pointing into the first page) and checks the first page
    // against the model; n is the length the call can see.
    void check(unsigned char *str, std::size_t n, int ch, std::size_t size)
    {
        std::vector<unsigned char> expected(base_, base_ + page_);
        const std::size_t origin = static_cast<std::size_t>(str - base_);
        const std::size_t want = model::apply(expected.data() + origin, n, ch, size);
        const std::size_t got = velkor_strlset(reinterpret_cast<char *>(str), ch, size);
        ASSERT_EQ(got, want) << "n " << n << ", size " << size;
        const std::string fault = model::diff(expected.data(), base_, page_, origin, want - 1);
        ASSERT_TRUE(fault.empty()) << "n " << n << ", size " << size << "\n" << fault;
    }

    void fill_page(unsigned char value) { std::memset(base_, value, page_); }

    std::size_t page_ = 0;
    unsigned char *base_ = nullptr;
};

constexpr std::size_t kMaxLength = 300;

TEST_F(GuardPage, TerminatorOnLastByteWithUnboundedSize)
{
    for (std::size_t n = 0; n <= kMaxLength; ++n) {
        fill_page('s');
        unsigned char *str = ending_at_guard(n + 1);
        str[n] = 0;
        check(str, n, 'x', SIZE_MAX);
    }
}

// An unterminated buffer of size bytes ending at the guard: the string
// "goes on" into the protected page and the cut puts the new terminator on
// the last accessible byte. A NUL fill must not end the pass early.
TEST_F(GuardPage, UnterminatedBufferIsCutOnItsLastByte)
{
    for (const int ch : {int{'x'}, 0}) {
        for (std::size_t size = 1; size <= kMaxLength; ++size) {
            fill_page('s');
            check(ending_at_guard(size), size - 1, ch, size);
        }
    }
}

} // namespace
