// Starting and ending the program: the first start of a new user, the
// start-up folder from the command line or WIN.INI, a second copy, and the
// end with the folder closed.
#include "tests/support/programfixture.h"

#include "platform/user/user.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

// The files a test needs are written before Start(), because the command line and WIN.INI decide
// there which folder opens. The outcome is then read from the window title, the folder state, the
// message boxes and the log of help calls. A box is recorded as its text, caption and a number,
// joined by bars.
class StartupTest : public ProgramTest {};

const std::string startHelp = "kov_strt.hlp HELP_INDEX";

TEST_F(StartupTest, FirstStartShowsEveryColumnNoFolderAndTheStartUpHelp)
{
    Start();
    EXPECT_EQ(WindowTitle(), "Quorvane");
    EXPECT_FALSE(folderState.folderOpen);
    // A plain number instead of SF_FIRST_START, so that a change to that constant is noticed here.
    EXPECT_EQ(optionState.SettingsFlags, 57215);
    EXPECT_FALSE(TestScrollBarVisible(programState.mainWindow, SB_VERT));
    EXPECT_FALSE(TestScrollBarVisible(programState.mainWindow, SB_HORZ));
    EXPECT_EQ(TestWinHelpLog(), std::vector<std::string>{startHelp});
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    // Nothing is written for a user who changed nothing.
    Exit();
    EXPECT_FALSE(Exists("WIN.INI"));
    EXPECT_EQ(TestWinHelpLog(), (std::vector<std::string>{startHelp, "kov_strt.hlp HELP_QUIT"}));
}

TEST_F(StartupTest, CommandLineFolderOpensWithItsNameAsTypedAndIsRemembered)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(3));
    // OTHER.KOV is not created, so the test can pass only if the command line wins over the
    // remembered name.
    WriteFile("WIN.INI", "[KOV]\nDefaultFolder=OTHER.KOV\n");
    Start("ARCHIVE.KOV");
    EXPECT_TRUE(folderState.folderOpen);
    EXPECT_EQ(folderState.docCount, 3);
    EXPECT_EQ(WindowTitle(), "Quorvane - ARCHIVE.KOV");
    // The title shows the name as typed, but the profile gets the full path.
    EXPECT_EQ(ProfileKey("DefaultFolder"), dir + "/ARCHIVE.KOV");
}

TEST_F(StartupTest, MissingCommandLineFolderIsReportedAndTheRememberedOneIsNotTried)
{
    // This folder exists and could open, so a closed folder below proves that there was no
    // fallback to it.
    WriteFolder("OTHER.KOV", NumberedDocuments(1));
    WriteFile("WIN.INI", "[KOV]\nDefaultFolder=OTHER.KOV\n");
    Start("GONE.KOV");
    EXPECT_FALSE(folderState.folderOpen);
    EXPECT_EQ(WindowTitle(), "Quorvane");
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"?Open failed for file GONE.KOV\nNo such file or directory|Error|32"});
    // A failed open must not replace the remembered name.
    EXPECT_EQ(ProfileKey("DefaultFolder"), "OTHER.KOV");
}

TEST_F(StartupTest, RememberedFolderOpensAndIsNotRewritten)
{
    WriteFolder("OTHER.KOV", NumberedDocuments(2));
    WriteFile("WIN.INI", "; mine\n[KOV]\nDefaultFolder=OTHER.KOV\n");
    std::string before = ReadFile("WIN.INI");
    Start();
    EXPECT_TRUE(folderState.folderOpen);
    EXPECT_EQ(WindowTitle(), "Quorvane - OTHER.KOV");
    // Comparing the whole file, with its comment line and relative name, catches a rewrite that
    // would keep the key's meaning.
    EXPECT_EQ(ReadFile("WIN.INI"), before);
}

TEST_F(StartupTest, SecondCopyIsRefused)
{
    std::string line;
    // The call goes straight to the program's entry instead of through Start(), because a refusal
    // is the expected result. The second argument is nonzero, which in WinMain's order of
    // parameters tells of an earlier copy.
    EXPECT_FALSE(StartQuorvane(1, 1, line.data(), SW_SHOWNORMAL));
    EXPECT_EQ(programState.mainWindow, 0u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"KOV already running|Error|48"});
    EXPECT_EQ(TestWinHelpLog(), std::vector<std::string>{});
}

TEST_F(StartupTest, EndingClosesTheFolderCompleteAndTellsHelpToQuit)
{
    WriteFolder("ARCHIVE.KOV", NumberedDocuments(2));
    long size = FileSize("ARCHIVE.KOV");
    Start("ARCHIVE.KOV");
    ASSERT_TRUE(folderState.folderOpen);
    Exit();
    EXPECT_FALSE(folderState.folderOpen);
    EXPECT_EQ(folderState.folderStream, nullptr);
    // Opening and closing without a change must leave the file at its old length.
    EXPECT_EQ(FileSize("ARCHIVE.KOV"), size);
    EXPECT_EQ(TestWinHelpLog().back(), "kov_strt.hlp HELP_QUIT");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(StartupTest, ClosingTheWindowEndsTheProgramOnce)
{
    Start();
    // Kept in a local, since programState.mainWindow is 0 by the end.
    HWND window = programState.mainWindow;
    // The system menu's Close destroys the window; its destruction asks to quit.
    SendMessage(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    // The loop runs after the window is gone and returns only because the quit request is already
    // waiting.
    RunMessageLoop();
    ShutDownQuorvane();
    // The test has shut the program down itself, without Exit(), so the flag is cleared by hand.
    running = false;
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_EQ(programState.mainWindow, 0u);
}

}  // namespace
