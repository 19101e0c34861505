/* SPDX-License-Identifier: MIT */
/*
 * The load configuration of the MSVC-ABI DLL (x64), which the C runtime
 * provides to every other DLL: without it, /guard:cf sets the image's
 * GUARD_CF bit but gives Windows no table of valid call targets, and the
 * DLL does not take part in Control Flow Guard. lld-link (and link.exe)
 * fill in the table from the symbols below. The DLL's own code makes no
 * indirect call, so the two slots that Windows fills with its check and
 * dispatch functions are read by nothing here; until it does they hold
 * functions that let every call through, as the C runtime's do.
 * Linked only into a DLL built with an MSVC-style toolchain
 * (cmake/library.cmake).
 */
#include <stdint.h>

#if !defined(_M_X64)
#error "the load configuration here is the x64 one"
#endif

/* IMAGE_LOAD_CONFIG_DIRECTORY64 up to CodeIntegrity, Windows 8.1's. */
struct velkor_load_config {
    uint32_t size, time_date_stamp;
    uint16_t major_version, minor_version;
    uint32_t global_flags_clear, global_flags_set, critical_section_default_timeout;
    uint64_t decommit_free_block_threshold, decommit_total_free_threshold, lock_prefix_table,
        maximum_allocation_size, virtual_memory_threshold, process_affinity_mask;
    uint32_t process_heap_flags;
    uint16_t csd_version, dependent_load_flags;
    uint64_t edit_list, security_cookie, se_handler_table, se_handler_count,
        guard_cf_check_function_pointer, guard_cf_dispatch_function_pointer, guard_cf_function_table,
        guard_cf_function_count;
    /*
     * GuardFlags (32 bits) and CodeIntegrity's Flags and Catalog (16 bits
     * each, 0 here) as one word: lld-link's __guard_flags is an absolute
     * symbol, which C can only give a 64-bit field.
     */
    uint64_t guard_flags;
    uint32_t code_integrity_catalog_offset, code_integrity_reserved;
};
_Static_assert(sizeof(struct velkor_load_config) == 0xA0, "the layout of Windows 8.1's load configuration");

/* Defined by the linker under /guard:cf. */
extern const char __guard_fids_table[], __guard_fids_count[], __guard_flags[];

static void velkor_guard_check_icall(uintptr_t target)
{
    (void)target;
}
/* Jumps to the target, in rax, with the caller's arguments as they are. */
void velkor_guard_dispatch_icall(void);
__asm__(".text\n"
        ".p2align 4\n"
        "velkor_guard_dispatch_icall:\n"
        "\tjmp *%rax\n");

/* The slots Windows writes when it loads the DLL into a guarded process. */
#pragma section(".00cfg", read)
__declspec(allocate(".00cfg")) void (*volatile const __guard_check_icall_fptr)(uintptr_t) =
    velkor_guard_check_icall;
__declspec(allocate(".00cfg")) void (*volatile const __guard_dispatch_icall_fptr)(void) =
    velkor_guard_dispatch_icall;

const struct velkor_load_config _load_config_used = {
    .size = sizeof(struct velkor_load_config),
    .guard_cf_check_function_pointer = (uint64_t)&__guard_check_icall_fptr,
    .guard_cf_dispatch_function_pointer = (uint64_t)&__guard_dispatch_icall_fptr,
    .guard_cf_function_table = (uint64_t)__guard_fids_table,
    .guard_cf_function_count = (uint64_t)__guard_fids_count,
    .guard_flags = (uint64_t)__guard_flags,
};
