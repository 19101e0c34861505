// SPDX-License-Identifier: MIT
// The one place in lib/ that names compilers: their attributes, builtins
// and predefined macros, and what they tell of the compiler and the
// target. The fill and its forms read the facts below, and make their own
// tuning choices from them; they are otherwise standard C++.
//
// Two families: gcc and clang (clang-cl too), with GNU's spellings and
// predefined macros, and MSVC's cl.exe, with its own. Each fact is 0 or 1:
//   VELKOR_GCC, VELKOR_CLANG, VELKOR_CL
//                                    which compiler: gcc, clang (clang-cl
//                                    too) or cl.exe
//   VELKOR_UNOPTIMIZED, VELKOR_OPTIMIZED_FOR_SIZE,
//   VELKOR_OPTIMIZED_FOR_DEBUGGING   how the build is optimised
//   VELKOR_X86, VELKOR_X86_32, VELKOR_X32
//                                    x86 of either width; 32-bit x86; the
//                                    x32 ABI (x86_64 with 4-byte pointers)
//   VELKOR_64_BIT_REGISTERS          8-byte registers, whatever the
//                                    pointers' width
//   VELKOR_UNALIGNED_WORD_STORES     an unaligned word store is one
//                                    ordinary instruction
//   VELKOR_PAIR_STORES               one instruction stores 16 bytes
//   VELKOR_MULTIPLY_INSTRUCTION      a multiply is one instruction
//   VELKOR_LITTLE_ENDIAN             the byte order
// and the spellings VELKOR_INLINE, VELKOR_NOT_FOLDED, VELKOR_MAY_ALIAS,
// VELKOR_MAY_ALIAS_UNALIGNED, VELKOR_EXPECT, the pair type and its store,
// subtract_borrows (gcc and clang) and opaque_to_optimiser.
#ifndef VELKOR_COMPILER_H
#define VELKOR_COMPILER_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)

#if defined(__clang__)
#define VELKOR_GCC 0
#define VELKOR_CLANG 1
#else
#define VELKOR_GCC 1
#define VELKOR_CLANG 0
#endif
#define VELKOR_CL 0

// gcc's -Og predefines what -O1 does, so the build says so itself
// (VELKOR_OPTIMIZE_DEBUG, from cmake/flag_facts.cmake).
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

// x86, and aarch64 where clang says so: clang drops __ARM_FEATURE_UNALIGNED
// under -mstrict-align, while gcc 12 keeps it and predefines nothing else
// that tells, so gcc's aarch64 stores stay aligned. (Under -mstrict-align
// gcc splits each unaligned word store into bytes, 2,752 bytes of code.)
#if defined(__x86_64__) || defined(__i386__) ||                                                   \
    (defined(__aarch64__) && defined(__ARM_FEATURE_UNALIGNED) && defined(__clang__))
#define VELKOR_UNALIGNED_WORD_STORES 1
#else
#define VELKOR_UNALIGNED_WORD_STORES 0
#endif

// Every x86_64 has SSE2, but kernel-style builds (-mno-sse2) leave it out.
#if defined(__x86_64__) && defined(__SSE2__)
#define VELKOR_PAIR_STORES 1
#else
#define VELKOR_PAIR_STORES 0
#endif

#if defined(__x86_64__) || defined(__i386__)
#define VELKOR_X86 1
#else
#define VELKOR_X86 0
#endif
#if defined(__i386__)
#define VELKOR_X86_32 1
#else
#define VELKOR_X86_32 0
#endif
#if defined(__x86_64__) && defined(__ILP32__)
#define VELKOR_X32 1
#else
#define VELKOR_X32 0
#endif

// A multiply of words is a call into the C runtime on RISC-V without M,
// on the 68000 and 68010, on MSP430 (whose multiplier is a peripheral) and
// on every AVR (whose multiply, where there is one, is 8 by 8 bits). clang
// 14's m68k back end cannot select a multiply at all: it stops with an
// internal error on the 68020 and later.
#if (defined(__riscv) && !defined(__riscv_mul) && !defined(__riscv_zmmul)) ||                     \
    (defined(__m68k__) && (defined(__clang__) ||                                                  \
                           (!defined(__mc68020__) && !defined(__mc68030__) && !defined(__mc68040__) && \
                            !defined(__mc68060__) && !defined(__mcoldfire__) && !defined(__mcpu32__)))) || \
    defined(__MSP430__) || defined(__AVR__)
#define VELKOR_MULTIPLY_INSTRUCTION 0
#else
#define VELKOR_MULTIPLY_INSTRUCTION 1
#endif

// Alpha before the EV56 has no byte store: gcc writes a byte by loading,
// merging and storing its whole quadword, which rewrites the neighbouring
// bytes under another thread's feet.
#if defined(__alpha__) && !defined(__alpha_bwx__)
#error "velkor stores single bytes: on alpha build with -mbwx (EV56 or later), which has byte stores"
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VELKOR_LITTLE_ENDIAN 1
#else
#define VELKOR_LITTLE_ENDIAN 0
#endif

#define VELKOR_INLINE [[gnu::always_inline]] inline
// gcc folds functions of the same code into one, which then calls the
// other: the forms' table keeps each form a function of its own.
#if __has_cpp_attribute(gnu::no_icf)
#define VELKOR_NOT_FOLDED [[gnu::no_icf]]
#else
#define VELKOR_NOT_FOLDED
#endif
// For the types a word or part of one is stored through: a store through
// one aliases anything, as char does, and an unaligned one goes to any
// address.
#define VELKOR_MAY_ALIAS __attribute__((__may_alias__))
#define VELKOR_MAY_ALIAS_UNALIGNED __attribute__((__may_alias__, __aligned__(1)))
#define VELKOR_EXPECT(condition, value) __builtin_expect((condition), (value))

// 8-byte registers, whatever the pointers' width (x32's are 4 bytes).
#if defined(__x86_64__) || defined(__aarch64__)
#define VELKOR_64_BIT_REGISTERS 1
#else
#define VELKOR_64_BIT_REGISTERS 0
#endif

namespace velkor {

// Takes part from left; true when that borrows. A template, so that a
// build that does not use it has no code of it.
template <typename Unsigned>
VELKOR_INLINE bool subtract_borrows(Unsigned &left, Unsigned part) noexcept
{
    return __builtin_sub_overflow(left, part, &left);
}

#if VELKOR_PAIR_STORES
// Two words in one 16-byte SSE2 register, and its store anywhere.
typedef uint64_t pair_of_words __attribute__((__vector_size__(16)));
typedef uint64_t __attribute__((__vector_size__(16), __may_alias__, __aligned__(1))) pair_store;

VELKOR_INLINE pair_of_words pair_of(uint64_t word) noexcept
{
    return pair_of_words{word, word};
}

VELKOR_INLINE void store_pair(char *p, pair_of_words pair) noexcept
{
    *reinterpret_cast<pair_store *>(p) = pair;
}
#endif

// Returns value, which the optimiser can no longer see through: what is
// built from it stays as written, in a register.
template <typename T>
VELKOR_INLINE T opaque_to_optimiser(T value) noexcept
{
    __asm__("" : "+r"(value));
    return value;
}

} // namespace velkor

#elif defined(_MSC_VER)

#define VELKOR_GCC 0
#define VELKOR_CLANG 0
#define VELKOR_CL 1

// cl.exe predefines nothing of its optimisation: the build says what its
// flags ask (cmake/flag_facts.cmake: /O2 and /Ox VELKOR_OPTIMIZE_SPEED,
// /O1 VELKOR_OPTIMIZE_SIZE), and a build that says nothing is taken as
// unoptimised.
#if defined(VELKOR_OPTIMIZE_SPEED) || defined(VELKOR_OPTIMIZE_SIZE)
#define VELKOR_UNOPTIMIZED 0
#else
#define VELKOR_UNOPTIMIZED 1
#endif
#if defined(VELKOR_OPTIMIZE_SIZE)
#define VELKOR_OPTIMIZED_FOR_SIZE 1
#else
#define VELKOR_OPTIMIZED_FOR_SIZE 0
#endif
#define VELKOR_OPTIMIZED_FOR_DEBUGGING 0

// x64 (not ARM64EC, whose x64 intrinsics are emulated), x86 and ARM64.
#if (defined(_M_X64) && !defined(_M_ARM64EC)) || defined(_M_IX86) || defined(_M_ARM64)
#define VELKOR_UNALIGNED_WORD_STORES 1
#else
#define VELKOR_UNALIGNED_WORD_STORES 0
#endif
#if defined(_M_X64) && !defined(_M_ARM64EC)
#define VELKOR_PAIR_STORES 1
#else
#define VELKOR_PAIR_STORES 0
#endif
#if (defined(_M_X64) && !defined(_M_ARM64EC)) || defined(_M_IX86)
#define VELKOR_X86 1
#else
#define VELKOR_X86 0
#endif
#if defined(_M_IX86)
#define VELKOR_X86_32 1
#else
#define VELKOR_X86_32 0
#endif
#define VELKOR_X32 0
#define VELKOR_MULTIPLY_INSTRUCTION 1
// Every Windows target is little-endian.
#define VELKOR_LITTLE_ENDIAN 1

#define VELKOR_INLINE __forceinline
// cl.exe folds no functions; the linker does, with /OPT:ICF.
#define VELKOR_NOT_FOLDED
// cl.exe does not reason from types about aliasing, and x64, x86 and
// ARM64 store a word anywhere.
#define VELKOR_MAY_ALIAS
#define VELKOR_MAY_ALIAS_UNALIGNED
#define VELKOR_EXPECT(condition, value) (condition)

#if VELKOR_PAIR_STORES
#include <emmintrin.h>
#endif

#if defined(_M_X64) || defined(_M_ARM64)
#define VELKOR_64_BIT_REGISTERS 1
#else
#define VELKOR_64_BIT_REGISTERS 0
#endif

namespace velkor {

#if VELKOR_PAIR_STORES
using pair_of_words = __m128i;

VELKOR_INLINE pair_of_words pair_of(uint64_t word) noexcept
{
    return _mm_set1_epi64x(static_cast<long long>(word));
}

VELKOR_INLINE void store_pair(char *p, pair_of_words pair) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), pair);
}
#endif

// x64 cl.exe has no inline assembly: the value is passed on as it is.
template <typename T>
VELKOR_INLINE T opaque_to_optimiser(T value) noexcept
{
    return value;
}

} // namespace velkor

#else
#error "lib/compiler.h names no compiler of this build: gcc, clang, clang-cl and MSVC's cl.exe are known"
#endif

namespace velkor {
// The target's register width, the widest word stored at once: wider than
// a pointer on x32, whose uintptr_t is 4 bytes in 8-byte registers.
#if VELKOR_64_BIT_REGISTERS
using register_word = uint64_t;
#else
using register_word = uintptr_t;
#endif
static_assert(sizeof(register_word) >= sizeof(uintptr_t), "a register holds a pointer");
#if VELKOR_PAIR_STORES
static_assert(sizeof(pair_of_words) == 2 * sizeof(register_word), "a pair is two words");
#endif
} // namespace velkor

#endif
