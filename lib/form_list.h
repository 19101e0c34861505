/* SPDX-License-Identifier: MIT */
/* The forms of the fill, one row each, in the order of the tests' table,
 * each after the header that defines it:
 *   VELKOR_FORM_ROW(name, NAME, kind, here, not_here)
 * name     its fill, velkor::fill_name, and its function in the forms'
 *          table, velkor_strlset_name
 * NAME     its number for VELKOR_FORM, VELKOR_FORM_NAME
 * kind     plain: built at every level, the form where code size or
 *          debugging matters; block: built only optimised for speed
 *          (lib/shipped_form.h says why)
 * here     1, or a fact of lib/compiler.h that is 0 where the CPU cannot
 *          run it
 * not_here why not, where here is 0
 * Where a level builds a block form, velkor_strlset is the last one built
 * here; elsewhere it is the first plain one. The build lists the names and
 * kinds for CMake and the checks (lib/CMakeLists.txt). No include guard:
 * each use includes it again with its own VELKOR_FORM_ROW. */
#include "fill_plain.h"
VELKOR_FORM_ROW(plain, PLAIN, plain, 1, "")
#include "fill_blocks.h"
VELKOR_FORM_ROW(aligned, ALIGNED, block, 1, "")
VELKOR_FORM_ROW(unaligned, UNALIGNED, block, VELKOR_UNALIGNED_WORD_STORES,
                "an unaligned word store is one instruction only on x86, and on aarch64 where clang says so")
VELKOR_FORM_ROW(pairs, PAIRS, block, VELKOR_PAIR_STORES,
                "no one instruction stores a pair of words on this CPU (x86_64 with SSE2 does)")
