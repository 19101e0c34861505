/* SPDX-License-Identifier: MIT */
/* The forms of the fill, one a line, in the order of the tests' table:
 * VELKOR_FORM_ROW(name, NAME), its fill velkor::fill_name, its number
 * VELKOR_FORM_NAME, whether it is built here VELKOR_NAME_HERE and why not
 * VELKOR_NAME_NOT_HERE (lib/shipped_form.h). C++ expands the list with its
 * own VELKOR_FORM_ROW (lib/form_table.cpp); CMake, the checks and
 * tools/mutants.sh read its lines. No include guard: each use includes it
 * again. */
VELKOR_FORM_ROW(plain, PLAIN)
VELKOR_FORM_ROW(aligned, ALIGNED)
VELKOR_FORM_ROW(unaligned, UNALIGNED)
VELKOR_FORM_ROW(pairs, PAIRS)
