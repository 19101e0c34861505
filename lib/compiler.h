// SPDX-License-Identifier: MIT
// The one place in lib/ that names compilers: their attributes, builtins
// and predefined macros, and what they tell of the target. The fill and
// its forms read the facts below and are otherwise standard C++.
#ifndef VELKOR_COMPILER_H
#define VELKOR_COMPILER_H

#include <stddef.h>
#include <stdint.h>

// How the build is optimised. gcc's -Og predefines what -O1 does, so the
// build says so itself (VELKOR_OPTIMIZE_DEBUG, from
// cmake/flag_facts.cmake).
#if !defined(__OPTIMIZE__)
#define VELKOR_UNOPTIMIZED 1
#else
#define VELKOR_UNOPTIMIZED 0
#endif
#if defined(__OPTIMIZE_SIZE__)
#define VELKOR_OPTIMIZED_FOR_SIZE 1
#else
#define VELKOR_OPTIMIZED_FOR_SIZE 0
#endif
#if defined(VELKOR_OPTIMIZE_DEBUG)
#define VELKOR_OPTIMIZED_FOR_DEBUGGING 1
#else
#define VELKOR_OPTIMIZED_FOR_DEBUGGING 0
#endif

// An unaligned word store is one ordinary instruction on x86 and on
// aarch64, unless strict alignment is asked for: gcc 12 keeps
// __ARM_FEATURE_UNALIGNED under -mstrict-align, so the build says that too
// (VELKOR_STRICT_ALIGN).
#if defined(__x86_64__) || defined(__i386__) ||                                                   \
    (defined(__aarch64__) && defined(__ARM_FEATURE_UNALIGNED) && !defined(VELKOR_STRICT_ALIGN))
#define VELKOR_UNALIGNED_WORD_STORES 1
#else
#define VELKOR_UNALIGNED_WORD_STORES 0
#endif

// Every x86_64 stores 16 bytes at once (SSE2), but kernel-style builds
// (-mno-sse2) leave it out.
#if defined(__x86_64__) && defined(__SSE2__)
#define VELKOR_PAIR_STORES 1
#else
#define VELKOR_PAIR_STORES 0
#endif

// A multiply is no instruction on RISC-V without M, nor on the 68000 and
// 68010; clang calls the C runtime for one there.
#if (defined(__riscv) && !defined(__riscv_mul) && !defined(__riscv_zmmul)) ||                     \
    (defined(__m68k__) && !defined(__mc68020__) && !defined(__mc68030__) &&                      \
     !defined(__mc68040__) && !defined(__mc68060__) && !defined(__mcoldfire__) &&                \
     !defined(__mcpu32__))
#define VELKOR_MULTIPLY_INSTRUCTION 0
#else
#define VELKOR_MULTIPLY_INSTRUCTION 1
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VELKOR_LITTLE_ENDIAN 1
#else
#define VELKOR_LITTLE_ENDIAN 0
#endif

// Where the fill's hints to the compiler's block layout pay (lib/fill_blocks.h).
#if defined(__clang__)
#define VELKOR_CLANG_LAYOUT 1
#else
#define VELKOR_CLANG_LAYOUT 0
#endif
#if defined(__i386__) && !defined(__clang__)
#define VELKOR_GCC_I686_LAYOUT 1
#else
#define VELKOR_GCC_I686_LAYOUT 0
#endif

// On i686, whose six registers the fill all but takes, the room counts
// down a block at a time (lib/fill_blocks.h).
#if defined(__i386__)
#define VELKOR_ROOM_COUNTS_DOWN 1
#else
#define VELKOR_ROOM_COUNTS_DOWN 0
#endif

#define VELKOR_INLINE [[gnu::always_inline]] inline
// For the types a word or part of one is stored through: a store through
// one aliases anything, as char does, and an unaligned one goes to any
// address.
#define VELKOR_MAY_ALIAS __attribute__((__may_alias__))
#define VELKOR_MAY_ALIAS_UNALIGNED __attribute__((__may_alias__, __aligned__(1)))
#define VELKOR_EXPECT(condition, value) __builtin_expect((condition), (value))
// Takes b from *a; true when that borrows.
#define VELKOR_SUB_BORROWS(a, b) __builtin_sub_overflow(*(a), (b), (a))

namespace velkor {

// The target's register width, the widest word stored at once: wider than
// a pointer on x32, whose uintptr_t is 4 bytes in 8-byte registers.
#if defined(__x86_64__) || defined(__aarch64__)
using register_word = uint64_t;
#else
using register_word = uintptr_t;
#endif
static_assert(sizeof(register_word) >= sizeof(uintptr_t), "a register holds a pointer");


#if VELKOR_PAIR_STORES
// Two words in one 16-byte SSE2 register, and a store of one anywhere.
typedef uint64_t pair_of_words __attribute__((__vector_size__(16)));
typedef uint64_t __attribute__((__vector_size__(16), __may_alias__, __aligned__(1))) pair_store;
static_assert(sizeof(pair_of_words) == 2 * sizeof(register_word), "a pair is two words");
#endif

// On x86 a value passed through here is hidden from the compiler in a
// register, at no cost: a byte is then loaded and tested in a register, a
// test that fuses with its branch, where compilers would compare memory
// with an immediate (cmpb $0, mem), which does not fuse; and the result
// stays one subtraction in every exit. Elsewhere the plain forms already
// are the target's shortest.
template <typename T>
VELKOR_INLINE T in_register(T value) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __asm__("" : "+r"(value));
#endif
    return value;
}

// Hides a value from the optimiser on every target, so that what is built
// from it stays as written: clang folds copies of a byte doubled by shifts
// back into one multiply.
template <typename T>
VELKOR_INLINE T unseen(T value) noexcept
{
    __asm__("" : "+r"(value));
    return value;
}

} // namespace velkor

#endif
