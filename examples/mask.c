/* SPDX-License-Identifier: MIT */
/* Mask a secret in place, then fill a string that does not fit its room. */
#include <stdio.h>
#include <string.h>

#include <velkor.h>

int main(void)
{
    char secret[] = "hunter2";
    char line[] = "0123456789";
    size_t stored;

    printf("secret before: %s\n", secret);
    stored = velkor_strlset(secret, '*', sizeof secret);
    printf("secret after:  %s (%zu bytes stored)\n", secret, stored);

    /* Only 4 bytes of room: three characters and the terminator. */
    stored = velkor_strlset(line, '#', 4);
    printf("cut to 4:      %s (%zu bytes stored%s)\n", line, stored,
           stored == 4 ? ", all the room used" : "");
    printf("left behind:   %s\n", line + stored);

    return strcmp(secret, "*******") == 0 && strcmp(line, "###") == 0 ? 0 : 1;
}
