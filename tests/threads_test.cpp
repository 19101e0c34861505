// SPDX-License-Identifier: MIT
// Threads fill neighbouring strings of one array at once; odd widths make
// strings straddle word boundaries, so a store wider than a string's own
// bytes races with its neighbour (and ThreadSanitizer reports it). Each
// thread sets its string up one byte store at a time: the C library's
// memset may itself store whole words around the bytes it is given (as
// glibc's does on alpha), which would race with the neighbours here.
#include "under_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Stores count bytes of value from to, each a store of its own byte: the
// volatile stores keep the compiler from making the loop a memset call.
void set_bytes(char *to, char value, std::size_t count)
{
    volatile char *const bytes = to;
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = value;
}

TEST(Threads, NeighbouringStringsFilledConcurrently)
{
    constexpr std::size_t kThreads = 8;
    constexpr std::size_t kRounds = 4000;
    // Each thread owns a slot of an odd width; its string is the slot's
    // first width - 1 bytes, its terminator the slot's last byte.
    const std::size_t widths[kThreads] = {3, 5, 7, 9, 11, 13, 17, 23};
    std::vector<std::size_t> offsets;
    std::size_t total = 1; // start the first slot off word alignment
    for (std::size_t w : widths) {
        offsets.push_back(total);
        total += w;
    }
    std::vector<char> array(total + 1, '#');

    std::atomic<std::size_t> errors{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            char *slot = array.data() + offsets[t];
            const std::size_t width = widths[t];
            for (std::size_t round = 0; round < kRounds; ++round) {
                const char text = static_cast<char>('a' + (round + t) % 26);
                const char fill = static_cast<char>('A' + (round + t) % 26);
                set_bytes(slot, text, width - 1);
                slot[width - 1] = '\0';
                // Alternate between a whole fill and a cut one.
                const std::size_t size = round % 2 ? width : width / 2 + 1;
                const std::size_t len = size - 1;
                const std::size_t got = under_test(slot, fill, size);
                bool ok = got == len + 1 && slot[len] == '\0' && slot[width - 1] == '\0';
                for (std::size_t i = 0; i < len; ++i)
                    ok = ok && slot[i] == fill;
                for (std::size_t i = len + 1; i < width - 1; ++i)
                    ok = ok && slot[i] == text;
                if (!ok)
                    ++errors;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();

    EXPECT_EQ(errors.load(), 0u);
    EXPECT_EQ(array[0], '#');
    EXPECT_EQ(array[total], '#');
}

} // namespace
