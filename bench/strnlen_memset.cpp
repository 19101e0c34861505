// SPDX-License-Identifier: MIT
#include "peers.h"

#include <cstring>

// libc's word-at-a-time strnlen reads past the terminator, which
// velkor_strlset may not do; it is here as the speed a user might expect.
extern "C" std::size_t strnlen_memset(char *str, int ch, std::size_t size) noexcept
{
    const std::size_t len = size <= 1 ? 0 : strnlen(str, size - 1);
    std::memset(str, ch, len);
    str[len] = '\0';
    return len + 1;
}
