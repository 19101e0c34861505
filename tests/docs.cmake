# SPDX-License-Identifier: MIT
# The pages' text against its sources. Text only, so they run in every
# build, cross builds too; tests/CMakeLists.txt includes this file.
add_test(NAME docs_version COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/version_test.sh ${PROJECT_SOURCE_DIR})
add_test(NAME docs_figures COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/figures_test.py ${PROJECT_SOURCE_DIR})
