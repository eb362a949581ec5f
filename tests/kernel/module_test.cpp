// Libraries loaded at run time: a load that works answers a handle whose
// functions can be called, and every load that cannot work answers 0 with
// the host's reason, never a crash later.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/files.h"

namespace {

TEST(LoadLibraryTest, LoadsOnceAndFindsItsFunctions)
{
    HINSTANCE math = LoadLibrary("libm.so.6");
    ASSERT_GE(math, 32u) << LoadLibraryProblem();
    EXPECT_EQ(LoadLibraryProblem(), nullptr);
    typedef double (*Cosine)(double);
    Cosine cosine = (Cosine)GetProcAddress(math, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    // The same library is the same module.
    EXPECT_EQ(LoadLibrary("libm.so.6"), math);
    EXPECT_EQ(GetProcAddress(math, "no_such_function_here"), nullptr);
}

TEST(LoadLibraryTest, WhatCannotBeLoadedAnswersZeroWithTheReason)
{
    std::string dir = MakeTempDir("module");
    std::string notElf = dir + "/libnotelf.so";
    WriteFile(notElf, "this is no shared object\n");
    struct Case {
        std::string name;
        const char* reasonHas;  // a piece of the host's reason
    };
    const Case cases[] = {
        {"libquorvane-no-such-library.so", "libquorvane-no-such-library.so"},
        {notElf, "libnotelf.so"},
        {dir, ""},  // a directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLibrary(c.name.c_str()), 0u);
        const char* why = LoadLibraryProblem();
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::strstr(why, c.reasonHas), nullptr) << why;
    }
    EXPECT_EQ(LoadLibrary(""), 0u);
    EXPECT_EQ(LoadLibrary(nullptr), 0u);
    // Handles that were never given find nothing.
    for (HINSTANCE bad : {0u, 31u, 32u + 4096u}) EXPECT_EQ(GetProcAddress(bad, "cos"), nullptr);
    // A load that works clears the reason of the one before.
    ASSERT_GE(LoadLibrary("libm.so.6"), 32u);
    EXPECT_EQ(LoadLibraryProblem(), nullptr);
    RemoveTree(dir);
}

}  // namespace
