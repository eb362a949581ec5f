/*
 * Gives a store test a scratch directory and reset global state, then drives the store through
 * those globals. Each helper fills in the state the store reads and calls the store function.
 * folderState.currentFileName has two roles: the folder's path when creating or opening, the
 * document's name when adding. NewFolder therefore comes before Add, which files into the open
 * folder.
 */
#include "tests/support/storefixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "state/state.h"

void StoreTest::SetUp()
{
    ResetState();
    dir = MakeTempDir("quorvane-store");
    // Stop here on an empty dir, or Path would build names in the root, such as "/FOLDER.KOV".
    ASSERT_FALSE(dir.empty());
    folder = Path("FOLDER.KOV");
    setenv("QUORVANE_WININI", Path("WIN.INI").c_str(), 1);
    KernelResetFaults();
    DosResetFaults();
    ConsoleResetMessageBoxes();
    ConsoleSetQuiet(true);
    std::snprintf(optionState.folderExtension, sizeof optionState.folderExtension, ".KOV");
    optionState.SettingsFlags = SF_ALL_COLUMNS;
    chooserState.chosenDirectory[0] = 0;
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
}

void StoreTest::TearDown()
{
    // Injected faults are cleared first so that they cannot disturb the closing and removal below.
    KernelResetFaults();
    DosResetFaults();
    CloseFolder();
    // Checked after CloseFolder, so a block still live here was leaked and fails the test.
    EXPECT_EQ(KernelLiveBlocks(), 0);
    RemoveTree(dir);
}

std::vector<std::string> StoreTest::Boxes() const
{
    std::vector<std::string> texts;
    for (const ConsoleMessageBox& b : ConsoleMessageBoxes()) texts.push_back(b.text);
    return texts;
}

void StoreTest::NewFolder()
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    ASSERT_EQ(CreateFolderFile(0), CREATE_FOLDER_OK);
}

int StoreTest::Add(const std::string& name, const std::string& contents, const char* to, const char* from,
                   const char* subject)
{
    WriteFile(Path(name), contents);
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", name.c_str());
    std::snprintf(pendingAdd.to, sizeof pendingAdd.to, "%s", to);
    std::snprintf(pendingAdd.from, sizeof pendingAdd.from, "%s", from);
    std::snprintf(pendingAdd.subject, sizeof pendingAdd.subject, "%s", subject);
    pendingAdd.year = 93;
    pendingAdd.month = 3;
    pendingAdd.day = 5;
    return AddDocument();
}

void StoreTest::AddMany(int n)
{
    // A failed assertion leaves only this helper; the calling test runs on unless it checks for
    // fatal failures.
    for (int k = 1; k <= n; k++)
        ASSERT_EQ(Add("D" + std::to_string(k) + ".TXT", "doc " + std::to_string(k)), 0) << k;
}

void StoreTest::Reopen()
{
    CloseFolder();
    // Set again because Add leaves a document's name here.
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    ASSERT_EQ(OpenFolderFile(), 0);
}

std::vector<DocNode> StoreTest::Nodes() const
{
    std::vector<DocNode> nodes;
    DocWalk walk;
    for (const DocNode* node = FirstDoc(&walk, folderState.docHead); node; node = NextDoc(&walk))
        nodes.push_back(*node);
    return nodes;
}
