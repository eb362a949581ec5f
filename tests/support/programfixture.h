// A fresh start of the whole program in the test process for each test: a
// temporary directory that is also the working directory, a WIN.INI of the
// test's own there, and the test driver answering dialogs and message boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/win.h"
#include "tests/support/folderbytes.h"

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program as the desktop would, with this command line (a
    // folder to open, or nothing).
    void Start(const std::string& cmdLine = "");
    // The Exit command, the message loop to its end and the clean-up.
    void Exit();

    std::string Path(const std::string& name) const
    {
        return dir + "/" + name;
    }
    // Writes the folder `name` of these documents, in blocks of 128 slots,
    // dated 3/5/93.
    void WriteFolder(const std::string& name, const std::vector<FolderDocument>& docs);
    // WIN.INI's [KOV] SETTINGS value for the next start, and more lines of
    // its own (sections and keys).
    void WriteWinIni(WORD settings, const std::string& more = "");
    // Files of the test's directory, by name.
    void WriteFile(const std::string& name, const std::string& bytes);
    std::string ReadFile(const std::string& name) const;
    long FileSize(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // A key of [KOV], "<absent>" when it is not there.
    std::string ProfileKey(const char* key) const;
    std::string WindowTitle() const;
    // The boxes shown since the start, as "text|caption|style".
    std::vector<std::string> Boxes() const;
    // Clicks the row of list position `index` in the index view.
    void ClickRow(int index);
    void DoubleClickRow(int index);

    std::string dir;
    std::string winIni;
    bool running = false;
};

// The fixed font's cell in the main window.
struct Cell {
    int width;
    int height;
};
Cell MainWindowCell();
