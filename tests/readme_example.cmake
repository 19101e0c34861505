# SPDX-License-Identifier: MIT
# The README's example and the output it shows, against examples/mask.c and
# what the built example prints.
velkor_check(readme_example NEEDS native
  UNLESS "NOT TARGET mask" "the example is not built (VELKOR_BUILD_EXAMPLES is OFF)"
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/readme_example_test.sh ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/examples/mask.c $<TARGET_FILE:mask>)
