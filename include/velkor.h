/* SPDX-License-Identifier: MIT */
#ifndef VELKOR_H
#define VELKOR_H

#include <stddef.h>

/* The version of this header; the build takes the project's from here. */
#define VELKOR_VERSION_MAJOR 1
#define VELKOR_VERSION_MINOR 4
#define VELKOR_VERSION_PATCH 0
#define VELKOR_VERSION "1.4.0"

/*
 * VELKOR_EXPORT marks the library's API. Users of the static library get
 * VELKOR_STATIC from the CMake target and from pkg-config --static, so
 * that on Windows the function is not declared as imported from a DLL,
 * which a program linking the archive could not resolve. VELKOR_BUILDING
 * is set while the shared library itself is built.
 */
#if defined(VELKOR_STATIC)
#define VELKOR_EXPORT
#elif defined(_WIN32) || defined(__CYGWIN__)
#if defined(VELKOR_BUILDING)
#define VELKOR_EXPORT __declspec(dllexport)
#else
#define VELKOR_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define VELKOR_EXPORT __attribute__((visibility("default")))
#else
#define VELKOR_EXPORT
#endif

/*
 * The C++ standard compiled to: MSVC's cl.exe keeps __cplusplus at 199711L
 * unless given /Zc:__cplusplus, and says the standard in _MSVC_LANG.
 */
#if defined(_MSVC_LANG)
#define VELKOR_CPLUSPLUS _MSVC_LANG
#elif defined(__cplusplus)
#define VELKOR_CPLUSPLUS __cplusplus
#endif

#if defined(VELKOR_CPLUSPLUS) && VELKOR_CPLUSPLUS >= 201103L
#define VELKOR_NOEXCEPT noexcept
#else
#define VELKOR_NOEXCEPT
#endif

/*
 * A null str is outside the contract: gcc and clang warn on a literal one,
 * and UndefinedBehaviorSanitizer reports one at run time.
 */
#if defined(__GNUC__)
#define VELKOR_NONNULL __attribute__((__nonnull__(1)))
#else
#define VELKOR_NONNULL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Overwrite the NUL-terminated string str in place with (char)ch, within a
 * buffer of size bytes (size counts the terminator's byte).
 *
 * At most size - 1 characters are overwritten and a NUL is always stored
 * right after the last one, so a longer string is cut to size - 1
 * characters; nothing past that new terminator is read or written.
 * A size of 0 behaves like 1: str[0] becomes NUL. Whatever size says, str
 * must point to at least one readable and writable byte. A ch of 0 fills
 * with NULs and still runs to the old terminator or the room's end.
 *
 * Returns the number of bytes stored, the terminator included: always at
 * least 1, and never more than size when size is at least 1. A result
 * equal to size means the fill used all the room; it does not tell an
 * exact fit from a cut.
 *
 * Keeps no state and calls nothing: calls on different strings may run in
 * several threads at once and in signal handlers; no other thread may
 * touch the string during a call.
 */
VELKOR_EXPORT VELKOR_NONNULL size_t velkor_strlset(char *str, int ch, size_t size) VELKOR_NOEXCEPT;

#ifdef __cplusplus
}

/*
 * The C++ part says its own linkage, so that a program may include this
 * header inside extern "C", as C headers often are.
 */
extern "C++" {

/*
 * VELKOR_NO_SPAN keeps <span> out, and with it the std::span and string
 * overloads: for builds whose C++ library cannot include it, such as
 * clang's with -mgeneral-regs-only or -mno-80387, where <span> pulls in
 * long double.
 */
#if VELKOR_CPLUSPLUS >= 202002L && defined(__has_include) && !defined(VELKOR_NO_SPAN)
#if __has_include(<span>) && __has_include(<concepts>)
#include <concepts>
#include <span>
#define VELKOR_HAVE_SPAN 1
#endif
#endif

namespace velkor {

/* Fill a whole char array; its size is taken from its type. */
template <size_t N>
inline size_t strlset(char (&str)[N], int ch) VELKOR_NOEXCEPT
{
    return ::velkor_strlset(str, ch, N);
}

#if defined(VELKOR_HAVE_SPAN)
/*
 * Fill the string held in buf, within buf's size. An empty buf has no byte
 * to terminate: nothing is touched and the result is 0. A std::vector or
 * std::array counts its terminator in its size, if it holds one.
 */
inline size_t strlset(std::span<char> buf, int ch) noexcept
{
    return buf.empty() ? 0 : ::velkor_strlset(buf.data(), ch, buf.size());
}

/*
 * Fill a string that keeps its terminator after its size() characters, as
 * its c_str() says: std::string, std::pmr::string. The room is size() + 1
 * bytes, so the whole string is filled, up to its first NUL, and size()
 * stays as it was: the new terminator lands at the latest on the string's
 * own, which C++ lets a program set to NUL. A span of such a string would
 * leave out that byte and cut the last character; this overload is
 * chosen before the span's.
 */
template <class String>
    requires requires(String &str) {
        { str.c_str() } -> std::same_as<const char *>;
        { str.data() } -> std::same_as<char *>;
        { str.size() } -> std::convertible_to<size_t>;
    }
inline size_t strlset(String &str, int ch) noexcept(noexcept(str.data()) && noexcept(str.size()))
{
    return ::velkor_strlset(str.data(), ch, str.size() + 1);
}
#endif

} /* namespace velkor */
} /* extern "C++" */
#endif

#endif /* VELKOR_H */
