// SPDX-License-Identifier: MIT
// Loads the built shared library the way a plugin host would and finds the
// function by its plain C name: dlopen and dlsym, or LoadLibrary and
// GetProcAddress.
#include <velkor.h>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using Fn = decltype(&velkor_strlset);

TEST(Dlopen, FindsUndecoratedSymbol)
{
#if defined(_WIN32)
    HMODULE handle = LoadLibraryA(VELKOR_LIBRARY_PATH);
    ASSERT_NE(handle, nullptr) << "LoadLibrary failed: " << GetLastError();
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(handle, "velkor_strlset")));
    ASSERT_NE(fn, nullptr) << "GetProcAddress failed: " << GetLastError();
#else
    void *handle = dlopen(VELKOR_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto fn = reinterpret_cast<Fn>(dlsym(handle, "velkor_strlset"));
    ASSERT_NE(fn, nullptr) << dlerror();
#endif

    char text[] = "abcdef";
    EXPECT_EQ(fn(text, 'z', 4), 4u);
    EXPECT_STREQ(text, "zzz");
    EXPECT_STREQ(text + 4, "ef");
#if defined(_WIN32)
    EXPECT_TRUE(FreeLibrary(handle));
#else
    EXPECT_EQ(dlclose(handle), 0);
#endif
}

} // namespace
