// Small files made by the tests: a scratch directory per test and the bytes
// of the files the readers are given.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "store/store.h"

class ScratchFiles : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes `bytes` to `name` in the scratch directory; answers the path.
    std::string Write(const std::string& name, const std::string& bytes);
    // Opens a written file for reading; the test closes it.
    DosStream* Open(const std::string& path);
    std::string dir;
};

// Empties To, From and Subject as the Add Document dialog does before it
// calls a reader.
void EmptyFields();

// A Word document with the first word `magic`, the block position stored at
// `positionOffset`, and at `blockPos` a 16-bit byte count followed by the
// strings, each a length byte and its text; cut or padded to `length` bytes
// when that is given.
std::string WordDocument(unsigned magic, int positionOffset, unsigned blockPos,
                         const std::vector<std::string>& strings, size_t length = 0);
