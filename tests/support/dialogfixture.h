// What the dialog tests share: a scratch directory that is also the current
// directory, an empty WIN.INI, a bare main window owning the dialogs, and
// folders made through the store itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "store/store.h"
#include "tests/support/dialogs.h"
#include "tests/support/files.h"

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const
    {
        return dir + "/" + name;
    }
    // Runs the dialog as its command does, owned by the main window.
    int Run(const char* templateName, DLGPROC proc);
    // The message boxes shown since the test began, as "text|caption|style",
    // the format of the whole-program fixture.
    std::vector<std::string> Boxes() const;
    std::string Profile(const char* key) const;

    // Creates `name` in the scratch directory as a folder of `documents`
    // small text documents and leaves it open.
    void MakeFolder(const std::string& name, int documents);

    std::string dir;
};
