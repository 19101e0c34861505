/* SPDX-License-Identifier: MIT */
/* velkor_strlset as a program links it. Called through a pointer the
   compiler cannot see through, it keeps its own body and name even when
   link-time optimisation inlines what it can. */
#include <velkor.h>

size_t (*volatile velkor_entry)(char *, int, size_t) = velkor_strlset;

int main(void)
{
    char s[] = "ab";
    return velkor_entry(s, 'x', sizeof s) == 3 && s[0] == 'x' && s[1] == 'x' ? 0 : 1;
}
