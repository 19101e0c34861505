// SPDX-License-Identifier: MIT
// A C++20 user of the installed library: the C function, and the header's
// overloads for a char array, a std::string and a std::span, each checked
// for the bytes it leaves and the count it returns.
#include <velkor.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#if !defined(VELKOR_HAVE_SPAN)
#error "velkor.h declares no std::span or string overload under C++20"
#endif

static int failed = 0;

static void expect(bool ok, const char *what)
{
    if (!ok) {
        std::printf("FAIL %s\n", what);
        failed = 1;
    }
}

int main()
{
    char word[8] = "secret";
    expect(velkor_strlset(word, '*', 4) == 4 && std::memcmp(word, "***\0et", 7) == 0,
           "velkor_strlset: cut to its size");
    char array[6] = "hello";
    expect(velkor::strlset(array, '#') == 6 && std::strcmp(array, "#####") == 0,
           "char array: filled within its type's size");
    std::string text("ab\0cd", 5);
    expect(velkor::strlset(text, '-') == 3 && text == std::string("--\0cd", 5),
           "std::string: filled to its first NUL, its size kept");
    std::array<char, 4> bytes = {'w', 'x', 'y', 'z'};
    expect(velkor::strlset(std::span<char>(bytes), '+') == 4 && std::memcmp(bytes.data(), "+++", 4) == 0,
           "std::span of an unterminated array: cut by its size");
    expect(velkor::strlset(std::span<char>(), '+') == 0, "empty std::span: nothing stored");
    std::puts(failed ? "C++ consumer: FAILED" : "C++ consumer: every case passed");
    return failed;
}
