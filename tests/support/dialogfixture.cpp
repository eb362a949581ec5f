/*
 * Gives each dialog test a reset program state, a scratch directory as current directory and a
 * plain window to own the dialogs. MakeFolder then fills that state through the store's own
 * routines, and Run shows a dialog whose handler the test has queued beforehand. TearDown closes
 * the folder, checks for leftovers and removes the directory.
 */
#include "tests/support/dialogfixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "platform/user/user.h"
#include "resources/resources.h"
#include "shell/shell.h"
#include "state/state.h"

void DialogTest::SetUp()
{
    TestResetAll();
    ResetState();
    dir = MakeTempDir("quorvane-dialogs");
    ASSERT_FALSE(dir.empty());
    // The tests give the program bare file names, which resolve against the current directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    TestUseWinIni("");
    RegisterStoreDialogs();
    RegisterCaptureDialogs();
    ReadProfile();
    folderState.currentFileName[0] = 0;
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    programState.dialogResult = 0;

    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DialogTestOwner";
    RegisterClass(&wc);
    programState.mainWindow = CreateWindow("DialogTestOwner", "Quorvane", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                      CW_USEDEFAULT, 400, 300, 0, 0, 0, nullptr);
    ASSERT_NE(programState.mainWindow, 0u);
}

void DialogTest::TearDown()
{
    // The folder is closed before the blocks are counted, because its documents are held in global
    // memory blocks.
    CloseFolder();
    EXPECT_EQ(KernelLiveBlocks(), 0);
    // A handler still queued means that a dialog the test expected never opened.
    EXPECT_EQ(TestPendingDialogHandlers(), 0);
    for (const std::string& problem : TestProblems()) ADD_FAILURE() << problem;
    TestResetAll();
    programState.mainWindow = 0;
    RemoveTree(dir);
}

int DialogTest::Run(const char* templateName, DLGPROC proc)
{
    return DialogBox(programState.appInstance, templateName, programState.mainWindow, proc);
}

std::vector<std::string> DialogTest::Boxes() const
{
    std::vector<std::string> texts;
    for (const TestMessageBoxEntry& box : TestMessageBoxLog())
        texts.push_back(box.text + "|" + box.caption + "|" + std::to_string(box.style));
    return texts;
}

std::string DialogTest::Profile(const char* key) const
{
    char value[HOST_PATH_ROOM];
    // The default tells a missing key from one whose value is empty.
    GetProfileString(PROFILE_SECTION, key, "(absent)", value, sizeof value);
    return value;
}

// A failed assertion returns from this function only; the calling test goes on.
void DialogTest::MakeFolder(const std::string& name, int documents)
{
    // The store takes its file name from currentFileName: first the folder to create, then in the
    // loop each source document to add.
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name.c_str());
    ASSERT_EQ(CreateFolderFile(programState.mainWindow), CREATE_FOLDER_OK);
    WORD settings = optionState.SettingsFlags;
    optionState.SettingsFlags = 0;  // neither delete the sources nor record them as external
    for (int k = 1; k <= documents; k++) {
        std::string source = "D" + std::to_string(k) + ".TXT";
        WriteFile(Path(source), "document " + std::to_string(k));
        std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
        std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", source.c_str());
        // Cleared each time, so that no field of one document carries over to the next.
        std::memset(&pendingAdd, 0, sizeof pendingAdd);
        ASSERT_EQ(AddDocument(), 0) << source;
    }
    // The settings the test runs under come back once the documents are in.
    optionState.SettingsFlags = settings;
    chooserState.chosenDirectory[0] = 0;
}
