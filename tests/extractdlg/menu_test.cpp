// The Extract command of the main window's menu on the document selected
// with the mouse, as a new user would reach it.
#include <filesystem>

#include "platform/testing.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"
#include "tests/support/programfixture.h"

namespace {

// Drives the running program from a mouse click on a row to the Extract menu command and the
// finished file. The profile and folder must be written before Start.
class ExtractCommandTest : public ProgramTest {};

TEST_F(ExtractCommandTest, TheMenuExtractsTheSelectedDocument)
{
    std::filesystem::create_directory(dir + "/out");
    // DefaultPath becomes the directory of the proposed target, which is why the dialog offers the
    // full path of DOC2.TXT.
    WriteFile("WIN.INI", "[KOV]\nSETTINGS=127\nDefaultPath=" + dir + "/out\n");
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(3));
    Start("ARCHIVE.KOV");
    Cell cell = MainWindowCell();
    // Aims at the middle of the third text row, 2.5 cell heights down. That row selects index 1,
    // so the first document sits one row below the top.
    TestClick(programState.mainWindow, 5, 2 * cell.height + cell.height / 2);
    ASSERT_EQ(1, indexView.selectedIndex);
    const std::string proposed = dir + "/out/DOC2.TXT";
    TestOnDialog("EXTRACT", [proposed](TestDialog& d) {
        EXPECT_EQ("2", d.text(IDC_EX_ID));
        EXPECT_EQ("DOC2.TXT", d.text(IDC_EX_NAME));
        EXPECT_EQ("To 2", d.text(IDC_EX_TO));
        EXPECT_EQ(proposed, d.text(IDC_EX_TARGET));
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_EXTRACT));
    EXPECT_EQ("Document 2\n", ReadFile("out/DOC2.TXT"));
    EXPECT_EQ(std::vector<std::string>{"EXTRACT"}, TestDialogLog());
    EXPECT_EQ(std::vector<std::string>{"Document extracted to " +
                                       (std::filesystem::current_path() / "out/DOC2.TXT").string() +
                                       "|Extract Document|0"},
              Boxes());
    Exit();
}

}  // namespace
