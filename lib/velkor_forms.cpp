// SPDX-License-Identifier: MIT
// Each form as a function of its own name, and the table the tests and the
// benchmarks walk: adding a form is its function and its row.
#include "velkor_forms.h"

#include "forms.h"

extern "C" {

size_t velkor_strlset_plain(char *str, int ch, size_t size) noexcept
{
    return velkor::fill_plain(str, ch, size);
}

size_t velkor_strlset_aligned(char *str, int ch, size_t size) noexcept
{
    return velkor::fill_aligned(str, ch, size);
}

#if VELKOR_UNALIGNED_WORD_STORES
size_t velkor_strlset_unaligned(char *str, int ch, size_t size) noexcept
{
    return velkor::fill_unaligned(str, ch, size);
}
#define VELKOR_UNALIGNED_ROW velkor_strlset_unaligned, nullptr
#else
#define VELKOR_UNALIGNED_ROW nullptr, "an unaligned word store is not one instruction on this CPU"
#endif

const struct velkor_form velkor_forms[] = {
    {"plain", velkor_strlset_plain, nullptr},
    {"aligned", velkor_strlset_aligned, nullptr},
    {"unaligned", VELKOR_UNALIGNED_ROW},
};

const size_t velkor_form_count = sizeof velkor_forms / sizeof velkor_forms[0];

} // extern "C"
