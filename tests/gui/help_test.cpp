// Help: the context topic of each menu command in help mode, F1 and the
// Help menu, help mode inside a dialog, and the About box.
#include "resources/KOV.h"
#include "tests/support/programfixture.h"

#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

// Drives the program with keys, menu commands and scripted dialogs, then checks which help calls,
// message boxes and dialogs were logged. A dialog's script is registered before the menu command
// that opens it, and runs while that command is still in progress. The logs grow through a test,
// so a check either compares the whole log, including the entry made by a start without a folder,
// or counts from a size taken earlier.
class HelpTest : public ProgramTest {};

struct CommandHelp {
    int id;
    int context;  // 0: none
};

// A nonzero context must appear as the number in the logged HELP_CONTEXT call. A 0 means the
// command must bring up the "Help not available" box and make no help call.
const CommandHelp commandHelp[] = {
    {IDM_NEWFOLDER, 11}, {IDM_OPENFOLDER, 12}, {IDM_CLOSEFOLDER, 13}, {IDM_PRINT, 14},    {IDM_SETTINGS, 15},
    {IDM_EXIT, 29},      {IDM_ABOUT, 30},      {IDM_SEARCH, 31},      {IDM_EXTRACT, 33},  {IDM_ADD, 34},
    {IDM_VIEW, 43},      {IDM_FINDWORDS, 32},  {IDM_DELETE, 0},       {IDM_HELPINDEX, 0},
    {IDM_USINGHELP, 0},
};

TEST_F(HelpTest, HelpModeShowsACommandsTopicInsteadOfRunningIt)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(2));
    Start("ARCHIVE.KOV");
    HCURSOR helpCursor = LoadCursor(programState.appInstance, "HelpCursor");
    ASSERT_NE(helpCursor, 0u);
    for (const CommandHelp& c : commandHelp) {
        // Both logs keep the entries of earlier rounds, so each round is judged by what it adds to
        // these sizes.
        size_t helpCalls = TestWinHelpLog().size();
        size_t boxes = TestMessageBoxLog().size();
        // One command uses up help mode, so every round has to enter it again. Without the last
        // argument F1 opens the help index instead.
        TestKey(programState.mainWindow, VK_F1, true);
        EXPECT_EQ(helpState.helpMode, 1);
        EXPECT_EQ(TestCurrentCursor(), helpCursor);
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, c.id));
        TestProcessEvents();
        EXPECT_EQ(helpState.helpMode, 0) << c.id;
        if (c.context) {
            ASSERT_EQ(TestWinHelpLog().size(), helpCalls + 1) << c.id;
            EXPECT_EQ(TestWinHelpLog().back(), "KOV.HLP HELP_CONTEXT " + std::to_string(c.context));
            EXPECT_EQ(TestMessageBoxLog().size(), boxes) << c.id;
        } else {
            EXPECT_EQ(TestWinHelpLog().size(), helpCalls) << c.id;
            // This must stop the test on failure, because back() on an empty list of boxes is
            // undefined.
            ASSERT_EQ(TestMessageBoxLog().size(), boxes + 1) << c.id;
            EXPECT_EQ(Boxes().back(), "Help not available|Error|0");
        }
    }
    // No command ran: no dialog, the folder untouched and still open.
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{});
    EXPECT_TRUE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 2);
}

TEST_F(HelpTest, EscapeEndsHelpModeAndBringsTheArrowBack)
{
    Start();
    TestKey(programState.mainWindow, VK_F1, true);
    ASSERT_EQ(helpState.helpMode, 1);
    TestKey(programState.mainWindow, VK_ESCAPE);
    EXPECT_EQ(helpState.helpMode, 0);
    EXPECT_EQ(TestCurrentCursor(), LoadCursor(0, IDC_ARROW));
    // Help mode over, the next command runs.
    TestOnDialog("AboutBox", [](TestDialog& d) { d.click(IDC_AFFIRM); });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ABOUT));
    EXPECT_EQ(TestDialogLog(), std::vector<std::string>{"ABOUTBOX"});
}

TEST_F(HelpTest, F1AndTheHelpMenuShowTheirFiles)
{
    Start();
    TestKey(programState.mainWindow, VK_F1);
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_HELPINDEX));
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_USINGHELP));
    // The first entry comes from the start itself. F1 and the index command log the same line, so
    // it must appear twice.
    EXPECT_EQ(TestWinHelpLog(), (std::vector<std::string>{"kov_strt.hlp HELP_INDEX", "KOV.HLP HELP_INDEX",
                                                          "KOV.HLP HELP_INDEX", "WINHELP.HLP HELP_INDEX"}));
    Exit();
    EXPECT_EQ(TestWinHelpLog().back(), "WINHELP.HLP HELP_QUIT");
}

TEST_F(HelpTest, HelpModeInsideTheAddDialogEndsWithEscapeAndTheDialogStays)
{
    WriteFolder("ARCHIVE.KOV", {});
    WriteFile("MEMO.TXT", "To: Cy\r\n");
    Start("ARCHIVE.KOV");
    // The Add command asks for a file first and only then shows the ADD dialog, so both need a
    // script.
    TestOnDialog("OpenBox", [](TestDialog& d) {
        d.type(IDC_OPEN_NAME, "MEMO.TXT");
        d.click(IDC_AFFIRM);
    });
    std::vector<int> modes;
    std::string stillUp;
    TestOnDialog("ADD", [&](TestDialog& d) {
        d.key(VK_F1, true);
        modes.push_back(helpState.helpMode);
        // The first Escape only leaves help mode. The caption read after it shows the dialog is
        // still there, and the second Escape closes it without adding MEMO.TXT.
        d.key(VK_ESCAPE);
        modes.push_back(helpState.helpMode);
        stillUp = d.caption();
        d.key(VK_F1);
        d.key(VK_ESCAPE);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ADD));
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
    EXPECT_EQ(stillUp, "Add Document to Folder");
    EXPECT_EQ(TestWinHelpLog().back(), "KOV.HLP HELP_INDEX");
    EXPECT_EQ(programState.dialogResult, 0);
    EXPECT_EQ(folderState.docCount, 0);
}

TEST_F(HelpTest, AboutBoxShowsTheVersionAndTheReleaseNotes)
{
    Start();
    std::string caption, version;
    TestOnDialog("AboutBox", [&](TestDialog& d) {
        caption = d.caption();
        version = d.text(IDC_ABOUT_VERSION);
        d.click(IDC_ABOUT_NEW);
        d.click(IDC_AFFIRM);
    });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ABOUT));
    EXPECT_EQ(caption, "About KOV");
    EXPECT_EQ(version, "Version 2.17.1");
    // The three entries come from the start, the click on IDC_ABOUT_NEW and the closing of the
    // box, in that order.
    EXPECT_EQ(TestWinHelpLog(),
              (std::vector<std::string>{"kov_strt.hlp HELP_INDEX", "KOVNOTES.HLP HELP_INDEX",
                                        "KOVNOTES.HLP HELP_QUIT"}));
    EXPECT_EQ(helpState.helpUsed, 0);
    // Help has been told to quit already; the end does not tell it again.
    Exit();
    EXPECT_EQ(TestWinHelpLog().size(), 3u);
}

TEST_F(HelpTest, AboutBoxRightAfterTheStartEndsTheStartUpHelp)
{
    Start();
    TestOnDialog("AboutBox", [](TestDialog& d) { d.key(VK_ESCAPE); });
    ASSERT_TRUE(TestMenuCommand(programState.mainWindow, IDM_ABOUT));
    // The quit is logged although the release notes were not opened, and it names KOVNOTES.HLP
    // rather than the file shown at the start.
    EXPECT_EQ(TestWinHelpLog(),
              (std::vector<std::string>{"kov_strt.hlp HELP_INDEX", "KOVNOTES.HLP HELP_QUIT"}));
}

}  // namespace
