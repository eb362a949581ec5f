// A directory of the test's own, removed after it, and text options whose
// cache lies in it, for the tests of content/ that make files or text.
#pragma once

#include <gtest/gtest.h>

#include <string>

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
