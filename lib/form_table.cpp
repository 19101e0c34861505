// SPDX-License-Identifier: MIT
// Each form of lib/form_list.h as a function of its own name,
// velkor_strlset_NAME, and the table the tests and the benchmarks walk.
#include "form_table.h"

#include "shipped_form.h"

extern "C" {

#define VELKOR_FORM_ROW(name, NAME, kind, here, not_here)                                          \
    VELKOR_ON(VELKOR_FORM_HERE(kind, here),                                                          \
              VELKOR_NOT_FOLDED size_t velkor_strlset_##name(char *str, int ch, size_t size) noexcept \
              { return velkor::fill_##name(str, ch, size); })
#include "form_list.h"
#undef VELKOR_FORM_ROW

// A row: its function where shipped_form.h builds it here, else its reason.
const struct velkor_form velkor_forms[] = {
#define VELKOR_FORM_ROW(name, NAME, kind, here, not_here)                                          \
    {#name, VELKOR_PICK(VELKOR_FORM_HERE(kind, here), velkor_strlset_##name, nullptr),               \
     VELKOR_PICK(VELKOR_FORM_HERE(kind, here), nullptr, VELKOR_FORM_NOT_HERE(kind, here, not_here))},
#include "form_list.h"
#undef VELKOR_FORM_ROW
};

const size_t velkor_form_count = sizeof velkor_forms / sizeof velkor_forms[0];

} // extern "C"
