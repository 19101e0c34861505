# SPDX-License-Identifier: MIT
# The pages' text against its sources. Text only, so they run in every
# build, cross builds too.
velkor_check(docs_version COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/version_test.sh ${PROJECT_SOURCE_DIR})
velkor_check(docs_figures TOOLS PYTHON3 python3 python3
  COMMAND @PYTHON3@ ${CMAKE_CURRENT_SOURCE_DIR}/figures_test.py ${PROJECT_SOURCE_DIR})
# debian/copyright's licence text and holders are LICENSE's.
velkor_check(debian_copyright COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/copyright_test.sh ${PROJECT_SOURCE_DIR})
