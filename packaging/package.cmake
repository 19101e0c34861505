# SPDX-License-Identifier: MIT
# The release artefacts, written to the build tree beside SHA256SUMS: the
# Debian packages libvelkor1 and libvelkor-dev (cpack, then rebuilt by
# debian/repack.cmake) and the source archive velkor-<version>.tar.gz
# (source_archive.cmake), from a git checkout or from the unpacked source
# archive. Every build of one commit gives the same bytes: every time in
# them is the commit's (in the packages, SOURCE_DATE_EPOCH when it is
# set), every owner root. See the package preset.
# Without these the artefacts cannot be written at all.
foreach(tool gzip:gzip tar:tar dpkg-architecture:dpkg-dev dpkg-deb:dpkg)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 program)
  list(GET tool 1 package)
  string(TOUPPER ${program} var)
  string(REPLACE "-" "_" var ${var})
  find_program(${var} ${program})
  if(NOT ${var})
    message(FATAL_ERROR "velkor: ${program} not found; install Debian's ${package} to build the packages")
  endif()
endforeach()
# They are made from a commit: its time dates them, its tracked files are
# the source archive. A checkout needs git; an unpacked archive does not.
find_program(GIT git)
include(${CMAKE_CURRENT_LIST_DIR}/source.cmake)
velkor_source(${PROJECT_SOURCE_DIR} "${GIT}" VELKOR_SOURCE_KIND velkor_commit_time)
execute_process(COMMAND ${DPKG_ARCHITECTURE} -qDEB_HOST_ARCH
                OUTPUT_VARIABLE VELKOR_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# What the packages are, said once for this build and for the Debian
# source package alike, is in debian/: the packages' names, sections,
# maintainer and descriptions (debian/control), the copyright file, the
# changelog, the symbols file and the lintian overrides. The shlibs file
# and the ldconfig trigger, which dh_makeshlibs writes for the source
# package, and the Multi-Arch rebuild (repack.cmake) are cpack's own.
set(VELKOR_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/debian)
set(VELKOR_DEB_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(VELKOR_DEB_BUILD ${PROJECT_BINARY_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELKOR_DEBIAN_DIR}/control)
file(READ ${VELKOR_DEBIAN_DIR}/control velkor_control)
# velkor_control_field(VAR STANZA FIELD): FIELD of the debian/control
# stanza that begins with STANZA ("Source: velkor", "Package: NAME"); a
# description as cpack takes it, its long lines without their leading
# space.
function(velkor_control_field var stanza field)
  string(REGEX MATCH "(^|\n)${stanza}\n([^\n]+\n)*" block "${velkor_control}\n")
  string(REGEX MATCH "\n${field}: ([^\n]*(\n [^\n]*)*)" match "${block}")
  if(NOT match)
    message(FATAL_ERROR "velkor: debian/control: no ${field} in the stanza ${stanza}")
  endif()
  string(REPLACE "\n " "\n" value "${CMAKE_MATCH_1}")
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

# Each package's documentation: the copyright file, its changelog and, for
# the -dev package, the man page, compressed as Debian wants them.
set(velkor_compressed "")
foreach(plain IN ITEMS ${VELKOR_DEBIAN_DIR}/changelog ${PROJECT_SOURCE_DIR}/man/velkor_strlset.3)
  get_filename_component(name ${plain} NAME)
  set(gz ${VELKOR_DEB_BUILD}/${name}.gz)
  add_custom_command(OUTPUT ${gz} COMMAND ${GZIP} -9nc ${plain} > ${gz} DEPENDS ${plain} VERBATIM)
  list(APPEND velkor_compressed ${gz})
endforeach()
add_custom_target(velkor_package_docs ALL DEPENDS ${velkor_compressed})

foreach(package libvelkor1:Runtime libvelkor-dev:Development)
  string(REPLACE ":" ";" package ${package})
  list(GET package 0 name)
  list(GET package 1 component)
  install(FILES ${VELKOR_DEBIAN_DIR}/copyright ${VELKOR_DEB_BUILD}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
endforeach()
install(FILES ${VELKOR_DEB_BUILD}/velkor_strlset.3.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)
# The example, where debian/libvelkor-dev.examples names it.
file(STRINGS ${VELKOR_DEBIAN_DIR}/libvelkor-dev.examples velkor_examples REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELKOR_DEBIAN_DIR}/libvelkor-dev.examples)
list(TRANSFORM velkor_examples PREPEND ${PROJECT_SOURCE_DIR}/)
file(GLOB velkor_examples ${velkor_examples})
if(NOT velkor_examples)
  message(FATAL_ERROR "velkor: debian/libvelkor-dev.examples names no file")
endif()
install(FILES ${velkor_examples} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libvelkor-dev/examples
        COMPONENT Development)
foreach(package libvelkor1:Runtime libvelkor-dev:Development)
  string(REPLACE ":" ";" package ${package})
  list(GET package 0 name)
  list(GET package 1 component)
  install(FILES ${VELKOR_DEBIAN_DIR}/${name}.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${name}
          COMPONENT ${component})
endforeach()

configure_file(${VELKOR_DEBIAN_DIR}/libvelkor1.symbols ${VELKOR_DEB_BUILD}/symbols COPYONLY)
configure_file(${VELKOR_DEB_DIR}/shlibs.in ${VELKOR_DEB_BUILD}/shlibs @ONLY)
configure_file(${VELKOR_DEB_DIR}/triggers ${VELKOR_DEB_BUILD}/triggers COPYONLY)

set(CPACK_PACKAGE_NAME velkor)
set(CPACK_PACKAGE_VENDOR "The velkor authors")
velkor_control_field(CPACK_PACKAGE_CONTACT "Source: velkor" Maintainer)
# cpack puts a summary that is not its default before each package's
# description; each package here brings its own synopsis line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VELKOR_DEB_ARCH})
velkor_control_field(CPACK_DEBIAN_PACKAGE_PRIORITY "Source: velkor" Priority)
set(CPACK_POST_BUILD_SCRIPTS ${VELKOR_DEB_DIR}/repack.cmake)
set(CPACK_VELKOR_DPKG_DEB ${DPKG_DEB})
set(CPACK_VELKOR_GIT ${GIT})
set(CPACK_VELKOR_SOURCE_MODULE ${CMAKE_CURRENT_LIST_DIR}/source.cmake)
set(CPACK_VELKOR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VELKOR_SOURCE_ARCHIVE ${PROJECT_BINARY_DIR}/velkor-${PROJECT_VERSION}.tar.gz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvelkor1)
velkor_control_field(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION "Source: velkor" Section)
velkor_control_field(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Package: libvelkor1" Description)
# Our own shlibs and an ldconfig trigger, where cpack's generated shlibs
# would bring maintainer scripts that call ldconfig.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${VELKOR_DEB_BUILD}/shlibs ${VELKOR_DEB_BUILD}/symbols ${VELKOR_DEB_BUILD}/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvelkor-dev)
velkor_control_field(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION "Package: libvelkor-dev" Section)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvelkor1 (= ${PROJECT_VERSION})")
velkor_control_field(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Package: libvelkor-dev" Description)

include(CPack)
# cpack's own source package would pack the work tree, untracked files
# and build folders included; without its configuration there is no
# package_source target.
file(REMOVE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)

# The source archive, written again by every build: HEAD may have moved.
add_custom_target(velkor_source_archive ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${PROJECT_BINARY_DIR}
          -DPREFIX=velkor-${PROJECT_VERSION} -DARCHIVE=${CPACK_VELKOR_SOURCE_ARCHIVE}
          -DGIT=${GIT} -DTAR=${TAR} -DGZIP=${GZIP} -P ${CMAKE_CURRENT_LIST_DIR}/source_archive.cmake
  BYPRODUCTS ${CPACK_VELKOR_SOURCE_ARCHIVE}
  VERBATIM)
