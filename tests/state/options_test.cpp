// The profile keys of [KOV] read with their defaults, and SETTINGS written
// back only when a dialog commits a change.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "state/state.h"
#include "tests/support/files.h"

namespace {

// Checks how the program's options travel between the [KOV] section of a WIN.INI file and the
// globals optionState and chooserState. SetUp points QUORVANE_WININI at a file in a fresh
// directory; a test then writes that file, calls ReadProfile and looks at the globals, or goes on
// to commit a change and reads the file back. The globals outlive a single test, so values must be
// read or set anew before they are checked.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("quorvane-options");
        ASSERT_FALSE(dir.empty());
        ini = dir + "/WIN.INI";
        // The last argument overwrites the variable; without it the second test would still point
        // at the directory the first one removed.
        setenv("QUORVANE_WININI", ini.c_str(), 1);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
    }
    void WriteIni(const std::string& text)
    {
        std::ofstream(ini) << text;
    }
    std::string ReadIni() const
    {
        std::ifstream in(ini);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string dir, ini;
};

TEST_F(OptionsTest, NoSectionGivesEveryDefault)
{
    WriteIni("[windows]\ndevice=x\n");
    // Stale values show that a missing key resets its field instead of leaving what was there.
    std::snprintf(optionState.defaultFolder, sizeof optionState.defaultFolder, "stale");
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "stale");
    optionState.SettingsFlags = 0;
    ReadProfile();
    // Every option but External Volume and Delete Added File (57215): a first
    // Add files a copy and keeps the original.
    EXPECT_EQ(optionState.SettingsFlags, 57215);
    EXPECT_STREQ(optionState.addDefaultExtension, ".DOC");
    EXPECT_STREQ(optionState.addFileSpec, "*.DOC");
    EXPECT_STREQ(optionState.folderExtension, ".KOV");
    EXPECT_STREQ(optionState.defaultFolder, "");
    EXPECT_STREQ(chooserState.chooserDirectory, "");
    EXPECT_STREQ(chooserState.chosenDirectory, "");
}

TEST_F(OptionsTest, EveryKeyIsReadIntoItsValue)
{
    // 309 characters, which both path fields must hold uncut, unlike the file spec below.
    std::string longPath = "/home/me/" + std::string(300, 'd');
    // Section and key names are in other cases than elsewhere in these tests, so the lookup has to
    // ignore case.
    WriteIni(
        "[kov]\nextexsion=.TXT\nDefaultSpecs=*.VERYLONGSPEC\nsettings=4233\n"
        "DefaultFolder=" +
        longPath + "/LETTERS.KOV\nDefaultPath=" + longPath + "\n");
    ReadProfile();
    EXPECT_STREQ(optionState.addDefaultExtension, ".TXT");
    EXPECT_STREQ(optionState.addFileSpec, "*.VERYLONGSP");  // cut to its room of 13
    EXPECT_STREQ(optionState.folderExtension, ".KOV");
    EXPECT_EQ(optionState.SettingsFlags, 4233);
    EXPECT_EQ(optionState.defaultFolder, longPath + "/LETTERS.KOV");
    EXPECT_EQ(chooserState.chooserDirectory, longPath);
    EXPECT_EQ(chooserState.chosenDirectory, longPath);
}

TEST_F(OptionsTest, OnlyPlainDecimalSettingsAreTaken)
{
    // A number that fills a WORD is taken, leading zeros included. 65536 is one too large and
    // gives the default instead of wrapping to 0, and so does text with a sign or a trailing
    // letter.
    const struct {
        const char* text;
        WORD flags;
    } cases[] = {
        {"0", 0},       {"65535", 65535}, {"4096", 4096}, {"007", 7},  {"65536", 57215},
        {"abc", 57215}, {"12x", 57215},   {"-1", 57215},  {"", 57215},
    };
    for (const auto& c : cases) {
        WriteIni(std::string("[KOV]\nSETTINGS=") + c.text + "\n");
        ReadProfile();
        EXPECT_EQ(optionState.SettingsFlags, c.flags) << c.text;
    }
}

TEST_F(OptionsTest, CommitWritesOnlyAChangeAndKeepsEverythingElse)
{
    const std::string text = "; my settings\n[KOV]\nDefaultPath=/data\nSETTINGS=4096\n[Other]\nkey=1\n";
    WriteIni(text);
    ReadProfile();
    // With pending equal to current the commit returns 0 and the file stays the same byte for
    // byte.
    optionState.pendingSettings = optionState.SettingsFlags;
    EXPECT_EQ(CommitPendingSettings(), 0);
    EXPECT_EQ(ReadIni(), text);

    // Bit 12 means nothing, and survives every commit.
    optionState.pendingSettings = optionState.SettingsFlags | SF_LAUNCH;
    EXPECT_EQ(CommitPendingSettings(), 1);
    EXPECT_EQ(optionState.SettingsFlags, 4096 | SF_LAUNCH);
    std::string after = ReadIni();
    // 4096 for the kept bit plus 256 for SF_LAUNCH.
    EXPECT_NE(after.find("SETTINGS=4352"), std::string::npos) << after;
    EXPECT_NE(after.find("; my settings"), std::string::npos);
    EXPECT_NE(after.find("DefaultPath=/data"), std::string::npos);
    EXPECT_NE(after.find("[Other]\nkey=1"), std::string::npos);
}

TEST_F(OptionsTest, WriteSettingsMakesTheMissingDirectoryOfWinIni)
{
    // ReadIni follows this member, so it must change together with the variable. The new path is
    // still below dir, where TearDown removes it.
    ini = dir + "/config/quorvane/WIN.INI";
    setenv("QUORVANE_WININI", ini.c_str(), 1);
    optionState.SettingsFlags = 0;
    WriteSettings();
    EXPECT_EQ(ReadIni(), "[KOV]\nSETTINGS=0\n");
}

}  // namespace
