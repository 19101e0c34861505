/* SPDX-License-Identifier: MIT */
/* Mask a field for display, then fill a string that does not fit its room.
 * (Masking is no secure erase: to wipe a secret, use explicit_bzero.) */
#include <stdio.h>
#include <string.h>

#include <velkor.h>

int main(void)
{
    char card[] = "4929 1234";
    char line[] = "0123456789";
    size_t stored;

    printf("field before: %s\n", card);
    stored = velkor_strlset(card, '*', sizeof card);
    printf("field after:  %s (%zu bytes stored)\n", card, stored);

    /* Only 4 bytes of room: three characters and the terminator. */
    stored = velkor_strlset(line, '#', 4);
    printf("cut to 4:     %s (%zu bytes stored%s)\n", line, stored,
           stored == 4 ? ", all the room used" : "");
    printf("left behind:  %s\n", line + stored);

    return strcmp(card, "*********") == 0 && strcmp(line, "###") == 0 ? 0 : 1;
}
