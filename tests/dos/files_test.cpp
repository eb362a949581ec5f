// File times, the kind of a file, the clock and volume labels.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/dos/dos.h"
#include "platform/testing/faults.h"
#include "tests/support/files.h"

namespace {

// Checks file times, the regular-file test, the clock and volume labels against a scratch
// directory made for each test. The fixed clock, fixed label and label directory are settings
// shared by the whole process, so DosResetFaults runs both before and after a test to keep one
// from reaching the next.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        DosResetFaults();
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        DosResetFaults();
        RemoveTree(dir);
    }
    std::string dir;
};

TEST_F(Files, TheModificationTimeIsLocalTime)
{
    std::string path = dir + "/LETTER.DOC";
    WriteFile(path, "x");
    timeval times[2] = {{741484800, 0}, {741484800, 0}};  // 1993-07-01 00:00 UTC
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    ScopedEnv tz("TZ", "EST5");
    // The C library takes up the changed TZ here; localtime_r need not look at the variable
    // itself.
    tzset();
    struct tm when;
    ASSERT_EQ(DosFileTime(path.c_str(), &when), 0);
    // Five hours behind UTC, midnight on 1 July is 19:00 on 30 June. tm_year counts from 1900 and
    // tm_mon from 0, so 5 is June.
    EXPECT_EQ(when.tm_year, 93);
    EXPECT_EQ(when.tm_mon, 5);
    EXPECT_EQ(when.tm_mday, 30);
    EXPECT_EQ(when.tm_hour, 19);
    EXPECT_EQ(DosFileTime((dir + "/missing").c_str(), &when), -1);

    // The file held open keeps its own time after its name has gone.
    DosStream* open = DosStreamOpen(path.c_str(), "rb");
    ASSERT_NE(open, nullptr);
    // An open descriptor keeps the file alive without a name, so the time can come only from the
    // descriptor, not from the path.
    ASSERT_EQ(unlink(path.c_str()), 0);
    struct tm held;
    ASSERT_EQ(DosStreamFileTime(open, &held), 0);
    EXPECT_EQ(held.tm_year, 93);
    EXPECT_EQ(held.tm_mday, 30);
    EXPECT_EQ(held.tm_hour, 19);
    DosStreamClose(open);
    EXPECT_EQ(DosStreamFileTime(nullptr, &held), -1);
}

TEST_F(Files, OnlyRegularFilesCount)
{
    WriteFile(dir + "/file", "x");
    symlink((dir + "/file").c_str(), (dir + "/link").c_str());
    symlink((dir + "/gone").c_str(), (dir + "/dangling").c_str());
    // A link is judged by what it leads to, so the dangling one fails like a missing file. A
    // directory and a device exist but are not regular.
    struct Case {
        std::string path;
        BOOL regular;
    } cases[] = {
        {dir + "/file", TRUE},      {dir + "/link", TRUE}, {dir, FALSE},
        {dir + "/dangling", FALSE}, {"/dev/null", FALSE},  {dir + "/missing", FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(DosIsRegularFile(c.path.c_str()), c.regular) << c.path;
    EXPECT_FALSE(DosIsRegularFile(nullptr));
}

TEST_F(Files, TheClockCanBeFixed)
{
    struct tm fixed = {};
    fixed.tm_year = 93;
    fixed.tm_mon = 6;
    fixed.tm_mday = 14;
    DosSetTestClock(&fixed);
    struct tm now;
    DosLocalTime(&now);
    EXPECT_EQ(now.tm_year, 93);
    EXPECT_EQ(now.tm_mday, 14);
    DosSetTestClock(nullptr);
    DosLocalTime(&now);
    time_t t = time(nullptr);
    struct tm host;
    localtime_r(&t, &host);
    // The two clock readings are taken at different moments, so just the year is compared.
    EXPECT_EQ(now.tm_year, host.tm_year);
    DosSetTestClock(&fixed);
    DosResetFaults();
    DosLocalTime(&now);
    EXPECT_EQ(now.tm_year, host.tm_year) << "the reset puts the host's clock back";
}

TEST_F(Files, AFixedVolumeLabelIsCutToTheRoom)
{
    char label[16] = "junk";
    DosSetTestVolumeLabel("ARCHIVE1");
    EXPECT_EQ(DosVolumeLabel(dir.c_str(), label, sizeof label), 1);
    EXPECT_STREQ(label, "ARCHIVE1");
    // Room for five bytes keeps four letters and the terminator, and a cut label still counts as
    // found.
    EXPECT_EQ(DosVolumeLabel(dir.c_str(), label, 5), 1);
    EXPECT_STREQ(label, "ARCH");
    DosSetTestVolumeLabel("");
    EXPECT_EQ(DosVolumeLabel(dir.c_str(), label, sizeof label), 0);
    EXPECT_STREQ(label, "");
}

// The block device that holds `path`, found among /dev's devices.
std::string DeviceHolding(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "";
    for (const std::string& name : DirEntries("/dev")) {
        struct stat dev;
        std::string full = "/dev/" + name;
        // st_rdev is the device a node stands for and st_dev the one a file lies on; they are
        // equal for the node being sought.
        if (stat(full.c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == st.st_dev) return full;
    }
    return "";
}

TEST_F(Files, TheLabelIsTheOneOfTheDeviceHoldingTheDirectory)
{
    std::string device = DeviceHolding(dir);
    if (device.empty()) GTEST_SKIP() << "the scratch directory lies on no block device of /dev";
    std::string labels = dir + "/by-label";
    mkdir(labels.c_str(), 0755);
    // This entry leads to another device, so picking a label without comparing devices would be
    // noticed.
    ASSERT_EQ(symlink("/dev/null", (labels + "/OTHER").c_str()), 0);
    // In these link names a space is written \x20, and the label must come back with the space
    // itself.
    ASSERT_EQ(symlink(device.c_str(), (labels + "/MY\\x20ARCHIVE").c_str()), 0);
    DosSetTestLabelDirectory(labels.c_str());
    char label[32];
    EXPECT_EQ(DosVolumeLabel(dir.c_str(), label, sizeof label), 1);
    EXPECT_STREQ(label, "MY ARCHIVE");
    EXPECT_EQ(DosVolumeLabel((dir + "/missing").c_str(), label, sizeof label), 0);
    unlink((labels + "/MY\\x20ARCHIVE").c_str());
    EXPECT_EQ(DosVolumeLabel(dir.c_str(), label, sizeof label), 0) << "a volume without a label";
}

}  // namespace
