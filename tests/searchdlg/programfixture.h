// The whole program in the test process, started on a folder written by the
// test, in a scratch directory that is also the current directory, with a
// WIN.INI of the test's own. Dialogs and boxes are answered by the test
// driver.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/win.h"
#include "tests/gui/testfolder.h"

// One document as the folder file holds it.
typedef FolderDocument FiledDocument;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the folder `name`, in blocks of 128 slots, dated 3/5/93.
    void WriteFolder(const std::string& name, const std::vector<FiledDocument>& docs);
    // WIN.INI's [KOV] SETTINGS value for the next start, and more lines of
    // its own (sections and keys).
    void WriteWinIni(WORD settings, const std::string& more = "");
    // Starts the program on the folder (none for an empty name).
    void Start(const std::string& folder);

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    bool Exists(const std::string& name) const;
    std::string ReadFile(const std::string& name) const;
    // The boxes shown since the start, as "text|style".
    std::vector<std::string> Boxes() const;
    // Clicks the row of list position `index` in the index view.
    void ClickRow(int index);
    void DoubleClickRow(int index);

    std::string dir;
    bool running = false;
};

// Saves the dialog as NAME.png in $QUORVANE_SHOTS when that is set, for a
// person to compare with its template.
void SaveShot(const TestDialog& d, const char* name);

// What a command prints, and how it ended.
struct CommandOutput {
    std::string text;
    int status;
};
CommandOutput RunCommand(const std::string& command);
