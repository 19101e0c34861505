/* SPDX-License-Identifier: MIT */
/* Built with the build's flags: valgrind runs the suite's programs only if
   it can start this one. */
int main(void) { return 0; }
