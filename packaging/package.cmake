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

# Each package's documentation: the copyright file, its changelog and, for
# the -dev package, the man page, compressed as Debian wants them.
set(VELKOR_DEB_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(VELKOR_DEB_BUILD ${PROJECT_BINARY_DIR}/debian)
# The template's first line is its licence comment; a Debian changelog
# must begin with its entry.
file(READ ${VELKOR_DEB_DIR}/changelog.in velkor_changelog)
string(REGEX REPLACE "^#[^\n]*\n" "" velkor_changelog "${velkor_changelog}")
file(CONFIGURE OUTPUT ${VELKOR_DEB_BUILD}/changelog CONTENT "${velkor_changelog}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELKOR_DEB_DIR}/changelog.in)
set(velkor_compressed "")
foreach(plain IN ITEMS ${VELKOR_DEB_BUILD}/changelog ${PROJECT_SOURCE_DIR}/man/velkor_strlset.3)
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
  install(FILES ${VELKOR_DEB_DIR}/copyright ${VELKOR_DEB_BUILD}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name} COMPONENT ${component})
endforeach()
install(FILES ${VELKOR_DEB_BUILD}/velkor_strlset.3.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)
install(FILES ${VELKOR_DEB_DIR}/libvelkor1.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME libvelkor1
        COMPONENT Runtime)

configure_file(${VELKOR_DEB_DIR}/symbols.in ${VELKOR_DEB_BUILD}/symbols @ONLY)
configure_file(${VELKOR_DEB_DIR}/shlibs.in ${VELKOR_DEB_BUILD}/shlibs @ONLY)
configure_file(${VELKOR_DEB_DIR}/triggers ${VELKOR_DEB_BUILD}/triggers COPYONLY)

set(CPACK_PACKAGE_NAME velkor)
set(CPACK_PACKAGE_VENDOR "The velkor authors")
set(CPACK_PACKAGE_CONTACT "The velkor authors <velkor@example.org>")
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
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_POST_BUILD_SCRIPTS ${VELKOR_DEB_DIR}/repack.cmake)
set(CPACK_VELKOR_DPKG_DEB ${DPKG_DEB})
set(CPACK_VELKOR_GIT ${GIT})
set(CPACK_VELKOR_SOURCE_MODULE ${CMAKE_CURRENT_LIST_DIR}/source.cmake)
set(CPACK_VELKOR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VELKOR_SOURCE_ARCHIVE ${PROJECT_BINARY_DIR}/velkor-${PROJECT_VERSION}.tar.gz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvelkor1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(velkor_deb_about "velkor_strlset overwrites a NUL-terminated string in place with one fill
character, never stores more than the caller's buffer has room for,
always leaves the string terminated, and returns how many bytes it
stored, the terminator included.
.")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "bounded in-place string fill - shared library
${velkor_deb_about}
This package contains the shared library.")
# Our own shlibs and an ldconfig trigger, where cpack's generated shlibs
# would bring maintainer scripts that call ldconfig.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${VELKOR_DEB_BUILD}/shlibs ${VELKOR_DEB_BUILD}/symbols ${VELKOR_DEB_BUILD}/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvelkor-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvelkor1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "bounded in-place string fill - development files
${velkor_deb_about}
This package contains the header, the static library, the CMake
package, the pkg-config file and the manual page.")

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
