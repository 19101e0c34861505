# SPDX-License-Identifier: MIT
# What a built object of the library is, read with its own binutils: the
# one reading of calls, sizes, stack, marks and forms that
# tests/check_objects.sh checks against tests/object_targets.txt, and
# that tools/insn_count.sh and tools/mutants.sh use.
# Sourced by bash scripts that set -euo pipefail; it defines functions
# and the table's path only.
#   binutils NM OBJDUMP [READELF]   the tools the functions below use
#   read_forms FORMS_TXT            the build's forms: forms, form_kind,
#                                   plain_form
#   read_options OPTIONS_TXT        the library's options: gnu_options,
#                                   pic_options, msvc_options;
#                                   control_flow_flag TRIPLE
#   budget_row KIND [LEVEL]         a budget line of the table, fields
#                                   tab-separated
#   code_budget LEVEL, stack_budget, level_ships LEVEL FAST,
#   level_blocks LEVEL
#   target_rows [USE]               the table's targets, checked, fields
#                                   tab-separated; those of USE
#   calls_out [--linked] [--pc-thunk] FILE SYMBOL...
#   symbol_of FILE NAME, code_size FILE NAME, stack_of SU_FILE NAME
#   format_of FILE, marks_for FORMAT, marks_of FILE, code_of FILE NAME
object_table=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/object_targets.txt

binutils() {
    nm=$1 objdump=$2 readelf=${3:-}
}

# read_forms FILE: the build's list of the forms (forms.txt, which
# lib/CMakeLists.txt writes from lib/form_list.h: a comment line, then
# "NAME KIND" for each form in the table's order): forms, their names in
# that order; form_kind[NAME], plain or block; plain_form, the first of
# kind plain, the one velkor_strlset is where a level ships the plain kind.
read_forms() {
    local file=$1 line=0 name kind rest
    forms=() plain_form=
    declare -gA form_kind=()
    [ -s "$file" ] || { echo "$file: no list of forms; configure the build: lib/CMakeLists.txt writes it from lib/form_list.h" >&2; return 1; }
    while read -r name kind rest; do
        line=$((line + 1))
        if [ $line = 1 ]; then
            [[ $name == '#'* ]] || { echo "$file:1: not the comment line lib/CMakeLists.txt writes first" >&2; return 1; }
            continue
        fi
        [[ $name =~ ^[a-z0-9_]+$ && $kind =~ ^(plain|block)$ && -z $rest ]] ||
            { echo "$file:$line: not a line 'NAME plain|block': '$name $kind $rest'" >&2; return 1; }
        forms+=("$name")
        form_kind[$name]=$kind
        [ -n "$plain_form" ] || [ "$kind" != plain ] || plain_form=$name
    done <"$file"
    [ -n "$plain_form" ] ||
        { echo "$file: no form of kind plain; lib/form_list.h needs a row VELKOR_FORM_ROW(name, NAME, plain, 1, \"\")" >&2; return 1; }
}

# read_options FILE: the library's compile options (library_options.txt,
# which cmake/library.cmake writes): gnu_options, every object's in GNU's
# spelling; pic_options, those of position independence; msvc_options,
# every object's in cl.exe's; control_flow, "PROCESSOR FLAG" pairs.
read_options() {
    local file=$1 key rest
    gnu_options=() pic_options=() msvc_options=() control_flow=()
    [ -s "$file" ] || { echo "$file: no library options; configure the build: cmake/library.cmake writes them" >&2; return 1; }
    while read -r key rest; do
        case $key in
        '#'*) ;;
        gnu) read -r -a gnu_options <<<"$rest" ;;
        pic) read -r -a pic_options <<<"$rest" ;;
        msvc) read -r -a msvc_options <<<"$rest" ;;
        control-flow) [[ $rest =~ ^[^[:space:]]+\ [^[:space:]]+$ ]] && control_flow+=("$rest") ||
            { echo "$file: not a line 'control-flow PROCESSOR FLAG': $rest" >&2; return 1; } ;;
        *) echo "$file: not a line 'gnu|pic|msvc|control-flow OPTION...': $key $rest" >&2; return 1 ;;
        esac
    done <"$file"
    [ ${#gnu_options[@]} -gt 0 ] && [ ${#pic_options[@]} -gt 0 ] && [ ${#msvc_options[@]} -gt 0 ] ||
        { echo "$file: no 'gnu', 'pic' or 'msvc' line of options; cmake/library.cmake writes them" >&2; return 1; }
}
# control_flow_flag TRIPLE: the flag that marks code for the triple's
# processor, as the library's build gives it; nothing where there is none.
control_flow_flag() {
    local pair processor=${1%%-*}
    for pair in "${control_flow[@]}"; do
        if [[ $processor =~ ${pair% *} ]]; then
            echo "${pair#* }"
            return
        fi
    done
}

# budget_row KIND [LEVEL]: the table's line of the stack budget, or of
# LEVEL's form and code budget, "LEVEL STYLE SHIPS BLOCKS BYTES".
budget_row() {
    local row
    row=$(awk -v kind="$1" -v level="${2:--}" '$1 == kind && $2 == level { print $2 "\t" $3 "\t" $4 "\t" $5 "\t" $6; n++ }
                                                 END { exit n != 1 }' "$object_table") ||
        { echo "$object_table: no single '$1 ${2:--}' line" >&2; return 1; }
    [[ $row =~ ^[^[:space:]]+$'\t'(-|gnu|msvc)$'\t'(-|plain|fast)$'\t'(-|built|refused)$'\t'[0-9]+$ ]] ||
        { echo "$object_table: bad '$1' line: $row" >&2; return 1; }
    echo "$row"
}
code_budget() { local row; row=$(budget_row level "$1") && echo "${row##*$'\t'}"; }
stack_budget() { local row; row=$(budget_row stack) && echo "${row##*$'\t'}"; }
# level_ships LEVEL FAST: the form velkor_strlset is at LEVEL on a target
# whose fastest is FAST: the build's first plain form (read_forms) where
# the level ships the plain kind.
level_ships() {
    local row ships
    row=$(budget_row level "$1") || return 1
    ships=$(cut -f3 <<<"$row")
    [ "$ships" = plain ] && echo "$plain_form" || echo "$2"
}
# level_blocks LEVEL: built or refused, for the forms of kind block.
level_blocks() { local row; row=$(budget_row level "$1") && cut -f4 <<<"$row"; }
# levels STYLE: the levels of the table in STYLE, one a line.
levels() {
    awk -v style="$1" '$1 == "level" && $3 == style { print $2 }' "$object_table"
}

# target_rows [USE]: "NAME USES TRIPLE COMPILER FAST FLAGS" (flags space
# separated, empty for none), tab-separated, each row checked.
target_rows() {
    local use=${1:-} name uses triple compiler fast flags rest line=0 found=0
    while read -r name uses triple compiler fast flags rest; do
        line=$((line + 1))
        [[ -z $name || $name == '#'* || $name == stack || $name == level ]] && continue
        local where="$object_table:$line"
        [[ -z $rest && $name =~ ^[a-z0-9_-]+$ && $uses =~ ^[a-z0-9,]+$ && $triple =~ ^[a-z0-9_]+(-[a-z0-9_]+)*$ &&
            $compiler =~ ^(gcc|clang|clang-cl)$ && $fast =~ ^[a-z0-9_]+$ && -n $flags ]] ||
            { echo "$where: not a row 'NAME USES TRIPLE gcc|clang|clang-cl FORM FLAGS'" >&2; return 1; }
        # Where the build's forms are read, FAST is one of them.
        [[ -z ${forms+set} || " ${forms[*]} " == *" $fast "* ]] ||
            { echo "$where: $fast is not one of the build's forms: ${forms[*]}" >&2; return 1; }
        [ -z "$use" ] || [[ ,$uses, == *,$use,* ]] || continue
        [ "$flags" != - ] || flags=
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$uses" "$triple" "$compiler" "$fast" "${flags//,/ }"
        found=1
    done <"$object_table"
    [ $found = 1 ] || { echo "$object_table: no target${use:+ used by $use}" >&2; return 1; }
}
# row_tools COMPILER TRIPLE: the compiler's command and its binutils,
# "COMMAND...|NM|OBJDUMP|READELF": the triple's GNU binutils, or LLVM's
# for clang-cl and where the triple has none (MSP430, bare RISC-V 32,
# WebAssembly). LLVM 14's objdump decodes few AVR instructions: AVR's
# are binutils-avr's, avr-nm and the rest.
row_tools() {
    local llvm='llvm-nm-14|llvm-objdump-14|llvm-readelf-14'
    case $1 in
    gcc) echo "$2-g++|$2-nm|$2-objdump|$2-readelf" ;;
    clang) if [ "$2" = avr ] || command -v "$2-nm" >/dev/null; then
            echo "clang++ --target=$2|$2-nm|$2-objdump|$2-readelf"
        else
            echo "clang++ --target=$2|$llvm"
        fi ;;
    clang-cl) echo "clang-cl-14 --target=$2|$llvm" ;;
    esac
}

# format_of FILE: objdump's name of FILE's format (from its section
# headers: LLVM 14's objdump -f reads no wasm object).
format_of() {
    local header
    header=$("$objdump" -h "$1" 2>&1) || { echo "$objdump cannot read $1: $header" >&2; return 1; }
    header=$(sed -n 's/.*file format \(.*\)/\1/p' <<<"$header" | sed -n 1p)
    [ -n "$header" ] || { echo "$objdump names no format for $1" >&2; return 1; }
    echo "$header"
}

# marks_for FORMAT: the control-flow marks an object of FORMAT carries,
# as readelf -n prints them (a process keeps its shadow stack and
# indirect-branch tracking, or branch target identification, only if
# every object it loads is marked); nothing where there are none.
marks_for() {
    case $1 in
    elf64-x86-64) echo 'x86 feature: IBT, SHSTK' ;;
    elf64-littleaarch64) echo 'AArch64 feature: BTI, PAC' ;;
    esac
}
# marks_of FILE: FILE's feature notes, one a line.
marks_of() {
    local notes
    notes=$("$readelf" -n "$1" 2>/dev/null || true)
    grep -E 'x86 feature|AArch64 feature' <<<"$notes" | sed 's/^[[:space:]]*//' || true
}

# symbol_of FILE NAME: the address and size of a function's code, in hex,
# from nm -S. PowerPC64's ELFv1 gives NAME to the function's descriptor,
# with the size of its code, and nm --synthetic names its code .NAME.
symbol_of() {
    local found
    found=$("$nm" -S --synthetic --defined-only "$1" | awk -v name="$2" '
        $NF == name && NF == 4 { address = $1; size = $2 }
        $NF == "." name && NF == 3 { code = $1 }
        END { if (code != "") address = code; if (address != "") print address, size }')
    if ! [[ $found =~ ^[0-9a-fA-F]+\ [0-9a-fA-F]+$ ]]; then
        echo "$1: nm gives no address and size for $2: '$found'" >&2
        return 1
    fi
    echo "$found"
}

# code_size FILE NAME: NAME's bytes of code. COFF records no symbol sizes,
# and wasm's are 0: there they are the bytes of NAME's instructions in
# the disassembly (wasm: its body but for the count and types of its
# locals).
code_size() {
    local found bytes
    if found=$(symbol_of "$1" "$2" 2>/dev/null) && [ $((16#${found#* })) -gt 0 ]; then
        echo $((16#${found#* }))
        return
    fi
    bytes=$("$objdump" -d "$1" | awk -v name="$2" '
        $0 ~ ("^[0-9a-f]+ <" name ">:$") { inside = 1; next }
        /^[0-9a-f]+ <.*>:$/ { inside = 0 }
        inside && /^ +[0-9a-f]+:/ { for (i = 2; i <= NF && $i ~ /^[0-9a-f][0-9a-f]$/; i++) bytes++ }
        END { print bytes + 0 }')
    [ "$bytes" -gt 0 ] || { echo "$1: no size and no code for $2" >&2; return 1; }
    echo "$bytes"
}

# stack_of SU_FILE NAME: NAME's bytes of stack from -fstack-usage's file;
# a dynamic or unknown frame is no figure.
stack_of() {
    local usage stack
    usage=$(grep -E "[: ]_?$2(\(|	)" "$1" 2>/dev/null || true)
    stack=$(awk -F'\t' 'NF == 3 && $3 ~ /^(static|bounded)$/ { print $2; exit }' <<<"$usage")
    [[ $stack =~ ^[0-9]+$ ]] || { echo "$1: no stack usage for $2: '$usage'" >&2; return 1; }
    echo "$stack"
}

# code_of FILE NAME: NAME's instructions, as objdump shows them.
code_of() {
    local code
    code=$("$objdump" -d --no-show-raw-insn "$1" | sed -n "/<$2>:/,/^\$/p")
    [ -n "$code" ] || { echo "$1: no code of $2" >&2; return 1; }
    printf '%s\n' "$code"
}

# calls_out [--linked] [--pc-thunk] FILE SYMBOL...: what the SYMBOLs of
# FILE (an object, an archive, or with --linked a shared library, DLL or
# program) call, one line each, nothing where they call nothing
# (compilers turn byte loops into memset calls, and copies into memcpy
# calls). A call into other code is:
#   - in an object, an undefined symbol (but for the linker's own tables:
#     i386 PIC, PowerPC64 ELFv2, MIPS o32 PIC; and wasm's __stack_pointer,
#     a global of the linker's that -O0's frames and debug info read), or
#     a nameless one that is not one of SPARC's register symbols
#     (STT_REGISTER, which name no code and nm lists as undefined and
#     nameless); on AVR, clang names avr-libc's start-up hooks
#     __do_copy_data and __do_clear_bss in every object, which no code
#     calls and no relocation names: those two alone are let through
#     there, so long as nothing in the code refers to them;
#   - in an object, a call instruction anywhere in its code (x86 call,
#     Arm bl/blx/blr, RISC-V and MIPS jal/jalr, m68k jsr/bsr, PowerPC bl,
#     s390x bras, SPARC call, PA-RISC b,l, Alpha jsr/bsr, AVR
#     call/rcall/icall/eicall, MSP430 call/calla, wasm call,
#     call_indirect and their return_ forms); in a linked
#     file, one within the SYMBOLs' code; with --pc-thunk, a call of the
#     GOT's thunk (__x86.get_pc_thunk) is let through (gcc's -O0 -fPIC on
#     i686 calls it in every function, as its manual says);
#   - within the SYMBOLs' code, a relocation of a PLT type, or to an
#     undefined symbol, or to another symbol of code in the file (a
#     function, or an untyped label; but for the SYMBOLs' aliases, symbols
#     at the same place; data such as clang-cl's named constants is no
#     code), or to a function
#     descriptor (PowerPC64 ELFv1's .opd), or to its own section outside
#     the function (Alpha's calls through a literal of .text; its GPDISP
#     relocations are displacements; AVR's branches, R_AVR_7_PCREL and
#     R_AVR_13_PCREL to .text, stay within the function);
#   - within the SYMBOLs' code, a branch objdump shows to another
#     function, one that the assembler or the linker resolved (x86, SPARC,
#     PA-RISC, m68k, clang's RISC-V, a <NAME@plt> of linked code).
# An instruction objdump cannot decode, where calls are looked for, could
# be a call: it is a failure too (LLVM 14's objdump decodes few AVR ones).
# A SYMBOL's own code is NAME (.NAME on PowerPC64 ELFv1), its local labels
# (.L*) and gcc's NAME.cold. References to sections and local labels (.NAME:
# constants, jump tables) and Arm's mapping symbols ($a, $t, $d, $x) stay
# within the file.
calls_out() {
    local linked=0 thunk=0
    while [[ ${1:-} == --* ]]; do
        case $1 in
        --linked) linked=1 ;;
        --pc-thunk) thunk=1 ;;
        *) echo "calls_out: unknown option $1"; return ;;
        esac
        shift
    done
    local file=$1 format undefined defined symbols dump registers=0
    shift
    dump=$("$objdump" -dr --no-show-raw-insn "$file" 2>&1) || { echo "$objdump cannot read $file: $dump"; return; }
    format=$(sed -n 's/.*file format \(.*\)/\1/p' <<<"$dump" | sed -n 1p)
    [ -n "$format" ] || { echo "$objdump names no format for $file"; return; }
    undefined=$("$nm" -u "$file" 2>&1) || { echo "$nm cannot read $file: $undefined"; return; }
    # The named symbols, "ADDRESS SECTION TYPE NAME" (COFF: nm's type for
    # the section and the type), by which another symbol at a SYMBOL's
    # place is an alias.
    if [[ $format == elf* ]]; then
        symbols=$("$readelf" -sW "$file" 2>&1) || { echo "$readelf cannot read $file: $symbols"; return; }
        grep -q 'Symbol table' <<<"$symbols" || { echo "$readelf lists no symbol table of $file"; return; }
        defined=$(awk '$1 ~ /^[0-9]+:$/ && NF >= 8 && $(NF - 1) != "UND" && $4 != "SECTION" && $4 != "FILE" { print $2, $(NF - 1), $4, $NF }' <<<"$symbols")
        registers=$(awk '$1 ~ /^[0-9]+:$/ && $4 == "REGISTER" && $7 == "UND"' <<<"$symbols" | wc -l)
    else
        defined=$("$nm" --defined-only "$file" 2>&1) || { echo "$nm cannot read $file: $defined"; return; }
        defined=$(awk 'NF == 3 { print $1, $2, $2, $3 }' <<<"$defined")
    fi
    local sized
    sized=$("$nm" -S --defined-only "$file" 2>/dev/null || true)
    # A call instruction of the format, and a form of it that links no
    # return address (PA-RISC's b,l into r0 is a plain branch).
    local calls nolink='^$'
    case $format in
    *x86-64* | *i386* | *386 | pe-* | pei-* | coff-x86-64) calls='call[lqw]?' ;;
    *aarch64* | *arm64*) calls='bl|blr' ;;
    *arm*) calls='bl|blx' ;;
    *riscv*) calls='jal|jalr' ;;
    *m68k*) calls='jsr|bsr[bswl]?' ;;
    *mips*) calls='jal|jalr|jalx|bal|bgezal|bltzal|jalrc|balc' ;;
    *powerpc* | *ppc*) calls='bl|bla|bctrl|blrl' ;;
    *s390*) calls='brasl|bras|basr|bas' ;;
    *sparc*) calls='call|jmpl' ;;
    *hppa* | *pa-risc*) calls='b,l|b,l,n|bl|ble|be,l|bve,l' nolink=',r0$' ;;
    *alpha*) calls='jsr|bsr' ;;
    *avr*) calls='call|rcall|icall|eicall' ;;
    *msp430*) calls='call|calla' ;;
    wasm*) calls='call|call_indirect|return_call|return_call_indirect' ;;
    *) calls='' ;;
    esac
    # The linker's own symbols, and the start-up hooks an object may name
    # and not use.
    local tables='_GLOBAL_OFFSET_TABLE_|\.TOC\.|_gp_disp' hooks='^$'
    [[ $format != wasm* ]] || tables="$tables|__stack_pointer"
    [[ $format != *avr* ]] || hooks='^(__do_copy_data|__do_clear_bss)$'
    awk -v names="$*" -v linked=$linked -v thunk=$thunk -v calls="$calls" -v nolink="$nolink" -v registers="$registers" \
        -v tables="^($tables)$" -v hooks="$hooks" '
        function number(hex,   n, i) {
            n = 0
            hex = tolower(hex)
            sub(/^0x/, "", hex)
            for (i = 1; i <= length(hex); i++) n = n * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1
            return n
        }
        function own(symbol,   base) {
            base = symbol
            sub(/^\./, "", base)
            sub(/\.cold(\.[0-9]+)?$/, "", base)
            return base in wanted
        }
        BEGIN { n = split(names, list, " "); for (i = 1; i <= n; i++) wanted[list[i]] = 1
                call_re = "^[[:space:]]+[0-9a-f]+:[[:space:]]+(" calls ")([[:space:]]|$)" }
        FNR == 1 { part++ }
        part == 1 && NF >= 2 && $NF !~ tables {
            undefined[$NF] = 1; if (!linked && $NF !~ hooks) print "refers to " $NF }
        part == 1 && NF == 1 { nameless++ }
        part == 2 && NF == 4 { place[$NF] = $1 " " $2; code[$NF] = $3 ~ /^(FUNC|IFUNC|NOTYPE|[TtWw])$/
                               function_of[$NF] = $3 ~ /^(FUNC|IFUNC|[TtWw])$/
                               if (own($NF)) own_place[$1 " " $2] = 1 }
        part == 3 && NF == 4 && ($NF in wanted) { size[$NF] = number($2) }
        part == 4 && FNR == 1 {
            if (!linked && nameless + 0 != registers + 0)
                print nameless + 0 " nameless undefined symbols, of which " registers + 0 " are register symbols"
            for (s in place) if (!own(s) && !(place[s] in own_place) && s !~ /^[.$]/) { if (code[s]) other[s] = 1; if (function_of[s]) other_function[s] = 1 }
        }
        part == 4 && /^Disassembly of section / { section = $4; sub(/:$/, "", section) }
        part == 4 && /^[0-9a-f]+ <[^>]+>:$/ {
            symbol = substr($2, 2, length($2) - 3)
            if (symbol !~ /^\.L/) { in_code = own(symbol); base = symbol; sub(/^\./, "", base) }
            if (symbol in wanted || substr(symbol, 2) in wanted) {
                found[base] = 1; start = number($1); end = start + size[base]
            }
            pending = ""
            next
        }
        # objdump -r puts each relocation on a line of its own led by tabs,
        # "OFFSET: TYPE VALUE"; instructions are led by spaces.
        part == 4 && /^\t+[0-9a-f]+: / {
            if (pending != "") {
                if (!(thunk && $NF ~ /^__x86\.get_pc_thunk\./)) print "calls: " $0 " (" pending ")"
                pending = ""
            }
            if (!in_code) next
            # VALUE is SYMBOL, SYMBOL+0xADDEND or, for wasm, SYMBOL+ADDEND.
            target = $3; addend = 0
            if (match(target, /[+-](0x[0-9a-f]+|[0-9]+)$/)) {
                addend = substr(target, RSTART + 1)
                addend = addend ~ /^0x/ ? number(addend) : addend + 0
                if (substr(target, RSTART, 1) == "-") addend = -addend
                target = substr(target, 1, RSTART - 1)
            }
            if (thunk && target ~ /^__x86\.get_pc_thunk\./) next
            if ($2 ~ /PLT/ || target in undefined || target in other || target == ".opd" ||
                (target == section && $2 !~ /GPDISP/ && (addend < start || addend >= end)))
                print "calls through " $2 " " $3
            next
        }
        part == 4 {
            if (pending != "") {
                if (!(thunk && pending ~ /__x86\.get_pc_thunk\./)) print "calls: " pending
                pending = ""
            }
            if (calls != "" && (in_code || !linked) && $0 ~ call_re && $0 !~ nolink) pending = $0
            if ((in_code || !linked) && /^[[:space:]]+[0-9a-f]+:.*(<unknown>|\(bad\))/ && !undecoded++)
                print "objdump cannot decode all its code, as: " $0
            if (in_code && match($0, /<[^>+]+/)) {
                target = substr($0, RSTART + 1, RLENGTH - 1)
                if (target in other_function || target ~ /@plt$/) print "branches to " target ": " $0
            }
        }
        END {
            if (pending != "" && !(thunk && pending ~ /__x86\.get_pc_thunk\./)) print "calls: " pending
            for (i = 1; i <= n; i++) if (!(list[i] in found)) print "no code of " list[i] " in the disassembly"
        }
    ' <(printf '%s\n' "$undefined") <(printf '%s\n' "$defined") <(printf '%s\n' "$sized") <(printf '%s\n' "$dump")
}
