// SPDX-License-Identifier: MIT
#include "velkor.h"

#include "forms.h"

extern "C" size_t velkor_strlset(char *str, int ch, size_t size) noexcept
{
    return velkor::shipped_form(str, ch, size);
}
