/* SPDX-License-Identifier: MIT */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <form_table.h>

#include "contract.h"

/* Resolves a form name by exact match, first entry winning, in velkor_forms; the command-line
   wrapper turns an unknown name and a form with a NULL fill into different exit codes. */
int velkor_pick(const char *name, velkor_fill_under_test *shipped, velkor_fill_under_test **fill,
                const char **not_here)
{
    size_t i;
    *not_here = NULL;
    if (name == NULL || strcmp(name, "shipped") == 0) {
        *fill = shipped;
        return 1;
    }
    for (i = 0; i < velkor_form_count; ++i) {
        if (strcmp(name, velkor_forms[i].name) == 0) {
            *fill = velkor_forms[i].fill;
            *not_here = velkor_forms[i].not_here;
            return 1;
        }
    }
    /* *fill is left unwritten here, so a caller must test the result before reading it. */
    return 0;
}

velkor_fill_under_test *velkor_pick_from_arguments(int argc, char **argv, velkor_fill_under_test *shipped)
{
    velkor_fill_under_test *fill;
    const char *not_here;
    /* With argc 1 the name is NULL and picks shipped; with argc 3 velkor_pick is not called at
       all. */
    if (argc > 2 || !velkor_pick(argc == 2 ? argv[1] : NULL, shipped, &fill, &not_here)) {
        fprintf(stderr, "usage: %s [FORM]\n", argv[0]);
        exit(2);
    }
    if (fill == NULL) {
        printf("SKIP: the %s form does not run here: %s\n", argv[1], not_here);
        exit(77);
    }
    return fill;
}
