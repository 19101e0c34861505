// SPDX-License-Identifier: MIT
// The forms of the fill, and the one place that picks the one
// velkor_strlset is: the plain pass where code size or debugging matters
// (-O0, -Os, compilers other than gcc and clang), the block fill
// elsewhere, its stores unaligned only where an unaligned word store is
// one ordinary instruction. VELKOR_FORM picks one by hand.
#ifndef VELKOR_FORMS_H
#define VELKOR_FORMS_H

#include <stddef.h>

#include "fill_blocks.h"
#include "fill_plain.h"

#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
#define VELKOR_UNALIGNED_WORD_STORES 1
#else
#define VELKOR_UNALIGNED_WORD_STORES 0
#endif

#define VELKOR_FORM_PLAIN 1
#define VELKOR_FORM_ALIGNED 2
#define VELKOR_FORM_UNALIGNED 3
#if !defined(VELKOR_FORM)
#if !defined(__OPTIMIZE__) || defined(__OPTIMIZE_SIZE__)
#define VELKOR_FORM VELKOR_FORM_PLAIN
#elif VELKOR_UNALIGNED_WORD_STORES
#define VELKOR_FORM VELKOR_FORM_UNALIGNED
#else
#define VELKOR_FORM VELKOR_FORM_ALIGNED
#endif
#endif

#if VELKOR_FORM == VELKOR_FORM_UNALIGNED && !VELKOR_UNALIGNED_WORD_STORES
#error "unaligned word stores are only built for x86 and aarch64"
#endif

namespace velkor {

// The form velkor_strlset is, inlined into it: no call in between.
[[gnu::always_inline]] inline size_t shipped_form(char *str, int ch, size_t size) noexcept
{
#if VELKOR_FORM == VELKOR_FORM_PLAIN
    return fill_plain(str, ch, size);
#elif VELKOR_FORM == VELKOR_FORM_ALIGNED
    return fill_aligned(str, ch, size);
#elif VELKOR_FORM == VELKOR_FORM_UNALIGNED
    return fill_unaligned(str, ch, size);
#else
#error "VELKOR_FORM names no form"
#endif
}

} // namespace velkor

#endif
