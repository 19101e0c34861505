// SPDX-License-Identifier: MIT
// The fill a GoogleTest program checks, chosen on its command line:
// --form=NAME for a form of the table, velkor_strlset as shipped without.
#ifndef VELKOR_TESTS_UNDER_TEST_H
#define VELKOR_TESTS_UNDER_TEST_H

#include "contract.h"

extern velkor_fill_under_test *under_test;

#endif
