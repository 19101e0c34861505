// SPDX-License-Identifier: MIT
// Makes every byte of a window but str[0..len] inaccessible while a call
// runs, for the checker that watches the program: AddressSanitizer's
// poisoning in an ASan build, memcheck's no-access marks under valgrind.
// A stray access is named by its position relative to str and len.
//
// ASan marks the bytes of an 8-byte granule accessible from the granule's
// start, so before an unaligned str it can only fence whole granules:
// valgrind, which marks single bytes, sees the rest.
#ifndef VELKOR_TESTS_FENCE_H
#define VELKOR_TESTS_FENCE_H

#if defined(__SANITIZE_ADDRESS__)
#define VELKOR_FENCE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKOR_FENCE_ASAN 1
#endif
#endif

#if defined(VELKOR_FENCE_ASAN)
#include <sanitizer/asan_interface.h>
#elif defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define VELKOR_FENCE_VALGRIND 1
#endif
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contract.h"

namespace fence {

// What a failure message says about the call besides the stray position.
using Call = velkor_call;

// "str[-1]", "str[5]", or "str[len+1]" past the bytes the call may touch.
inline std::string position(long pos, std::size_t len)
{
    if (pos > static_cast<long>(len))
        return "str[len+" + std::to_string(pos - static_cast<long>(len)) + "] (str[" +
               std::to_string(pos) + "])";
    return "str[" + std::to_string(pos) + "]";
}

inline std::string span(long first, long last, std::size_t len)
{
    return first == last ? position(first, len) : position(first, len) + ".." + position(last, len);
}

// The positions among first..last that lie outside 0..len.
inline std::string outside(long first, long last, std::size_t len)
{
    std::string out;
    if (first < 0)
        out = span(first, last < 0 ? last : -1, len);
    if (last > static_cast<long>(len)) {
        const long from = first > static_cast<long>(len) ? first : static_cast<long>(len) + 1;
        out += (out.empty() ? "" : " and ") + span(from, last, len);
    }
    return out;
}

inline std::string describe(const Call &call, const unsigned char *str, std::size_t len)
{
    char line[160];
    const std::size_t word = sizeof(void *);
    std::snprintf(line, sizeof line,
                  "n %zu%s, size %zu, ch %d, str %zu bytes past a word boundary, len %zu", call.n,
                  call.terminated ? "" : " (unterminated)", call.size, call.ch,
                  reinterpret_cast<std::uintptr_t>(str) % word, len);
    return line;
}

#if defined(VELKOR_FENCE_ASAN)

struct Watched {
    const unsigned char *str = nullptr;
    std::size_t len = 0;
    Call call{};
};
inline Watched watched;

// Runs inside ASan's report, which gives the address and width of the
// access; the call it happened in is the one being watched.
inline void name_stray_access(const char *)
{
    if (watched.str == nullptr)
        return;
    const auto *at = static_cast<const unsigned char *>(__asan_get_report_address());
    const long first = at - watched.str;
    const long last = first + static_cast<long>(__asan_get_report_access_size()) - 1;
    std::fprintf(stderr, "stray %s of %s, outside str[0..len]: %s\n",
                 __asan_get_report_access_type() ? "write" : "read",
                 span(first, last, watched.len).c_str(),
                 (outside(first, last, watched.len) + "; " +
                  describe(watched.call, watched.str, watched.len))
                     .c_str());
}

inline const bool report_installed = (__asan_set_error_report_callback(name_stray_access), true);

inline const char *checker() { return "AddressSanitizer"; }

#elif defined(VELKOR_FENCE_VALGRIND)

inline const char *checker() { return RUNNING_ON_VALGRIND ? "valgrind" : nullptr; }

#else

inline const char *checker() { return nullptr; }

#endif

// Copies `initial` into the window, runs call_once() with every byte but
// window[origin..origin+len] inaccessible and opens the window again.
// Returns the stray accesses found, or "" when there were none; under ASan
// the first one ends the program with its report and its position.
template <typename Run>
std::string call_fenced(unsigned char *window, const unsigned char *initial, std::size_t bytes,
                        std::size_t origin, std::size_t len, const Call &call, Run &&call_once)
{
    const std::size_t after = origin + len + 1;
    std::memcpy(window, initial, bytes);
#if defined(VELKOR_FENCE_ASAN)
    watched = {window + origin, len, call};
    __asan_poison_memory_region(window, origin);
    __asan_poison_memory_region(window + after, bytes - after);
    call_once();
    __asan_unpoison_memory_region(window, bytes);
    watched.str = nullptr;
    return {};
#elif defined(VELKOR_FENCE_VALGRIND)
    if (!RUNNING_ON_VALGRIND) {
        call_once();
        return {};
    }
    const unsigned errors = VALGRIND_COUNT_ERRORS;
    VALGRIND_MAKE_MEM_NOACCESS(window, origin);
    VALGRIND_MAKE_MEM_NOACCESS(window + after, bytes - after);
    call_once();
    VALGRIND_MAKE_MEM_DEFINED(window, bytes);
    if (VALGRIND_COUNT_ERRORS == errors)
        return {};
    // valgrind's reports above give addresses; to name positions, the call
    // is repeated with one byte at a time fenced, and the bytes it touched
    // are listed in runs.
    std::string stray;
    bool in_run = false;
    long run_first = 0, run_last = 0;
    auto end_run = [&] {
        if (in_run)
            stray += (stray.empty() ? "" : " and ") + span(run_first, run_last, len);
    };
    for (std::size_t i = 0; i < bytes; ++i) {
        if (i >= origin && i < after)
            continue;
        std::memcpy(window, initial, bytes);
        const unsigned before = VALGRIND_COUNT_ERRORS;
        VALGRIND_MAKE_MEM_NOACCESS(window + i, 1);
        call_once();
        VALGRIND_MAKE_MEM_DEFINED(window + i, 1);
        if (VALGRIND_COUNT_ERRORS == before)
            continue;
        const long pos = static_cast<long>(i) - static_cast<long>(origin);
        if (!in_run || pos != run_last + 1) {
            end_run();
            run_first = pos;
            in_run = true;
        }
        run_last = pos;
    }
    end_run();
    std::memcpy(window, initial, bytes);
    call_once();
    return "touched " + (stray.empty() ? std::string("bytes outside the window") : stray) +
           ", outside str[0..len]; " + describe(call, window + origin, len);
#else
    (void)origin, (void)len, (void)call, (void)after;
    call_once();
    return {};
#endif
}

} // namespace fence

#endif
