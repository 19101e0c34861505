# SPDX-License-Identifier: MIT
# velkor_add_library(TARGET SHARED|STATIC [FORMS]) configures one build of
# the library: the shipped shared library and archive from
# lib/velkor_strlset.cpp, or with FORMS the tests' archive of every form
# under its own name (lib/form_table.cpp). Every one is compiled with
# the options of velkor_options, defined once here for every directory.
include(CheckCXXCompilerFlag)

# Control-flow protection where the CPU has it: IBT and shadow stacks on
# x86, BTI and return-address signing on aarch64. A process keeps them
# only if every object it loads is marked (ELF's property notes). Each
# pair is a processor's name (a regular expression, for CMake and the
# checks alike) and its flag.
set(velkor_control_flow_flags
  "^(x86_64|AMD64|i[3-6]86|x86)$" -fcf-protection=full
  "^(aarch64|arm64)$" -mbranch-protection=standard)
set(velkor_control_flow_flag "")
if(VELKOR_GNU_STYLE AND NOT WIN32 AND NOT APPLE AND NOT CMAKE_SYSTEM_NAME STREQUAL "Generic")
  set(pairs ${velkor_control_flow_flags})
  while(pairs)
    list(POP_FRONT pairs processor flag)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "${processor}")
      check_cxx_compiler_flag(${flag} VELKOR_HAVE_CONTROL_FLOW_PROTECTION)
      if(VELKOR_HAVE_CONTROL_FLOW_PROTECTION)
        set(velkor_control_flow_flag ${flag})
      endif()
    endif()
  endwhile()
  # A subproject leaves the parent's cache as it found it.
  if(NOT PROJECT_IS_TOP_LEVEL)
    unset(VELKOR_HAVE_CONTROL_FLOW_PROTECTION CACHE)
  endif()
endif()

# What every build of the library is compiled with, besides C++20, its
# visibility and position independence. A target, so that every directory
# sees the one list: the tests' builds of the forms and the trace's clang
# objects read it from here.
add_library(velkor_options INTERFACE)
set(velkor_gnu_options -Wall -Wextra -Wpedantic -fno-exceptions -fno-rtti)
# The same in cl.exe's spelling, with no C runtime named in the objects
# (/Zl), and Control Flow Guard's tables in them (/guard:cf); the C++ ones
# apart, as cmake/load_config.c is C.
set(velkor_msvc_options /W4 /Zl /guard:cf)
set(velkor_msvc_cxx_options /EHs-c- /GR-)
if(VELKOR_GNU_STYLE)
  target_compile_options(velkor_options INTERFACE ${velkor_gnu_options} ${velkor_control_flow_flag})
elseif(VELKOR_MSVC_STYLE)
  target_compile_options(velkor_options INTERFACE
    ${velkor_msvc_options} $<$<COMPILE_LANGUAGE:CXX>:${velkor_msvc_cxx_options}>)
endif()
# The options for tests/check_objects.sh, which compiles the sources itself
# for other CPUs and in cl.exe's spelling: library_options.txt in the
# build's top folder, a line "KEY OPTION..." each. gnu: every object, with
# the C++ standard and visibility that CMake adds here (the standard
# without GNU's extensions, CXX_EXTENSIONS below); pic: but on bare metal;
# msvc: every object in cl.exe's spelling, the standard as CMake gives
# cl.exe; control-flow PROCESSOR FLAG: the flag for a processor whose name
# matches PROCESSOR.
if(VELKOR_GNU_STYLE)
  string(JOIN " " velkor_options_text
    "# The library's compile options, from cmake/library.cmake: KEY OPTION...\n"
    gnu ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} ${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY}hidden
    ${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY_INLINES_HIDDEN} ${velkor_gnu_options} "\n"
    pic ${CMAKE_CXX_COMPILE_OPTIONS_PIC} "\n"
    msvc /std:c++20 ${velkor_msvc_options} ${velkor_msvc_cxx_options} "\n")
  set(pairs ${velkor_control_flow_flags})
  while(pairs)
    list(POP_FRONT pairs processor flag)
    string(APPEND velkor_options_text "control-flow ${processor} ${flag}\n")
  endwhile()
  string(REPLACE "\n " "\n" velkor_options_text "${velkor_options_text}")
  string(REPLACE " \n" "\n" velkor_options_text "${velkor_options_text}")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/library_options.txt CONTENT "${velkor_options_text}")
endif()
# What the flags of each build type and the options of the target compiled
# (a parent's directory options, target_compile_options, what it links)
# ask that the compiler does not say, for lib/compiler.h to pick the form
# by.
include(${CMAKE_CURRENT_LIST_DIR}/flag_facts.cmake)
# cl.exe's flags are read in its own way; GNU's -Og counts among the
# target's options too.
if(VELKOR_MSVC_STYLE)
  set(velkor_flag_style MSVC)
else()
  set(velkor_flag_style OPTIONS "$<TARGET_PROPERTY:COMPILE_OPTIONS>")
endif()
if(CMAKE_CONFIGURATION_TYPES OR CMAKE_BUILD_TYPE)
  foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES CMAKE_BUILD_TYPE)
    string(TOUPPER "${config}" upper)
    velkor_flag_facts(facts "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}" ${velkor_flag_style})
    list(TRANSFORM facts REPLACE ".+" "$<$<CONFIG:${config}>:\\0>")
    target_compile_definitions(velkor_options INTERFACE ${facts})
  endforeach()
else()
  velkor_flag_facts(facts "${CMAKE_CXX_FLAGS}" ${velkor_flag_style})
  target_compile_definitions(velkor_options INTERFACE ${facts})
endif()

# velkor_msvc_library(TARGET SHARED|STATIC): with VELKOR_MSVC_TOOLCHAIN,
# the library is built by that MSVC-style toolchain (toolchains/clang-cl.cmake)
# in a build of its own, library/ under this one: this same source,
# configured with that toolchain file for the shared library and archive
# alone, and built at every build of this one. TARGET imports what it
# makes, by MSVC's names: velkor.dll (beside this build's programs, where
# they are gathered), its import library velkor.lib, the archive
# velkor_static.lib; VELKOR_OBJECT names the object the checks read.
function(velkor_msvc_library target type)
  set(dir ${PROJECT_BINARY_DIR}/library)
  set(runtime ${dir}/lib)
  if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(runtime ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endif()
  set(objects ${dir}/lib/CMakeFiles/velkor.dir/velkor_strlset.cpp.obj
              ${dir}/lib/CMakeFiles/velkor_static.dir/velkor_strlset.cpp.obj)
  set(files ${runtime}/velkor.dll ${dir}/lib/velkor.lib ${dir}/lib/velkor_static.lib)
  if(NOT TARGET velkor_msvc_build)
    include(ExternalProject)
    ExternalProject_Add(velkor_msvc_build
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${dir}
      CMAKE_ARGS --toolchain ${VELKOR_MSVC_TOOLCHAIN} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
                 -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${runtime} -DBUILD_SHARED_LIBS=ON
                 -DVELKOR_BUILD_EXAMPLES=OFF -DVELKOR_BUILD_TESTS=OFF -DVELKOR_INSTALL=OFF
                 -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${files} ${objects}
      INSTALL_COMMAND "")
  endif()
  if(type STREQUAL "SHARED")
    add_library(${target} SHARED IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION ${runtime}/velkor.dll IMPORTED_IMPLIB ${dir}/lib/velkor.lib)
    list(GET objects 0 object)
  else()
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
      IMPORTED_LOCATION ${dir}/lib/velkor_static.lib INTERFACE_COMPILE_DEFINITIONS VELKOR_STATIC)
    list(GET objects 1 object)
  endif()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/include VELKOR_OBJECT ${object})
  add_dependencies(${target} velkor_msvc_build)
endfunction()

function(velkor_add_library target type)
  cmake_parse_arguments(PARSE_ARGV 2 arg "FORMS" "" "")
  if(VELKOR_MSVC_TOOLCHAIN AND NOT arg_FORMS)
    velkor_msvc_library(${target} ${type})
    return()
  endif()
  if(arg_FORMS)
    add_library(${target} ${type} ${PROJECT_SOURCE_DIR}/lib/form_table.cpp)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/lib)
  else()
    add_library(${target} ${type} ${PROJECT_SOURCE_DIR}/lib/velkor_strlset.cpp)
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  endif()
  target_compile_features(${target} PRIVATE cxx_std_20)
  # Standard C++20, as tests/check_objects.sh compiles it (library_options.txt).
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:velkor_options>)
  # Only what the header marks for export is visible, and the library needs
  # no C++ runtime. Position-independent everywhere but bare metal, which
  # has no loader; an archive too, so that it can go into a shared object.
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Generic")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  # No C runtime is linked: none is chosen (no /MD, /MT). No time stamp
  # in the objects (/Brepro), so that two builds give the same archive.
  if(VELKOR_MSVC_STYLE)
    set_target_properties(${target} PROPERTIES MSVC_RUNTIME_LIBRARY "")
    target_compile_options(${target} PRIVATE /Brepro)
  endif()

  if(arg_FORMS)
    return()
  elseif(type STREQUAL "STATIC")
    # The header then marks nothing for export, here and in every user.
    target_compile_definitions(${target} PUBLIC VELKOR_STATIC)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    DEFINE_SYMBOL VELKOR_BUILDING)
  # ELF through a GNU-style linker: the version script gives velkor_strlset
  # the version VELKOR_1.0 and keeps everything else local; full RELRO and
  # a stack that is not executable, stated rather than left to the
  # toolchain's defaults.
  if(VELKOR_GNU_STYLE AND NOT WIN32 AND NOT APPLE)
    set(map ${PROJECT_SOURCE_DIR}/lib/velkor.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    target_link_options(${target} PRIVATE -Wl,--version-script=${map}
      -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack -Wl,--as-needed)
  endif()
  # A DLL that imports nothing: no entry point and no C runtime; the
  # protections Windows offers a DLL, each stated (tests/pe_checks.sh
  # reads them back); the load configuration that Control Flow Guard's
  # table needs, which the C runtime would bring; no manifest. A .pdb in
  # every build type, named in the DLL without its folder, the unused code
  # dropped as without /DEBUG; a hash of the contents for time stamp.
  if(VELKOR_MSVC_STYLE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/load_config.c)
    target_link_options(${target} PRIVATE /NOENTRY /NODEFAULTLIB /GUARD:CF /CETCOMPAT
      /DYNAMICBASE /HIGHENTROPYVA /NXCOMPAT /MANIFEST:NO
      /DEBUG /PDBALTPATH:%_PDB% /OPT:REF /OPT:ICF /Brepro /PDBSOURCEPATH:.)
  endif()
endfunction()
