// A folder made by kov in a directory of the test's own, with a text cache
// of its own, for the tests that run kov over today's documents.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/console/console.h"
#include "store/store.h"
#include "tests/support/files.h"
#include "tests/support/kovrun.h"

// The IDs a kov search --format=tsv found, each followed by a blank.
inline std::string FoundIds(const KovResult& r)
{
    std::string ids;
    size_t at = r.out.find('\n');
    while (at != std::string::npos && at + 1 < r.out.size()) {
        size_t tab = r.out.find('\t', at + 1);
        ids += r.out.substr(at + 1, tab - at - 1) + " ";
        at = r.out.find('\n', at + 1);
    }
    return ids;
}

class KovFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("content-kov");
        cache.reset(new ScopedEnv("XDG_CACHE_HOME", (dir + "/cache").c_str()));
        ASSERT_EQ(RunKov(dir, {"new", "F.KOV"}).status, 0);
    }
    void TearDown() override
    {
        cache.reset();
        RemoveTree(dir);
    }
    // Writes the file and files it into F.KOV.
    void Add(const std::string& name, const std::string& bytes)
    {
        WriteFile(dir + "/" + name, bytes);
        KovResult r = RunKov(dir, {"add", "F.KOV", name});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::string dir;
    std::unique_ptr<ScopedEnv> cache;
};

// A folder made by kov in a directory of the test's own, with a text cache
// and a WIN.INI of its own, that the test also opens and searches in its
// own process: the folder is closed at the end.
class OpenedKovFolderTest : public ::testing::Test {
protected:
    explicit OpenedKovFolderTest(const char* prefix) : tempPrefix(prefix) {}
    void SetUp() override
    {
        dir = MakeTempDir(tempPrefix);
        cache.reset(new ScopedEnv("XDG_CACHE_HOME", (dir + "/cache").c_str()));
        winini.reset(new ScopedEnv("QUORVANE_WININI", (dir + "/WIN.INI").c_str()));
        ConsoleSetQuiet(true);
        ASSERT_EQ(RunKov(dir, {"new", "F.KOV"}).status, 0);
    }
    void TearDown() override
    {
        CloseFolder();
        cache.reset();
        winini.reset();
        RemoveTree(dir);
    }
    const char* tempPrefix;
    std::string dir;
    std::unique_ptr<ScopedEnv> cache, winini;
};
