// The drive table from WIN.INI and the mounted removable volumes, and paths
// that begin with a drive letter resolved on a scratch tree.
#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "platform/dos/dos.h"
#include "platform/testing/faults.h"
#include "tests/support/files.h"

namespace {

// Checks how a drive letter becomes a host directory and how paths below it are resolved. Each
// test starts with a scratch directory, a WIN.INI path inside it that names no file yet, and a
// mount table of its own. A test writes those files, then asks through Root, Resolve or
// DosDriveLetters. Some rewrite a file between two calls and expect the next answer to follow it,
// so the drive table must not be remembered from an earlier call.
class Drives : public ::testing::Test {
protected:
    void SetUp() override
    {
        DosResetFaults();
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
        wininiEnv = new ScopedEnv("QUORVANE_WININI", (dir + "/WIN.INI").c_str());
        userEnv = new ScopedEnv("USER", "tester");
        mounts = dir + "/mounts";
        WriteFile(mounts, "/dev/vda1 / ext4 rw 0 0\n");
        DosSetTestMounts(mounts.c_str());
    }
    void TearDown() override
    {
        DosResetFaults();
        delete userEnv;
        delete wininiEnv;
        RemoveTree(dir);
    }
    std::string Root(char letter)
    {
        char root[HOST_PATH_ROOM];
        // A refusal becomes a fixed word, so the buffer is not read when the call has filled in
        // nothing.
        return DosDriveRoot(letter, root, sizeof root) ? root : "(none)";
    }
    std::string Resolve(const char* path, int room = HOST_PATH_ROOM)
    {
        std::vector<char> out((size_t)room);
        return DosResolvePath(path, out.data(), room) ? out.data() : "(failed)";
    }
    std::string dir, mounts;
    ScopedEnv* wininiEnv = nullptr;
    ScopedEnv* userEnv = nullptr;
};

TEST_F(Drives, LettersComeFromWinIniWithoutRegardToCase)
{
    WriteFile(dir + "/WIN.INI", "[Drives]\nA=/media/me/ARCHIVE1\nd=/srv/data\n");
    EXPECT_EQ(Root('A'), "/media/me/ARCHIVE1");
    EXPECT_EQ(Root('a'), "/media/me/ARCHIVE1");
    EXPECT_EQ(Root('D'), "/srv/data");
    EXPECT_EQ(Root('C'), "(none)");
    EXPECT_EQ(Root('B'), "(none)") << "no removable volume mounted";
    EXPECT_EQ(Root('1'), "(none)");
    // The root has 18 characters and needs 19 bytes with its terminator.
    char small[8];
    EXPECT_EQ(DosDriveRoot('A', small, sizeof small), 0) << "a root too long for the room is not cut";
    char letters[27];
    EXPECT_EQ(DosDriveLetters(letters, sizeof letters), 2);
    EXPECT_STREQ(letters, "AD");
}

TEST_F(Drives, AnUnlistedAOrBIsTheFirstRemovableVolume)
{
    // The first vfat line lies under another user's name and is passed over, so the stick of USER,
    // "tester", wins over the later one. The mount table writes a space as \040, which must come
    // back as a space.
    WriteFile(mounts,
              "/dev/vda1 / ext4 rw 0 0\n"
              "/dev/sdc1 /media/other/THEIRS vfat rw 0 0\n"
              "/dev/sdb1 /run/media/tester/MY\\040STICK vfat rw 0 0\n"
              "/dev/sdd1 /media/tester/LATER vfat rw 0 0\n");
    EXPECT_EQ(Root('A'), "/run/media/tester/MY STICK");
    EXPECT_EQ(Root('b'), "/run/media/tester/MY STICK");
    EXPECT_EQ(Root('C'), "(none)");
    // An entry for B now goes before the stick, while A, still unlisted, keeps it. That makes the
    // letters A, B and Z.
    WriteFile(dir + "/WIN.INI", "[drives]\nb=/mnt/floppy\nZ=/z\n");
    EXPECT_EQ(Root('B'), "/mnt/floppy");
    char letters[27];
    EXPECT_EQ(DosDriveLetters(letters, sizeof letters), 3);
    EXPECT_STREQ(letters, "ABZ");
    // Three bytes hold two letters and the terminator, and the count tells the letters that
    // fitted.
    EXPECT_EQ(DosDriveLetters(letters, 3), 2);
    EXPECT_STREQ(letters, "AB");
}

TEST_F(Drives, PathsResolveThroughTheTableWithoutRegardToCase)
{
    std::string root = dir + "/vol";
    mkdir(root.c_str(), 0755);
    mkdir((root + "/Letters").c_str(), 0755);
    mkdir((root + "/Letters/1993").c_str(), 0755);
    // Two names that differ in case alone show that an exact match is preferred.
    WriteFile(root + "/Letters/1993/Report.TXT", "x");
    WriteFile(root + "/Letters/1993/report.txt", "y");
    WriteFile(root + "/Letters/1993/Budget.doc", "z");
    WriteFile(dir + "/WIN.INI", "[Drives]\nA=" + root + "/\n");
    // Parts that exist take their spelling from the disk, and missing ones stay as typed.
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"A:\\LETTERS\\1993\\BUDGET.DOC", root + "/Letters/1993/Budget.doc"},
        {"a:/letters/1993/budget.doc", root + "/Letters/1993/Budget.doc"},
        {"A:\\LETTERS\\1993\\report.txt", root + "/Letters/1993/report.txt"},
        {"A:\\LETTERS\\1993\\REPORT.TXT", root + "/Letters/1993/Report.TXT"},
        {"A:\\LETTERS\\NEW\\FILE.DOC", root + "/Letters/NEW/FILE.DOC"},
        {"A:\\letters\\\\1993\\", root + "/Letters/1993/"},
        {"A:\\", root + "/"},
        {"A:", root},
        {"A:LETTERS", root + "/Letters"},
        {"C:\\LETTERS", "(failed)"},
        {"/home/me/a\\b.txt", "/home/me/a\\b.txt"},
        {"LETTER.DOC", "LETTER.DOC"},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.path), c.expected) << c.path;
    std::string full = root + "/Letters/1993/Budget.doc";
    // The room includes the terminator.
    EXPECT_EQ(Resolve("A:\\LETTERS\\1993\\BUDGET.DOC", (int)full.size() + 1), full);
    EXPECT_EQ(Resolve("A:\\LETTERS\\1993\\BUDGET.DOC", (int)full.size()), "(failed)");
    EXPECT_EQ(Resolve("LETTER.DOC", 10), "(failed)");
}

}  // namespace
