# SPDX-License-Identifier: MIT
# How this build is instrumented, however that was asked for (VELKOR_SANITIZE,
# VELKOR_COVERAGE or a user's own flags): a probe compiled as the build
# compiles, its object read with nm. Sets velkor_sanitizers (as for
# -fsanitize=, comma-separated), velkor_asan, velkor_ubsan_nonnull and
# velkor_profiled in the caller's scope.
function(velkor_probe_instrumentation)
  set(sanitizers "")
  set(profiled FALSE)
  set(ubsan_nonnull FALSE)
  if(VELKOR_GNU_STYLE)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/instrumentation_probe)
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
    get_directory_property(options DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
    # Object code, not link-time IR, so that nm sees the references.
    try_compile(built ${dir} SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/instrumentation_probe.cpp
                COMPILE_DEFINITIONS ${options} -fno-lto
                OUTPUT_VARIABLE log COPY_FILE ${dir}/probe.a)
    if(NOT built)
      message(FATAL_ERROR "velkor: the instrumentation probe does not compile:\n${log}")
    endif()
    execute_process(COMMAND ${CMAKE_NM} ${dir}/probe.a RESULT_VARIABLE status
                    OUTPUT_VARIABLE symbols ERROR_VARIABLE error)
    if(NOT status EQUAL 0 OR NOT symbols MATCHES "velkor_probe")
      message(FATAL_ERROR "velkor: ${CMAKE_NM} cannot read the instrumentation probe: ${error}")
    endif()
    foreach(runtime address:__asan_ undefined:__ubsan_ thread:__tsan_ memory:__msan_)
      string(REPLACE ":" ";" runtime ${runtime})
      list(GET runtime 0 name)
      list(GET runtime 1 prefix)
      if(symbols MATCHES " ${prefix}")
        list(APPEND sanitizers ${name})
      endif()
    endforeach()
    if(symbols MATCHES " __ubsan_handle_nonnull_arg")
      set(ubsan_nonnull TRUE)
    endif()
    if(symbols MATCHES " (__profc_|__llvm_gcov|__gcov_)")
      set(profiled TRUE)
    endif()
  endif()
  list(JOIN sanitizers "," sanitizers)
  set(velkor_sanitizers "${sanitizers}" PARENT_SCOPE)
  if(sanitizers MATCHES "address")
    set(velkor_asan TRUE PARENT_SCOPE)
  else()
    set(velkor_asan FALSE PARENT_SCOPE)
  endif()
  set(velkor_ubsan_nonnull ${ubsan_nonnull} PARENT_SCOPE)
  set(velkor_profiled ${profiled} PARENT_SCOPE)
endfunction()
