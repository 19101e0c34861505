// SPDX-License-Identifier: MIT
// Loads the built shared library the way a plugin host would and finds the
// function by its plain C name.
#include <velkor.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(Dlopen, FindsUndecoratedSymbol)
{
    void *handle = dlopen(VELKOR_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Fn = decltype(&velkor_strlset);
    auto fn = reinterpret_cast<Fn>(dlsym(handle, "velkor_strlset"));
    ASSERT_NE(fn, nullptr) << dlerror();

    char text[] = "abcdef";
    EXPECT_EQ(fn(text, 'z', 4), 4u);
    EXPECT_STREQ(text, "zzz");
    EXPECT_STREQ(text + 4, "ef");
    EXPECT_EQ(dlclose(handle), 0);
}

} // namespace
