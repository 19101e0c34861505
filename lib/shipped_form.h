// SPDX-License-Identifier: MIT
// The forms of the fill, and the one place that picks the one
// velkor_strlset is: the plain pass where code size or debugging matters
// (-O0, -Og, -Os), the block fill elsewhere, its stores unaligned only
// where an unaligned word store is one ordinary instruction, and a pair of
// words stored at once where one instruction stores 16 bytes. VELKOR_FORM
// picks one by hand.
#ifndef VELKOR_SHIPPED_FORM_H
#define VELKOR_SHIPPED_FORM_H

#include <stddef.h>

#include "compiler.h"
#include "fill_blocks.h"
#include "fill_plain.h"

// Whether each form of lib/form_list.h is built here, 0 or 1, and why not,
// for the forms' table (lib/form_table.cpp). The plain pass is built
// everywhere. The block fill is built only optimised for speed: at -O0
// each of its inlined pieces keeps a stack slot of its own, kilobytes in
// all, and at -Os it is more code than such a build allows.
#define VELKOR_PLAIN_HERE 1
#if VELKOR_UNOPTIMIZED
#define VELKOR_BLOCKS_HERE 0
#define VELKOR_BLOCKS_NOT_HERE "the block fill needs kilobytes of stack unoptimised (-O0)"
#elif VELKOR_OPTIMIZED_FOR_SIZE
#define VELKOR_BLOCKS_HERE 0
#define VELKOR_BLOCKS_NOT_HERE "the block fill is more code than a build for size (-Os) allows"
#else
#define VELKOR_BLOCKS_HERE 1
#endif
#define VELKOR_ALIGNED_HERE VELKOR_BLOCKS_HERE
#define VELKOR_ALIGNED_NOT_HERE VELKOR_BLOCKS_NOT_HERE
#if !VELKOR_UNALIGNED_WORD_STORES
#define VELKOR_UNALIGNED_HERE 0
#define VELKOR_UNALIGNED_NOT_HERE "an unaligned word store is not one instruction on this CPU"
#else
#define VELKOR_UNALIGNED_HERE VELKOR_BLOCKS_HERE
#define VELKOR_UNALIGNED_NOT_HERE VELKOR_BLOCKS_NOT_HERE
#endif
#if !VELKOR_PAIR_STORES
#define VELKOR_PAIRS_HERE 0
#define VELKOR_PAIRS_NOT_HERE "no one instruction stores a pair of words on this CPU (x86_64 with SSE2 does)"
#else
#define VELKOR_PAIRS_HERE VELKOR_BLOCKS_HERE
#define VELKOR_PAIRS_NOT_HERE VELKOR_BLOCKS_NOT_HERE
#endif

// No form is 0 or 1, so that a VELKOR_FORM defined with no value (1) or
// as no macro (0) names none.
#define VELKOR_FORM_PLAIN 2
#define VELKOR_FORM_ALIGNED 3
#define VELKOR_FORM_UNALIGNED 4
#define VELKOR_FORM_PAIRS 5
#if !defined(VELKOR_FORM)
#if !VELKOR_BLOCKS_HERE || VELKOR_OPTIMIZED_FOR_DEBUGGING
#define VELKOR_FORM VELKOR_FORM_PLAIN
#elif VELKOR_PAIR_STORES
#define VELKOR_FORM VELKOR_FORM_PAIRS
#elif VELKOR_UNALIGNED_WORD_STORES
#define VELKOR_FORM VELKOR_FORM_UNALIGNED
#else
#define VELKOR_FORM VELKOR_FORM_ALIGNED
#endif
#endif

#if (VELKOR_FORM == VELKOR_FORM_ALIGNED || VELKOR_FORM == VELKOR_FORM_UNALIGNED || VELKOR_FORM == VELKOR_FORM_PAIRS) && \
    !VELKOR_BLOCKS_HERE
#error "VELKOR_FORM: a block form is built only optimised for speed (-O1 to -O3); at -O0 and -Os the form is VELKOR_FORM_PLAIN"
#endif
#if VELKOR_FORM == VELKOR_FORM_UNALIGNED && !VELKOR_UNALIGNED_WORD_STORES
#error "VELKOR_FORM: unaligned word stores are only built for x86 and for aarch64 without -mstrict-align"
#endif
#if VELKOR_FORM == VELKOR_FORM_PAIRS && !VELKOR_PAIR_STORES
#error "VELKOR_FORM: pairs of words are stored at once only on x86_64 with SSE2"
#endif

namespace velkor {

// The form velkor_strlset is, inlined into it: no call in between.
VELKOR_INLINE size_t shipped_form(char *str, int ch, size_t size) noexcept
{
#if VELKOR_FORM == VELKOR_FORM_PLAIN
    return fill_plain(str, ch, size);
#elif VELKOR_FORM == VELKOR_FORM_ALIGNED
    return fill_aligned(str, ch, size);
#elif VELKOR_FORM == VELKOR_FORM_UNALIGNED
    return fill_unaligned(str, ch, size);
#elif VELKOR_FORM == VELKOR_FORM_PAIRS
    return fill_pairs(str, ch, size);
#else
#error "VELKOR_FORM names no form: VELKOR_FORM_PLAIN, VELKOR_FORM_ALIGNED, VELKOR_FORM_UNALIGNED or VELKOR_FORM_PAIRS"
#endif
}

} // namespace velkor

#endif
