// SPDX-License-Identifier: MIT
// The one place that picks the form velkor_strlset is, from the rows of
// form_list.h: the first plain form where code size or debugging matters
// (-O0, -Og, -Os), elsewhere the last block form the CPU runs. VELKOR_FORM
// picks one by hand, as VELKOR_FORM_NAME.
#ifndef VELKOR_SHIPPED_FORM_H
#define VELKOR_SHIPPED_FORM_H

#include <stddef.h>

#include "compiler.h"

// Every form's header, which form_list.h includes before its row.
#define VELKOR_FORM_ROW(name, NAME, kind, here, not_here)
#include "form_list.h"
#undef VELKOR_FORM_ROW

// Whether a kind of form is built at this level, 0 or 1, and why not. The
// plain pass is built at every level. The block fill is built only
// optimised for speed: at -O0 each of its inlined pieces keeps a stack
// slot of its own, kilobytes in all, and at -Os it is more code than such
// a build allows.
#define VELKOR_KIND_plain_HERE 1
#define VELKOR_KIND_plain_NOT_HERE ""
#if VELKOR_UNOPTIMIZED
#define VELKOR_KIND_block_HERE 0
#define VELKOR_KIND_block_NOT_HERE "the block fill needs kilobytes of stack unoptimised (-O0)"
#elif VELKOR_OPTIMIZED_FOR_SIZE
#define VELKOR_KIND_block_HERE 0
#define VELKOR_KIND_block_NOT_HERE "the block fill is more code than a build for size (-Os) allows"
#else
#define VELKOR_KIND_block_HERE 1
#define VELKOR_KIND_block_NOT_HERE ""
#endif
#define VELKOR_KIND_plain_IS_PLAIN 1
#define VELKOR_KIND_block_IS_PLAIN 0

// VELKOR_FORM_HERE(kind, here): 1 where a row's form is built, else 0;
// VELKOR_FORM_NOT_HERE(kind, here, not_here): the reason it is not, the
// CPU's before the level's. VELKOR_ON(HERE, code): code where HERE is 1.
#define VELKOR_AND(a, b) VELKOR_AND_(a, b)
#define VELKOR_AND_(a, b) VELKOR_AND_##a##b
#define VELKOR_AND_00 0
#define VELKOR_AND_01 0
#define VELKOR_AND_10 0
#define VELKOR_AND_11 1
#define VELKOR_PICK(condition, then, otherwise) VELKOR_PICK_(condition, then, otherwise)
#define VELKOR_PICK_(condition, then, otherwise) VELKOR_PICK_##condition(then, otherwise)
#define VELKOR_PICK_0(then, otherwise) otherwise
#define VELKOR_PICK_1(then, otherwise) then
#define VELKOR_ON(HERE, code) VELKOR_PICK(HERE, code, )
#define VELKOR_FORM_HERE(kind, here) VELKOR_AND(VELKOR_KIND_##kind##_HERE, here)
#define VELKOR_FORM_NOT_HERE(kind, here, not_here) VELKOR_PICK(here, VELKOR_KIND_##kind##_NOT_HERE, not_here)

// The forms' numbers, from 2 in the rows' order: no form is 0 or 1, so that
// a VELKOR_FORM defined with no value (1) names none.
enum velkor_form_number : int {
    VELKOR_FORM_NONE = 1,
#define VELKOR_FORM_ROW(name, NAME, kind, here, not_here) VELKOR_FORM_##NAME,
#include "form_list.h"
#undef VELKOR_FORM_ROW
    VELKOR_FORM_END
};

namespace velkor {
namespace forms {

struct row {
    velkor_form_number number;
    bool plain;
    bool here;
};

// The first plain form, or with speed the last block form built here
// where there is one. The rows are local, so that no build keeps them as
// data, and the function consteval, so that none keeps it as code.
consteval velkor_form_number chosen(bool speed) noexcept
{
    constexpr row rows[] = {
#define VELKOR_FORM_ROW(name, NAME, kind, here, not_here)                                          \
    {VELKOR_FORM_##NAME, VELKOR_KIND_##kind##_IS_PLAIN == 1, VELKOR_FORM_HERE(kind, here) == 1},
#include "form_list.h"
#undef VELKOR_FORM_ROW
    };
    velkor_form_number form = VELKOR_FORM_NONE;
    for (const row &each : rows) {
        if (each.plain) {
            form = each.number;
            break;
        }
    }
    for (const row &each : rows)
        if (speed && !each.plain && each.here)
            form = each.number;
    return form;
}

// A function, not a variable, so that no build keeps it as data.
consteval int shipped() noexcept
{
#if defined(VELKOR_FORM)
    return VELKOR_FORM;
#else
    return chosen(!VELKOR_OPTIMIZED_FOR_DEBUGGING);
#endif
}

static_assert(chosen(false) != VELKOR_FORM_NONE, "form_list.h has no plain form");
static_assert(shipped() > VELKOR_FORM_NONE && shipped() < VELKOR_FORM_END,
              "VELKOR_FORM names no form: give it VELKOR_FORM_NAME, for a row NAME of lib/form_list.h");
// A form forced where it is not built: the reason.
#define VELKOR_FORM_ROW(name, NAME, kind, here, not_here)                                          \
    static_assert(shipped() != VELKOR_FORM_##NAME || VELKOR_FORM_HERE(kind, here) == 1,               \
                  "VELKOR_FORM: VELKOR_FORM_" #NAME " is not built here: "                          \
                  VELKOR_FORM_NOT_HERE(kind, here, not_here));
#include "form_list.h"
#undef VELKOR_FORM_ROW

} // namespace forms

// The form velkor_strlset is, inlined into it: no call in between.
VELKOR_INLINE size_t shipped_form(char *str, int ch, size_t size) noexcept
{
#define VELKOR_FORM_ROW(name, NAME, kind, here, not_here)                                          \
    VELKOR_ON(VELKOR_FORM_HERE(kind, here),                                                          \
              if constexpr (forms::shipped() == VELKOR_FORM_##NAME) return fill_##name(str, ch, size); else)
#include "form_list.h"
#undef VELKOR_FORM_ROW
    return 0;
}

} // namespace velkor

#endif
