// A folder made by the test: a file of document bytes, each placed after a
// run of filler so that nothing before or after a document's own bytes can be
// taken for it, and a DocList whose nodes point at them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "store/store.h"

struct DocFixture {
    std::string fileName = "DOC     TXT ";  // 12 characters, as stored
    std::string to, from, subject;
    std::string bytes;
    WORD flags = 0;
};

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Appends a document's bytes to the folder file and its node to the DocList.
    HGLOBAL Add(const DocFixture& doc);
    // Writes the folder file and opens it as folderStream.
    void Open();
    std::string dir;
    std::string bytes;   // the folder file being made
    std::string filler;  // what surrounds every document
};
