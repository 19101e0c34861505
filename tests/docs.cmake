# SPDX-License-Identifier: MIT
# The pages' text against its sources. Text only, so they run in every
# build, cross builds too.
velkor_check(docs_version COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/version_test.sh ${PROJECT_SOURCE_DIR})
velkor_check(docs_figures TOOLS PYTHON3 python3 python3
  COMMAND @PYTHON3@ ${CMAKE_CURRENT_SOURCE_DIR}/figures_test.py ${PROJECT_SOURCE_DIR})
# debian/copyright's licence text and holders are LICENSE's.
velkor_check(debian_copyright COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/copyright_test.sh ${PROJECT_SOURCE_DIR})
# Every check this build registers has its line in docs/testing.md, by
# its name or, for a form's check, with the form as <form>. The names are
# written once every directory has registered its checks.
function(velkor_write_check_names)
  get_property(names GLOBAL PROPERTY VELKOR_CHECK_NAMES)
  list(JOIN names "\n" text)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/check_names.txt CONTENT "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL velkor_write_check_names)
velkor_check(docs_checks COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/docs_checks_test.sh ${PROJECT_SOURCE_DIR}/docs/testing.md
  ${PROJECT_BINARY_DIR}/check_names.txt ${PROJECT_BINARY_DIR}/forms.txt)
