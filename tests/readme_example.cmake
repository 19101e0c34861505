# SPDX-License-Identifier: MIT
# The README's example and the output it shows, against examples/mask.c and
# what the built example prints.
if(NOT TARGET mask)
  velkor_skip_test(readme_example "the example is not built (VELKOR_BUILD_EXAMPLES is OFF)")
elseif(CMAKE_CROSSCOMPILING)
  velkor_skip_test(readme_example "a cross build; this check looks at a native one")
else()
  add_test(NAME readme_example
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/readme_example_test.sh ${PROJECT_SOURCE_DIR}/README.md
            ${PROJECT_SOURCE_DIR}/examples/mask.c $<TARGET_FILE:mask>)
endif()
