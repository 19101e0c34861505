# SPDX-License-Identifier: MIT
# Installs the header, the library, its CMake package, velkor.pc and the
# man page. The shared library proper is the Runtime component; everything
# a program needs only to be built against it is Development.
include(CMakePackageConfigHelpers)

# The shared library (velkor::velkor) and the archive
# (velkor::velkor_static) each have their own export file, so that a
# shared and a static build can install to one prefix; velkorConfig.cmake
# loads whichever are there.
set(VELKOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velkor)
# What lib/CMakeLists.txt built: a shared build where the target has no
# shared libraries made the archive alone.
get_target_property(velkor_type velkor TYPE)
if(velkor_type STREQUAL "SHARED_LIBRARY")
  install(TARGETS velkor EXPORT velkorSharedTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
                  NAMELINK_COMPONENT Development
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  install(EXPORT velkorSharedTargets NAMESPACE velkor:: DESTINATION ${VELKOR_CMAKE_DIR}
          FILE velkor-shared-targets.cmake COMPONENT Development)
  # The DLL's .pdb beside it, for a debugger; every build writes one
  # (cmake/library.cmake).
  if(VELKOR_MSVC_STYLE)
    install(FILES $<TARGET_PDB_FILE:velkor> DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Development)
  endif()
endif()
if(TARGET velkor_static)
  set(velkor_archive velkor_static)
elseif(velkor_type STREQUAL "STATIC_LIBRARY")
  set(velkor_archive velkor)
else()
  set(velkor_archive "")
endif()
if(velkor_archive)
  install(TARGETS ${velkor_archive} EXPORT velkorStaticTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
  install(EXPORT velkorStaticTargets NAMESPACE velkor:: DESTINATION ${VELKOR_CMAKE_DIR}
          FILE velkor-static-targets.cmake COMPONENT Development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/velkor.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/man/velkor_strlset.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/velkorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/velkorConfig.cmake
  INSTALL_DESTINATION ${VELKOR_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velkorConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velkorConfig.cmake
              ${PROJECT_BINARY_DIR}/velkorConfigVersion.cmake
        DESTINATION ${VELKOR_CMAKE_DIR} COMPONENT Development)

# The pkg-config file is written at install time so that it names the
# prefix actually installed to (cmake --install --prefix included). It is
# the same for shared and static builds: pkg-config --static adds
# VELKOR_STATIC (Cflags.private), which users of the archive compile with.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(VELKOR_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(VELKOR_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(VELKOR_PC_FILE ${PROJECT_BINARY_DIR}/velkor.pc)
install(CODE "
  set(VELKOR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(VELKOR_PC_LIBDIR [[${VELKOR_PC_LIBDIR}]])
  set(VELKOR_PC_INCLUDEDIR [[${VELKOR_PC_INCLUDEDIR}]])
  set(PROJECT_VERSION [[${PROJECT_VERSION}]])
  set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
  configure_file([[${PROJECT_SOURCE_DIR}/cmake/velkor.pc.in]] [[${VELKOR_PC_FILE}]] @ONLY)
" COMPONENT Development)
install(FILES ${VELKOR_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT Development)
