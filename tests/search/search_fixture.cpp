/*
 * Builds a folder file in memory and resets the global state the searches share. Add grows the
 * byte image and appends a node holding the document's offset and size in it; Open writes the
 * image to disk, so it has to follow the last Add. SetUp and TearDown both reset faults and the
 * DocList, so neither carries over between tests.
 */
#include "search_fixture.h"

#include <cstdlib>
#include <cstring>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "search/search.h"
#include "tests/support/files.h"

void TestFolder::SetUp()
{
    dir = MakeTempDir("quorvane-search");
    ASSERT_FALSE(dir.empty());
    DosResetFaults();
    KernelResetFaults();
    ConsoleSetQuiet(true);
    ConsoleResetMessageBoxes();
    FreeDocList();
    folderState.folderStream = nullptr;
    // Filler that would match the strings the tests look for.
    filler = "\nneedle Smith alphabeta xyz\n";
    bytes = filler;
}

void TestFolder::TearDown()
{
    FreeHitList();
    FreeDocList();
    if (folderState.folderStream) DosStreamClose(folderState.folderStream);
    folderState.folderStream = nullptr;
    DosResetFaults();
    KernelResetFaults();
    RemoveTree(dir);
}

HGLOBAL TestFolder::Add(const DocFixture& doc)
{
    DocNode node = {};
    node.docId = (WORD)(folderState.docCount + 1);
    // Taken before the document's bytes are appended: the opening filler is 28 bytes, so a first
    // document of 5 bytes starts at 28 and the next at 28 + 5 + 28 = 61.
    node.dataPos = (DWORD)bytes.size();
    node.size = (DWORD)doc.bytes.size();
    node.flags = doc.flags;
    std::snprintf(node.to, sizeof node.to, "%s", doc.to.c_str());
    std::snprintf(node.from, sizeof node.from, "%s", doc.from.c_str());
    std::snprintf(node.subject, sizeof node.subject, "%s", doc.subject.c_str());
    std::snprintf(node.fileName, sizeof node.fileName, "%s", doc.fileName.c_str());
    bytes += doc.bytes + filler;
    EXPECT_EQ(AppendDocNode(&node), NODE_OK);
    return folderState.docTail;
}

void TestFolder::Open()
{
    std::string path = dir + "/F.KOV";
    WriteFile(path, bytes);
    folderState.folderStream = DosStreamOpen(path.c_str(), "rb");
    ASSERT_NE(folderState.folderStream, nullptr);
}
