// SPDX-License-Identifier: MIT
// The library needs no C++ library header: it builds where <span> cannot.
#define VELKOR_NO_SPAN
#include "velkor.h"

#include "shipped_form.h"

extern "C" size_t velkor_strlset(char *str, int ch, size_t size) noexcept
{
    return velkor::shipped_form(str, ch, size);
}
