#ifndef VELKOR_H
#define VELKOR_H

#include <stddef.h>

#if defined(__GNUC__)
#define VELKOR_EXPORT __attribute__((visibility("default")))
#else
#define VELKOR_EXPORT
#endif

#if defined(__cplusplus) && __cplusplus >= 201103L
#define VELKOR_NOEXCEPT noexcept
#else
#define VELKOR_NOEXCEPT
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
 * A size of 0 behaves like 1: str[0] becomes NUL. str[0] is always read
 * and written, so str must point to at least one writable byte.
 *
 * Returns the number of bytes stored, the terminator included: always at
 * least 1, and equal to size when the fill used all the room.
 */
VELKOR_EXPORT size_t velkor_strlset(char *str, int ch, size_t size) VELKOR_NOEXCEPT;

#ifdef __cplusplus
}

namespace velkor {

/* Fill a whole char array; its size is taken from its type. */
template <size_t N>
inline size_t strlset(char (&str)[N], int ch) noexcept
{
    return ::velkor_strlset(str, ch, N);
}

} /* namespace velkor */
#endif

#endif /* VELKOR_H */
