// SPDX-License-Identifier: MIT
// main() of the GoogleTest programs: picks the fill under test, and skips
// every test of a form this CPU cannot run, saying why.
#include <velkor.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "under_test.h"

velkor_fill_under_test *under_test = nullptr;

namespace {

class NotHere : public ::testing::Environment {
public:
    NotHere(const char *form, const char *reason) : form_(form), reason_(reason) {}
    void SetUp() override { GTEST_SKIP() << "the " << form_ << " form does not run here: " << reason_; }

private:
    const char *form_;
    const char *reason_;
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char *form = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--form=", 7) != 0) {
            std::fprintf(stderr, "usage: %s [GoogleTest options] [--form=NAME]\n", argv[0]);
            return 2;
        }
        form = argv[i] + 7;
    }
    const char *not_here = nullptr;
    if (!velkor_pick(form, velkor_strlset, &under_test, &not_here)) {
        std::fprintf(stderr, "%s: no form named %s\n", argv[0], form);
        return 2;
    }
    if (under_test == nullptr)
        ::testing::AddGlobalTestEnvironment(new NotHere(form, not_here));
    return RUN_ALL_TESTS();
}
