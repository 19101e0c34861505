// SPDX-License-Identifier: MIT
#include "peers.h"

// Built with -fno-builtin and loop-pattern rewriting off, so it stays the
// byte loop it reads as.
extern "C" std::size_t plain_strlset(char *str, int ch, std::size_t size) noexcept
{
    const char fill = static_cast<char>(ch);
    std::size_t len = 0;
    for (std::size_t room = size; str[len] != '\0' && room > 1; --room)
        str[len++] = fill;
    str[len] = '\0';
    return len + 1;
}
