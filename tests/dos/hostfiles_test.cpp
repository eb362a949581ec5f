// The host's file calls the program makes outside its streams.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos.h"
#include "tests/support/files.h"

namespace {

// Checks the host calls that work on plain paths: removing a file, resolving a path to its real
// form, and telling which device or open file a path belongs to. Their results follow two
// conventions: DosRemoveFile returns 0 or -1, while DosRealPath and DosDeviceOf return 1 or 0.
class HostFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("hostfiles");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    void Make(const std::string& name)
    {
        WriteFile(dir + "/" + name, "x");
    }
    std::string dir;
};

TEST_F(HostFiles, RemoveFileRemovesAFileAndSaysWhenItCannot)
{
    Make("A.TXT");
    EXPECT_EQ(DosRemoveFile((dir + "/A.TXT").c_str()), 0);
    struct stat st;
    EXPECT_NE(stat((dir + "/A.TXT").c_str(), &st), 0);
    EXPECT_EQ(DosRemoveFile((dir + "/A.TXT").c_str()), -1);
}

TEST_F(HostFiles, RealPathResolvesDotsAndRefusesWhatDoesNotFit)
{
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
    char full[HOST_PATH_ROOM];
    ASSERT_EQ(DosRealPath((dir + "/sub/../sub/.").c_str(), full, sizeof full), 1);
    // The scratch directory may itself be reached through a link, so the expected path starts from
    // its resolved form and not from dir.
    char expected[HOST_PATH_ROOM];
    ASSERT_EQ(DosRealPath(dir.c_str(), expected, sizeof expected), 1);
    EXPECT_EQ(std::string(full), std::string(expected) + "/sub");
    EXPECT_EQ(DosRealPath((dir + "/none").c_str(), full, sizeof full), 0);
    char small[4];
    EXPECT_EQ(DosRealPath(dir.c_str(), small, sizeof small), 0);
}

TEST_F(HostFiles, DeviceAndIdentityOfAFile)
{
    Make("A.TXT");
    Make("B.TXT");
    // Different starting values, so that the two cannot come out equal by being left untouched.
    unsigned long long a = 0, d = 1;
    ASSERT_EQ(DosDeviceOf((dir + "/A.TXT").c_str(), &a), 1);
    ASSERT_EQ(DosDeviceOf(dir.c_str(), &d), 1);
    EXPECT_EQ(a, d);
    EXPECT_EQ(DosDeviceOf((dir + "/none").c_str(), &a), 0);
    DosStream* s = DosStreamOpen((dir + "/A.TXT").c_str(), "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(DosIsStreamFile((dir + "/A.TXT").c_str(), s));
    // Another spelling of the same file still matches, while B.TXT with the same contents does
    // not: the file itself counts, not its name or bytes.
    EXPECT_TRUE(DosIsStreamFile((dir + "/./A.TXT").c_str(), s));
    EXPECT_FALSE(DosIsStreamFile((dir + "/B.TXT").c_str(), s));
    EXPECT_FALSE(DosIsStreamFile((dir + "/none").c_str(), s));
    DosStreamClose(s);
}

}  // namespace
