// The allocation sweep of the store: every allocation of loading and of an
// add fails in turn (the 1st, the 2nd, ...), until the operation gets through
// without one failing. Each failure shows its described message, the folder
// file is never harmed, and no block is left behind.
#include "platform/console/console.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

class AllocSweep : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
        AddMany(130);
        CloseFolder();
    }
};

TEST_F(AllocSweep, LoadingKeepsWhatItLoadedAndSaysWhy)
{
    const std::string before = ReadFile(folder);
    const int blocks = KernelLiveBlocks();
    int n = 1;
    for (; n < 1000; n++) {
        ConsoleResetMessageBoxes();
        KernelFailAllocAt(n);
        Reopen();
        KernelResetFaults();
        if (Boxes().empty()) break;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"?Global Allocate Failed"}) << n;
        EXPECT_EQ(folderState.docCount, n - 1) << n;
        CloseFolder();
        EXPECT_EQ(KernelLiveBlocks(), blocks) << n;
        EXPECT_EQ(ReadFile(folder), before) << n;
    }
    EXPECT_EQ(n, 131);
    EXPECT_EQ(folderState.docCount, 130);
    CloseFolder();
    EXPECT_EQ(KernelLiveBlocks(), blocks);
}

TEST_F(AllocSweep, AnAddWhoseNodeCannotBeMadeStillFilesTheDocument)
{
    const int blocks = KernelLiveBlocks();
    int n = 1;
    for (; n < 1000; n++) {
        Reopen();
        ConsoleResetMessageBoxes();
        KernelFailAllocAt(n);
        int added = Add("NEW" + std::to_string(n) + ".TXT", "new");
        KernelResetFaults();
        if (Boxes().empty()) {
            EXPECT_EQ(added, 0);
            break;
        }
        EXPECT_EQ(added, -1) << n;
        EXPECT_EQ(Boxes(), std::vector<std::string>{"AddDocument; Memory Allocation Failed."}) << n;
        // Filed all the same: the next load has it.
        Reopen();
        EXPECT_EQ(folderState.damaged, 0) << n;
        EXPECT_EQ(Nodes().back().docId, 130 + n) << n;
        CloseFolder();
        EXPECT_EQ(KernelLiveBlocks(), blocks) << n;
    }
    EXPECT_EQ(n, 2);
    CloseFolder();
    EXPECT_EQ(KernelLiveBlocks(), blocks);
}

}  // namespace
