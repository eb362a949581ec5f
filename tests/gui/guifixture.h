// A fresh start of the whole program for each test: a temporary directory as
// the working directory, a WIN.INI there that does not exist yet, and the
// test driver answering dialogs and message boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/win.h"
#include "tests/gui/testfolder.h"

// A document of a folder written by the test.
typedef FolderDocument TestDocument;

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program as the desktop would, with this command line.
    void Start(const char* cmdLine = "");
    // The Exit command, the message loop to its end and the clean-up.
    void Exit();

    // A folder file holding these documents, in blocks of 128 slots.
    void WriteFolder(const std::string& name, const std::vector<TestDocument>& docs);
    void WriteTextFile(const std::string& name, const std::string& text);
    std::string ReadWholeFile(const std::string& name) const;
    long FileSize(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // A key of [KOV], "<absent>" when it is not there.
    std::string ProfileKey(const char* key) const;
    std::string WindowTitle() const;
    // The boxes shown since the start, as "text|caption|style".
    std::vector<std::string> Boxes() const;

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
