# SPDX-License-Identifier: MIT
# Writes the source archive ARCHIVE (velkor-<version>.tar.gz), its members
# under PREFIX/: from a checkout, the commit's tracked files as git archive
# gives them; from an unpacked source archive, its files, build/ left out.
# Both through the same tar, members in byte order, dated by the commit,
# owned by root, modes 0644 and 0755: the archive made from the archive
# is the same bytes.
# usage: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DPREFIX=... -DARCHIVE=... -DGIT=... -DTAR=... -DGZIP=...
#              -P source_archive.cmake
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/source.cmake)
velkor_source(${SOURCE_DIR} "${GIT}" kind time)
set(stage ${BINARY_DIR}/source-archive)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${PREFIX})
if(kind STREQUAL "checkout")
  # Line endings as committed, whatever the user's git configuration says.
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} -c core.autocrlf=false archive --format=tar HEAD
                  COMMAND ${TAR} -x -C ${stage}/${PREFIX} COMMAND_ERROR_IS_FATAL ANY)
else()
  # The build folders are no part of it, nor a packager's own git data.
  set(excluded --exclude=./.git --exclude=./build)
  file(REAL_PATH ${SOURCE_DIR} source_real)
  file(REAL_PATH ${BINARY_DIR} binary_real)
  file(RELATIVE_PATH binary_in_source ${source_real} ${binary_real})
  if(NOT binary_in_source MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE "${binary_in_source}")
    list(APPEND excluded --exclude=./${binary_in_source})
  endif()
  execute_process(COMMAND ${TAR} -c -C ${SOURCE_DIR} ${excluded} .
                  COMMAND ${TAR} -x -C ${stage}/${PREFIX} COMMAND_ERROR_IS_FATAL ANY)
endif()

# Every member named in one list, folders with their trailing slash, so
# that the order is the bytes' order of the names, as git's is.
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${stage} ${stage}/*)
set(members "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${stage}/${entry} AND NOT IS_SYMLINK ${stage}/${entry})
    string(APPEND entry /)
  endif()
  list(APPEND members ${entry})
endforeach()
list(SORT members)
list(JOIN members "\n" listing)
file(WRITE ${stage}.list "${listing}\n")

string(REGEX REPLACE "\\.gz$" "" tarball ${ARCHIVE})
execute_process(COMMAND ${TAR} --create --file=${tarball} --directory=${stage} --format=gnu
                        --owner=0 --group=0 --numeric-owner --mtime=@${time} --mode=u=rwX,go=rX
                        --hard-dereference --no-recursion --verbatim-files-from --files-from=${stage}.list
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GZIP} -9nf ${tarball} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${stage} ${stage}.list)
