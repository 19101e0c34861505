/* SPDX-License-Identifier: MIT */
/* Prints each form of the table and whether it runs on this CPU, for the
 * check that the CPU's entry says the same of its unaligned stores. */
#include <stdio.h>

#include <velkor_forms.h>

int main(void)
{
    size_t i;
    for (i = 0; i < velkor_form_count; ++i) {
        if (velkor_forms[i].fill != NULL)
            printf("%s runs\n", velkor_forms[i].name);
        else
            printf("%s does not run: %s\n", velkor_forms[i].name, velkor_forms[i].not_here);
    }
    return 0;
}
