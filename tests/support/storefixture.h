// A temporary directory with a folder in it, and every seam reset, for the
// tests of the logic over the folder store (console message boxes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/store.h"
#include "tests/support/files.h"

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const
    {
        return dir + "/" + name;
    }
    // The texts of the boxes shown since the test began.
    std::vector<std::string> Boxes() const;

    // Creates FOLDER.KOV in the scratch directory and leaves it open.
    void NewFolder();
    // Writes `contents` to `name` in the scratch directory and files it as
    // the Add file chooser leaves it (chooserState.chosenDirectory the scratch directory).
    int Add(const std::string& name, const std::string& contents, const char* to = "", const char* from = "",
            const char* subject = "");
    // Files n small documents named D<k>.TXT holding "doc <k>".
    void AddMany(int n);
    // Closes the folder and opens it again, loading its index afresh.
    void Reopen();
    // Copies of the nodes of the DocList, head first.
    std::vector<DocNode> Nodes() const;

    std::string folder;  // the folder's path
    std::string dir;
};
