// SPDX-License-Identifier: MIT
// The unaligned form behind velkor_strlset's name, for tools/insn_count.sh
// to count what gcc's aligned stores on aarch64 cost against it. gcc's
// aarch64 build has no unaligned form (lib/compiler.h says why), so neither
// VELKOR_FORM nor the forms' table gives one there: this is the form as
// lib/fill_blocks.h writes it, compiled with the library's options.
#define VELKOR_NO_SPAN
#include "velkor.h"

#include "fill_blocks.h"

extern "C" size_t velkor_strlset(char *str, int ch, size_t size) noexcept
{
    return velkor::fill_unaligned(str, ch, size);
}
