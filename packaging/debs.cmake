# SPDX-License-Identifier: MIT
# Builds the Debian packages of debian/ with dpkg-buildpackage, as a source
# and binary upload whose .orig.tar.gz is the source archive ARCHIVE,
# unpacked in UPLOAD_DIR: dpkg-buildpackage writes to the folder above the
# tree it builds, so it never builds in the source tree. The suite runs
# under dh_auto_test unless DEB_BUILD_OPTIONS has nocheck. Then the .debs
# are copied to BINARY_DIR, and SHA256SUMS there lists them and ARCHIVE.
# usage: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DUPLOAD_DIR=... -DARCHIVE=... -DNAME=... -DVERSION=...
#              -DGIT=... -DTAR=... -DDPKG_BUILDPACKAGE=... -P debs.cmake
cmake_minimum_required(VERSION 3.21)
# The packages are dated by the commit: without SOURCE_DATE_EPOCH,
# dpkg-buildpackage would take debian/changelog's date.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  include(${CMAKE_CURRENT_LIST_DIR}/source.cmake)
  velkor_source(${SOURCE_DIR} "${GIT}" kind epoch)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "velkor: SOURCE_DATE_EPOCH is \"${epoch}\", not a number of seconds")
endif()

# A failed build leaves none of an earlier one's packages.
file(GLOB stale ${BINARY_DIR}/*.deb)
file(REMOVE_RECURSE ${UPLOAD_DIR} ${stale} ${BINARY_DIR}/SHA256SUMS)
file(MAKE_DIRECTORY ${UPLOAD_DIR})
file(COPY_FILE ${ARCHIVE} ${UPLOAD_DIR}/${NAME}_${VERSION}.orig.tar.gz)
execute_process(COMMAND ${TAR} -xzf ${ARCHIVE} -C ${UPLOAD_DIR} COMMAND_ERROR_IS_FATAL ANY)
set(tree ${UPLOAD_DIR}/${NAME}-${VERSION})
if(NOT IS_DIRECTORY ${tree}/debian)
  message(FATAL_ERROR "velkor: ${ARCHIVE} does not unpack to ${NAME}-${VERSION}/ with debian/ in it")
endif()
# debhelper dates only what is newer than SOURCE_DATE_EPOCH by it; the
# archive's files, dated by the commit, would keep their time where it is
# set to another.
execute_process(COMMAND find ${tree} -exec touch --no-dereference --date=@${epoch} {} +
                COMMAND_ERROR_IS_FATAL ANY)

# As many jobs as there are processors, unless DEB_BUILD_OPTIONS says.
set(jobs --jobs=auto)
if("$ENV{DEB_BUILD_OPTIONS}" MATCHES "(^|[ ,])parallel=")
  set(jobs "")
endif()
set(log ${UPLOAD_DIR}/build.log)
execute_process(COMMAND ${DPKG_BUILDPACKAGE} -us -uc ${jobs} WORKING_DIRECTORY ${tree}
                OUTPUT_FILE ${log} ERROR_FILE ${log} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  execute_process(COMMAND tail -n 60 ${log})
  message(FATAL_ERROR "velkor: dpkg-buildpackage failed in ${tree}; the whole log is ${log}")
endif()
# The checks the suite skipped in this build, with their reasons.
file(READ ${log} text)
if(text MATCHES "\n(Skipped checks \\([0-9]+\\)[^\n]*(\n  [^\n]*)*)")
  message("${CMAKE_MATCH_1}")
endif()

file(GLOB debs ${UPLOAD_DIR}/*.deb)
if(NOT debs)
  message(FATAL_ERROR "velkor: dpkg-buildpackage wrote no .deb to ${UPLOAD_DIR}; see ${log}")
endif()
file(COPY ${debs} DESTINATION ${BINARY_DIR})

set(sums "")
foreach(file IN LISTS debs ARCHIVE)
  file(SHA256 ${file} sum)
  get_filename_component(name ${file} NAME)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${BINARY_DIR}/SHA256SUMS "${sums}")
message("${NAME} ${VERSION}: the packages, the source archive and SHA256SUMS are in ${BINARY_DIR}; "
        "the upload in ${UPLOAD_DIR}")
