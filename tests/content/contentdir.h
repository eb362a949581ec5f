// A directory of the test's own, removed after it, and text options whose
// cache lies in it, for the tests of content/ that make files or text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content.h"
#include "tests/support/files.h"

class ContentDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("content-test");
        options.cacheDir = dir + "/cache";
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    std::string dir;
    TextOptions options;
};

// Each of `inOrder` is found in `text`, each after the one before it, and
// none of `absent` is found anywhere.
inline void ExpectInOrderAndAbsent(const std::string& text, const std::vector<std::string>& inOrder,
                                   const std::vector<std::string>& absent)
{
    size_t at = 0;
    for (const std::string& p : inOrder) {
        size_t found = text.find(p, at);
        ASSERT_NE(found, std::string::npos) << "\"" << p << "\" after offset " << at << " in\n" << text;
        at = found + p.size();
    }
    for (const std::string& a : absent) EXPECT_EQ(text.find(a), std::string::npos) << a << " in\n" << text;
}
