// SPDX-License-Identifier: MIT
// Each form of lib/form_list.h as a function of its own name,
// velkor_strlset_NAME, and the table the tests and the benchmarks walk.
#include "form_table.h"

#include "shipped_form.h"

// Pasted on a form's VELKOR_NAME_HERE, 0 or 1: its function where
// shipped_form.h builds it here, and its row, with the function or with
// shipped_form.h's reason. A form not built here has no function.
#define VELKOR_ON(HERE, then) VELKOR_ON_(HERE, then)
#define VELKOR_ON_(HERE, then) VELKOR_ON_##HERE(then)
#define VELKOR_ON_0(then)
#define VELKOR_ON_1(then) then
#define VELKOR_ROW(HERE, fill, not_here) VELKOR_ROW_(HERE, fill, not_here)
#define VELKOR_ROW_(HERE, fill, not_here) VELKOR_ROW_##HERE(fill, not_here)
#define VELKOR_ROW_0(fill, not_here) nullptr, not_here
#define VELKOR_ROW_1(fill, not_here) fill, nullptr

extern "C" {

#define VELKOR_FORM_ROW(name, NAME)                                                               \
    VELKOR_ON(VELKOR_##NAME##_HERE, size_t velkor_strlset_##name(char *str, int ch, size_t size) noexcept \
                                    { return velkor::fill_##name(str, ch, size); })
#include "form_list.h"
#undef VELKOR_FORM_ROW

const struct velkor_form velkor_forms[] = {
#define VELKOR_FORM_ROW(name, NAME)                                                               \
    {#name, VELKOR_ROW(VELKOR_##NAME##_HERE, velkor_strlset_##name, VELKOR_##NAME##_NOT_HERE)},
#include "form_list.h"
#undef VELKOR_FORM_ROW
};

const size_t velkor_form_count = sizeof velkor_forms / sizeof velkor_forms[0];

} // extern "C"
