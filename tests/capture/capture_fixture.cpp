/*
 * Gives each capture test its own scratch directory and builds the bytes the readers are fed.
 * SetUp and TearDown both clear platform faults, so one that a test arms cannot reach the next. A
 * file goes through Write before Open, and EmptyFields resets the shared pendingAdd before a
 * reader is called.
 */
#include "platform/testing/faults.h"
#include "capture_fixture.h"

#include "tests/support/files.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

void ScratchFiles::SetUp()
{
    dir = MakeTempDir("quorvane-capture");
    ASSERT_FALSE(dir.empty());
    DosResetFaults();
}

void ScratchFiles::TearDown()
{
    DosResetFaults();
    RemoveTree(dir);
}

std::string ScratchFiles::Write(const std::string& name, const std::string& bytes)
{
    std::string path = dir + "/" + name;
    WriteFile(path, bytes);
    return path;
}

DosStream* ScratchFiles::Open(const std::string& path)
{
    DosStream* s = DosStreamOpen(path.c_str(), "rb");
    EXPECT_NE(s, nullptr) << path;
    return s;
}

void EmptyFields()
{
    pendingAdd.to[0] = 0;
    pendingAdd.from[0] = 0;
    pendingAdd.subject[0] = 0;
}

std::string WordDocument(unsigned magic, int positionOffset, unsigned blockPos,
                         const std::vector<std::string>& strings, size_t length)
{
    std::string block;
    for (const std::string& s : strings) {
        block += (char)s.size();
        block += s;
    }
    // The count includes its own two bytes: the single string "AB" makes a block of 3 and a count
    // of 5, stored low byte first.
    size_t count = block.size() + 2;
    block.insert(0, 1, (char)(count >> 8));
    block.insert(0, 1, (char)(count & 0xFF));

    std::string doc(std::max<size_t>(positionOffset + 4, blockPos + block.size()), '\0');
    doc[0] = (char)(magic & 0xFF);
    doc[1] = (char)(magic >> 8);
    for (int i = 0; i < 4; i++) doc[positionOffset + i] = (char)((blockPos >> (8 * i)) & 0xFF);
    doc.replace(blockPos, block.size(), block);
    if (length) doc.resize(length, '\0');
    return doc;
}
