// Directory listings in a dialog's list box, on a temporary tree.
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/platform/fixture.h"
#include "tests/support/files.h"

namespace {

class DirListTest : public testing::Test {
protected:
    // gtest calls this before each test body, so each test gets its own fresh tree and drive
    // table.
    void SetUp() override
    {
        StartPlatformTest();
        root = MakeTempDir("platform");
        ASSERT_FALSE(root.empty());
        // The drive's directory lies inside root, so a listing of root shows it twice: as the
        // subdirectory [ARCHIVE1] and as the drive [-a-].
        drive = root + "/ARCHIVE1";
        for (const std::string& dir : {root + "/LETTERS", root + "/.hidden", drive}) mkdir(dir.c_str(), 0700);
        // Names differ in case, one has no extension, and .secret.kov fits *.kov apart from its
        // leading dot, so each matching rule has a file that would expose a slip.
        for (const char* file : {"A.KOV", "b.kov", "notes.txt", "README", ".secret.kov"})
            std::ofstream(root + "/" + file) << "x";
        std::ofstream(drive + "/disk.txt") << "x";
        TestUseWinIni(("[Drives]\nA=" + drive + "\n").c_str());
    }
    void TearDown() override
    {
        TestResetAll();
        RemoveTree(root);
    }

    // Lists path in the test box's sorted list, picks the line chosen (or
    // none), and reports what came back.
    struct Outcome {
        int listed;
        std::vector<std::string> lines;
        std::string shown;
        std::string rewritten;
        std::string current;
        std::string selected;
        BOOL place;
    };
    // The callback is handed over before DialogBox because that call blocks until the dialog ends.
    // Capturing out by reference works for the same reason: List is still running when the
    // callback fills it.
    Outcome List(const std::string& path, const char* choose = nullptr)
    {
        Outcome out{};
        TestOnDialog([&](TestDialog& d) {
            // This line tells whether the list was emptied: a successful listing replaces it, a
            // failed one leaves it.
            SendDlgItemMessage(d.hwnd, ID_SORTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old line"));
            char pattern[HOST_PATH_ROOM];
            std::snprintf(pattern, sizeof pattern, "%s", path.c_str());
            out.listed = DlgDirList(d.hwnd, pattern, ID_SORTED, ID_LEFT, DDL_DIRECTORY | DDL_DRIVES);
            out.rewritten = pattern;
            out.lines = d.lines(ID_SORTED);
            out.shown = d.text(ID_LEFT);
            char here[HOST_PATH_ROOM];
            out.current = getcwd(here, sizeof here) ? here : "";
            if (choose) {
                // If no line equals choose, nothing gets selected.
                for (size_t i = 0; i < out.lines.size(); i++)
                    if (out.lines[i] == choose) d.select(ID_SORTED, static_cast<int>(i));
                char picked[HOST_PATH_ROOM];
                out.place = DlgDirSelect(d.hwnd, picked, ID_SORTED);
                out.selected = picked;
            }
            // Cancel makes the dialog procedure call EndDialog; without it DialogBox would not
            // return.
            d.click(ID_CANCEL);
        });
        DialogBox(1, "TESTBOX", 0, RecordingDialogProc);
        return out;
    }

    std::string root;
    std::string drive;
};

TEST_F(DirListTest, ListsMatchingFilesSubdirectoriesAndDrivesAndMovesThere)
{
    Outcome out = List(root + "/*.kov");
    EXPECT_TRUE(out.listed);
    // The order shows a comparison in upper case: B sorts before the bracket, while a plain b
    // would sort after it.
    EXPECT_EQ(out.lines,
              (std::vector<std::string>{"A.KOV", "b.kov", "[-a-]", "[..]", "[ARCHIVE1]", "[LETTERS]"}));
    EXPECT_EQ(out.shown, root);
    EXPECT_EQ(out.current, root);
    EXPECT_EQ(out.rewritten, "*.kov");
}

TEST_F(DirListTest, StarDotStarTakesNamesWithoutAnExtension)
{
    Outcome out = List(root + "/*.*");
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(), "README"), out.lines.end());
    EXPECT_NE(std::find(out.lines.begin(), out.lines.end(), "notes.txt"), out.lines.end());
    EXPECT_EQ(std::find(out.lines.begin(), out.lines.end(), ".secret.kov"), out.lines.end());
}

TEST_F(DirListTest, ADriveLetterListsTheDirectoryOfTheDriveTable)
{
    // Starting in root proves the move to the drive. Were the letter ignored, notes.txt would be
    // listed instead of disk.txt.
    ASSERT_EQ(chdir(root.c_str()), 0);
    Outcome out = List("a:*.TXT");
    EXPECT_TRUE(out.listed);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"disk.txt", "[-a-]", "[..]"}));
    EXPECT_EQ(out.current, drive);
}

TEST_F(DirListTest, ADirectoryThatCannotBeListedChangesNothing)
{
    ASSERT_EQ(chdir(root.c_str()), 0);
    Outcome out = List(root + "/missing/*.KOV");
    EXPECT_FALSE(out.listed);
    EXPECT_EQ(out.lines, std::vector<std::string>{"old line"});
    EXPECT_EQ(out.current, root);
}

struct SelectCase {
    const char* line;
    const char* selected;
    BOOL place;
};

// DirListTest already derives from testing::Test, so only the parameter interface is added.
class DirSelectTest : public DirListTest, public testing::WithParamInterface<SelectCase> {};

TEST_P(DirSelectTest, GivesTheChosenLineBackAsTheProgramUsesIt)
{
    Outcome out = List(root + "/*.KOV", GetParam().line);
    EXPECT_EQ(out.selected, GetParam().selected);
    EXPECT_EQ(out.place, GetParam().place);
}

// Brackets and dashes are stripped so that a pattern can follow directly: [LETTERS] gives
// LETTERS/, and a: plus *.TXT makes a:*.TXT.
INSTANTIATE_TEST_SUITE_P(Lines, DirSelectTest,
                         testing::Values(SelectCase{"A.KOV", "A.KOV", FALSE},
                                         SelectCase{"[LETTERS]", "LETTERS/", TRUE},
                                         SelectCase{"[..]", "../", TRUE}, SelectCase{"[-a-]", "a:", TRUE}));

}  // namespace
