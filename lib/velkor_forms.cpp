// SPDX-License-Identifier: MIT
// Each form as a function of its own name, and the table the tests and the
// benchmarks walk: adding a form is its function and its row.
#include "velkor_forms.h"

#include "forms.h"

// A row's fill and reason: the form's function where forms.h builds the
// form here (HERE is 1), else none and forms.h's reason; a form not built
// here has no function.
#define VELKOR_ROW(HERE, fill, not_here) VELKOR_ROW_(HERE, fill, not_here)
#define VELKOR_ROW_(HERE, fill, not_here) VELKOR_ROW_##HERE(fill, not_here)
#define VELKOR_ROW_0(fill, not_here) nullptr, not_here
#define VELKOR_ROW_1(fill, not_here) fill, nullptr

extern "C" {

size_t velkor_strlset_plain(char *str, int ch, size_t size) noexcept
{
    return velkor::fill_plain(str, ch, size);
}

#if VELKOR_BLOCKS_HERE
size_t velkor_strlset_aligned(char *str, int ch, size_t size) noexcept
{
    return velkor::fill_aligned(str, ch, size);
}
#endif

#if VELKOR_UNALIGNED_HERE
size_t velkor_strlset_unaligned(char *str, int ch, size_t size) noexcept
{
    return velkor::fill_unaligned(str, ch, size);
}
#endif

#if VELKOR_PAIRS_HERE
size_t velkor_strlset_pairs(char *str, int ch, size_t size) noexcept
{
    return velkor::fill_pairs(str, ch, size);
}
#endif

const struct velkor_form velkor_forms[] = {
    {"plain", velkor_strlset_plain, nullptr},
    {"aligned", VELKOR_ROW(VELKOR_BLOCKS_HERE, velkor_strlset_aligned, VELKOR_BLOCKS_NOT_HERE)},
    {"unaligned", VELKOR_ROW(VELKOR_UNALIGNED_HERE, velkor_strlset_unaligned, VELKOR_UNALIGNED_NOT_HERE)},
    {"pairs", VELKOR_ROW(VELKOR_PAIRS_HERE, velkor_strlset_pairs, VELKOR_PAIRS_NOT_HERE)},
};

const size_t velkor_form_count = sizeof velkor_forms / sizeof velkor_forms[0];

} // extern "C"
