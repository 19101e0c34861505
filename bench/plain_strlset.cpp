// SPDX-License-Identifier: MIT
#include "peers.h"

#include "contract.h"

// The tests' reference pass, compiled here with -fno-builtin and
// loop-pattern rewriting off, so it stays the byte loop it reads as.
extern "C" std::size_t plain_strlset(char *str, int ch, std::size_t size) noexcept
{
    return velkor_model(str, ch, size);
}
