// Movable memory: handles, lock counts, contents, refusals of bad handles, the
// fault hooks, a full folder's worth of live blocks, and runs of blocks made
// over one piece of memory.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/testing/faults.h"

namespace {

// Each test must free whatever it allocates: the count of live blocks is noted before it and
// compared after it. The comparison is with that earlier count, not with zero, so blocks that were
// alive already do no harm. Faults are cleared on both sides, so one that was armed but did not
// fire cannot reach the next test.
class Memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        KernelResetFaults();
        liveBefore = KernelLiveBlocks();
    }
    void TearDown() override
    {
        KernelResetFaults();
        EXPECT_EQ(KernelLiveBlocks(), liveBefore) << "a test leaked blocks";
    }
    int liveBefore = 0;
};

TEST_F(Memory, BlockKeepsItsContentsAcrossLocksAndCountsNest)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 122);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GlobalSize(h), 122u);
    // For a valid block the flags carry its lock count here: 0 now, 2 after two locks.
    EXPECT_EQ(GlobalFlags(h), 0u);

    char* p = (char*)GlobalLock(h);
    ASSERT_NE(p, nullptr);
    std::memset(p, 'x', 122);
    std::strcpy(p, "To Someone");
    char* again = (char*)GlobalLock(h);
    EXPECT_EQ(again, p);
    EXPECT_EQ(GlobalFlags(h), 2u);
    // GlobalUnlock returns true only while locks remain. The second call brings the count to 0 and
    // returns false, and so does the third, which must not take the count below 0.
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    EXPECT_FALSE(GlobalUnlock(h)) << "now unlocked";
    EXPECT_FALSE(GlobalUnlock(h)) << "an unlocked block cannot be unlocked further";
    EXPECT_EQ(GlobalFlags(h), 0u);

    p = (char*)GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "To Someone");
    // The text and its ending zero fill bytes 0 to 10, so the last byte still holds the 'x' from
    // the memset and shows that the whole block was kept.
    EXPECT_EQ(p[121], 'x');
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0u);
}

TEST_F(Memory, ZeroInitClearsEveryByte)
{
    // Dirty the heap first so that zeroed memory is not an accident.
    for (DWORD size : {1u, 122u, 4096u, 70000u}) {
        HGLOBAL dirty = GlobalAlloc(GMEM_MOVEABLE, size);
        ASSERT_NE(dirty, 0u);
        std::memset(GlobalLock(dirty), 0xAB, size);
        GlobalUnlock(dirty);
        GlobalFree(dirty);

        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        ASSERT_NE(h, 0u);
        const unsigned char* p = (const unsigned char*)GlobalLock(h);
        ASSERT_NE(p, nullptr);
        for (DWORD i = 0; i < size; i++) ASSERT_EQ(p[i], 0) << "size " << size << " byte " << i;
        GlobalUnlock(h);
        GlobalFree(h);

        // The local request is capped at 65535, so the round of 70000 asks for less here than from
        // the global heap.
        HLOCAL l = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, (UINT)(size > 65535 ? 65535 : size));
        ASSERT_NE(l, 0u);
        const unsigned char* q = (const unsigned char*)LocalLock(l);
        // The bound is the size the block reports, so bytes given beyond the request are checked
        // too.
        for (UINT i = 0; i < LocalSize(l); i++) ASSERT_EQ(q[i], 0);
        LocalUnlock(l);
        LocalFree(l);
    }
}

TEST_F(Memory, HandlesThatNameNoBlockAreRefused)
{
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_EQ(GlobalFree(freed), 0u);
    HLOCAL local = LocalAlloc(LMEM_MOVEABLE, 16);
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(local, 0u);
    ASSERT_NE(global, 0u);

    // Four kinds of bad handle go through the same global calls. The local one names a living
    // block, but of the other heap.
    struct Case {
        const char* what;
        HGLOBAL h;
    } cases[] = {
        {"none", 0},
        {"freed", freed},
        {"never handed out", 0x00FFFFF0u},
        {"a local handle", local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GlobalLock(c.h), nullptr);
        EXPECT_FALSE(GlobalUnlock(c.h));
        EXPECT_EQ(GlobalSize(c.h), 0u);
        EXPECT_EQ(GlobalFlags(c.h), (UINT)GMEM_INVALID_HANDLE);
        // GlobalFree returns 0 on success and the handle itself on refusal, so for handle 0 the
        // result could not tell the two apart.
        if (c.h != 0) {
            EXPECT_EQ(GlobalFree(c.h), c.h);
        }
    }
    EXPECT_EQ(LocalLock(global), nullptr) << "a global handle is no local one";
    EXPECT_EQ(LocalFree(global), global);
    // Both living blocks have come through the calls of the wrong heap and are still freed by
    // their own.
    EXPECT_EQ(LocalFree(local), 0u);
    EXPECT_EQ(GlobalFree(global), 0u);
}

TEST_F(Memory, AHandleKeptAfterFreeDoesNotReachTheNextBlock)
{
    HGLOBAL old = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_EQ(GlobalFree(old), 0u);
    // The same size is asked for again, which makes reuse of the freed place likely. The handle
    // must differ even then, or the old one would reach the new block.
    HGLOBAL fresh = GlobalAlloc(GMEM_MOVEABLE, 32);
    ASSERT_NE(fresh, 0u);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(GlobalLock(old), nullptr);
    EXPECT_EQ(GlobalFree(old), old);
    EXPECT_EQ(GlobalSize(fresh), 32u) << "the stale free must not have touched it";
    GlobalFree(fresh);
}

TEST_F(Memory, ALockedBlockIsNotFreed)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    char* p = (char*)GlobalLock(h);
    std::strcpy(p, "kept");
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_STREQ(p, "kept");
    // The refused free leaves the lock count at 1, so a single unlock is enough before the real
    // free.
    EXPECT_EQ(GlobalFlags(h), 1u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0u);

    HLOCAL l = LocalAlloc(LMEM_MOVEABLE, 8);
    LocalLock(l);
    EXPECT_EQ(LocalFree(l), l);
    LocalUnlock(l);
    EXPECT_EQ(LocalFree(l), 0u);
}

TEST_F(Memory, TheNthAllocationFailsOnceAndCountsBothHeaps)
{
    for (int n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        // The fault counts calls from here on, over both heaps together. With n = 2 the first
        // global call succeeds, the local call after it fails, and calls 3 to 6 succeed again.
        KernelFailAllocAt(n);
        HANDLE got[6];
        for (int i = 0; i < 6; i++) {
            got[i] = i % 2 ? LocalAlloc(LMEM_MOVEABLE, 10) : GlobalAlloc(GMEM_MOVEABLE, 10);
            EXPECT_EQ(got[i] == 0, i + 1 == n) << "call " << i + 1;
        }
        for (int i = 0; i < 6; i++) {
            if (got[i] == 0) continue;
            // Odd places came from the local heap and must go back to it, as GlobalFree refuses a
            // local handle.
            if (i % 2)
                LocalFree(got[i]);
            else
                GlobalFree(got[i]);
        }
    }
}

TEST_F(Memory, TheNthLockFailsAndLeavesTheCountAlone)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
    HLOCAL l = LocalAlloc(LMEM_MOVEABLE, 10);
    for (int n = 1; n <= 3; n++) {
        SCOPED_TRACE(n);
        KernelFailLockAt(n);
        for (int i = 1; i <= 3; i++) {
            // The order is global, local, global, so n = 2 puts the fault on LocalLock and shows
            // that both kinds share one count.
            void* p = i == 2 ? LocalLock(l) : GlobalLock(h);
            EXPECT_EQ(p == nullptr, i == n) << "call " << i;
            if (p) {
                if (i == 2)
                    LocalUnlock(l);
                else
                    GlobalUnlock(h);
            }
        }
        // A failed lock is not followed by an unlock, so 0 here means that it added nothing to the
        // count.
        EXPECT_EQ(GlobalFlags(h), 0u);
        EXPECT_NE(GlobalLock(h), nullptr) << "the fault fires once";
        GlobalUnlock(h);
    }
    // Both faults are armed and then cleared before any call, so the allocation and the lock below
    // must succeed.
    KernelFailAllocAt(1);
    KernelFailLockAt(1);
    KernelResetFaults();
    HGLOBAL after = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_NE(after, 0u);
    EXPECT_NE(GlobalLock(after), nullptr);
    GlobalUnlock(after);
    GlobalFree(after);
    GlobalFree(h);
    LocalFree(l);
}

TEST_F(Memory, AFullFolderOfBlocksLivesAtOnce)
{
    const int kDocs = 65535;
    std::vector<HGLOBAL> handles(kDocs);
    std::set<HGLOBAL> distinct;
    for (int i = 0; i < kDocs; i++) {
        handles[i] = GlobalAlloc(GMEM_MOVEABLE, 122);
        ASSERT_NE(handles[i], 0u) << i;
        int* p = (int*)GlobalLock(handles[i]);
        ASSERT_NE(p, nullptr);
        p[0] = i;
        // Int 29 covers bytes 116 to 119, the last whole int in 122 bytes. Marks near both ends,
        // one the complement of the other, reveal a neighbour writing over the block.
        p[29] = ~i;
        GlobalUnlock(handles[i]);
        distinct.insert(handles[i]);
    }
    EXPECT_EQ((int)distinct.size(), kDocs);
    EXPECT_EQ(KernelLiveBlocks(), liveBefore + kDocs);
    // Free every other block, then fill the holes again: the rest stay intact.
    for (int i = 0; i < kDocs; i += 2) ASSERT_EQ(GlobalFree(handles[i]), 0u);
    for (int i = 0; i < kDocs; i += 2) {
        // The new handle replaces the freed one in its place, so the loops below can treat old and
        // refilled blocks alike.
        handles[i] = GlobalAlloc(GMEM_MOVEABLE, 122);
        ASSERT_NE(handles[i], 0u);
        int* p = (int*)GlobalLock(handles[i]);
        p[0] = i;
        p[29] = ~i;
        GlobalUnlock(handles[i]);
    }
    for (int i = 0; i < kDocs; i++) {
        int* p = (int*)GlobalLock(handles[i]);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p[0], i);
        ASSERT_EQ(p[29], ~i);
        GlobalUnlock(handles[i]);
    }
    for (HGLOBAL h : handles) ASSERT_EQ(GlobalFree(h), 0u);
}

// A run of 10 blocks of 6 bytes, 4 to a group: groups 32 bytes apart, cells 8
// apart. Each cell starts as the caller left it ("k" and its number); its
// first lock makes it "made", its number and the run's context; a cell
// found otherwise than the caller left it becomes "lost".
const GlobalRunShape* RunShape()
{
    // In order: 6 bytes a block, 8 from cell to cell, 4 cells a group, 32 from group to group, the
    // function for the first lock, and its context. The context is null in this shared shape, and
    // the function reads through it, so a caller must work on a copy with the context filled in.
    static const GlobalRunShape shape = {6,
                                         8,
                                         4,
                                         32,
                                         [](void* context, DWORD k, void* block) {
                                             char* p = (char*)block;
                                             bool asLeft = p[0] == 'k' && p[1] == (char)k;
                                             // Four bytes without an ending zero: the block is no
                                             // C string and has to be read by length.
                                             std::memcpy(p, asLeft ? "made" : "lost", 4);
                                             p[4] = (char)k;
                                             p[5] = *(char*)context;
                                         },
                                         nullptr};
    return &shape;
}

char runContext = 'c';

// Lays out the cells as their owner would leave them and makes a run over them. The memory holds 3
// groups of 4, so count may be 12 at most. Cell 9 lies in group 2 at place 1, so at byte 2 * 32 +
// 1 * 8 = 72.
GlobalRun MakeRun(DWORD count)
{
    char* memory = (char*)GlobalRunMemory(3 * 32);
    if (!memory) return GlobalRun{0, 0, FALSE};
    // The filler is not 'k', so a first lock that looked at a wrong place would find no mark and
    // write "lost".
    std::memset(memory, '-', 3 * 32);
    for (DWORD k = 0; k < count; k++) {
        memory[k / 4 * 32 + k % 4 * 8] = 'k';
        memory[k / 4 * 32 + k % 4 * 8 + 1] = (char)k;
    }
    GlobalRunShape shape = *RunShape();
    // The context is used at a block's first lock, long after this function has returned, so it
    // points to a variable that outlives the call.
    shape.context = &runContext;
    return GlobalAllocRun(memory, count, &shape);
}

TEST_F(Memory, ARunMakesEachBlockWhereItsShapePutsItAtItsFirstLock)
{
    GlobalRun run = MakeRun(10);
    ASSERT_EQ(run.made, 10u);
    ASSERT_NE(run.first, 0u);
    // The blocks count as live from the start, before any of them has been locked.
    EXPECT_EQ(KernelLiveBlocks(), liveBefore + 10);
    char* first = nullptr;
    // Made in any order: the last, then the first, then the rest.
    for (DWORD k : {9u, 0u, 5u, 4u, 3u, 1u, 2u, 8u, 7u, 6u}) {
        HGLOBAL h = run.first + k;
        EXPECT_EQ(GlobalSize(h), 6u);
        char* p = (char*)GlobalLock(h);
        ASSERT_NE(p, nullptr) << k;
        // Built with a length, because block 0 holds a zero byte as its number.
        EXPECT_EQ(std::string(p, 6), std::string("made") + (char)k + 'c') << k;
        if (k == 0) first = p;
        if (first) {
            // Block 5, for example, must lie 1 * 32 + 1 * 8 = 40 bytes after block 0.
            EXPECT_EQ(p - first, (long)(k / 4 * 32 + k % 4 * 8)) << k;
        }
        // This also exposes a second making: the cell would then start with 'k' and 'e', which
        // does not match its number, and turn into "lost".
        std::memcpy(p, "kept", 4);
        EXPECT_EQ(GlobalFlags(h), 1u);
        EXPECT_FALSE(GlobalUnlock(h));
    }
    // A second lock finds the block as it was left, not made again.
    for (DWORD k = 0; k < 10; k++) {
        char* p = (char*)GlobalLock(run.first + k);
        EXPECT_EQ(std::string(p, 4), "kept") << k;
        GlobalUnlock(run.first + k);
    }
    for (DWORD k = 0; k < 10; k++) EXPECT_EQ(GlobalFree(run.first + k), 0u);
}

TEST_F(Memory, ARunsBlocksAreFreedOneByOneAndRefusedAfterwards)
{
    GlobalRun run = MakeRun(10);
    ASSERT_EQ(run.made, 10u);
    // The handles of a run are consecutive, so block k is named by first + k.
    HGLOBAL locked = run.first + 3;
    ASSERT_NE(GlobalLock(locked), nullptr);
    EXPECT_EQ(GlobalFree(locked), locked) << "a locked block stays";
    GlobalUnlock(locked);
    EXPECT_EQ(GlobalFree(run.first + 3), 0u);
    EXPECT_EQ(GlobalLock(run.first + 3), nullptr) << "freed";
    EXPECT_EQ(GlobalFree(run.first + 3), run.first + 3) << "freed twice";
    EXPECT_EQ(GlobalFlags(run.first + 3), (UINT)GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(run.first + 10), nullptr) << "past the run";
    // The handle is that of a living block but for its top bit, which alone must be enough for a
    // refusal.
    EXPECT_EQ(GlobalLock((run.first + 4) | 0x80000000), nullptr) << "a local handle's kind";
    EXPECT_EQ(KernelLiveBlocks(), liveBefore + 9);
    for (DWORD k = 0; k < 10; k++)
        if (k != 3) {
            EXPECT_EQ(GlobalFree(run.first + k), 0u);
        }
    EXPECT_EQ(KernelLiveBlocks(), liveBefore);
    // The next run may take the same numbers; the old handles stay refused.
    GlobalRun next = MakeRun(10);
    ASSERT_EQ(next.made, 10u);
    // All ten old handles are tried, including those whose places the new run may have taken over.
    for (DWORD k = 0; k < 10; k++) EXPECT_EQ(GlobalLock(run.first + k), nullptr) << k;
    for (DWORD k = 0; k < 10; k++) GlobalFree(next.first + k);
}

TEST_F(Memory, EachBlockOfARunIsOneAllocationAndOneLockForTheFaultSeams)
{
    // Each row arms one fault at its nth call and gives the number of blocks still made. An
    // allocation fault at 4 leaves 3 blocks, so the memory under the run is not counted as an
    // allocation. A fault at 11 lies past the tenth block and leaves the run whole.
    const struct {
        void (*fail)(int);
        int n;
        DWORD made;
        BOOL lockFailed;
    } cases[] = {
        {KernelFailAllocAt, 1, 0, FALSE}, {KernelFailAllocAt, 4, 3, FALSE},   {KernelFailLockAt, 1, 0, TRUE},
        {KernelFailLockAt, 10, 9, TRUE},  {KernelFailAllocAt, 11, 10, FALSE},
    };
    for (const auto& c : cases) {
        c.fail(c.n);
        GlobalRun run = MakeRun(10);
        // Cleared before the checks, as a fault still armed, like the one at 11, could fire in the
        // calls below.
        KernelResetFaults();
        EXPECT_EQ(run.made, c.made) << c.n;
        // The flag tells a failed lock from a failed allocation, and is expected only when the run
        // stopped short.
        EXPECT_EQ(run.lockFailed, c.made < 10 ? c.lockFailed : FALSE) << c.n;
        EXPECT_EQ(run.first == 0, c.made == 0) << c.n;
        EXPECT_EQ(KernelLiveBlocks(), liveBefore + (int)c.made);
        if (c.made > 0) {
            EXPECT_EQ(GlobalLock(run.first + c.made), nullptr) << "no block past the fault";
        }
        // The blocks made before the fault are valid and remain the caller's to free.
        for (DWORD k = 0; k < run.made; k++) EXPECT_EQ(GlobalFree(run.first + k), 0u);
    }
}

TEST_F(Memory, ManyRunsLiveAtOnce)
{
    // A folder read block by block: 512 runs of 128 blocks each.
    const int kRuns = 512;
    std::vector<GlobalRun> runs;
    // Blocks of 4 bytes lie close together, 128 in a single group of 512 bytes. No function is
    // given for the first lock, so a block is found just as the caller wrote it.
    GlobalRunShape shape = {4, 4, 128, 512, nullptr, nullptr};
    for (int r = 0; r < kRuns; r++) {
        int* memory = (int*)GlobalRunMemory(512);
        ASSERT_NE(memory, nullptr);
        // Every int in all the runs gets a number of its own, from 0 to 65535: block 5 of run 2
        // holds 261. A handle leading to another run's memory would show a wrong number below.
        for (int k = 0; k < 128; k++) memory[k] = r * 128 + k;
        runs.push_back(GlobalAllocRun(memory, 128, &shape));
        ASSERT_EQ(runs.back().made, 128u);
    }
    std::set<HGLOBAL> distinct;
    for (int r = 0; r < kRuns; r++)
        for (DWORD k = 0; k < 128; k++) {
            distinct.insert(runs[r].first + k);
            int* p = (int*)GlobalLock(runs[r].first + k);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(*p, r * 128 + (int)k);
            GlobalUnlock(runs[r].first + k);
        }
    // No handle may be given out twice while all 65536 blocks are alive.
    EXPECT_EQ(distinct.size(), (size_t)kRuns * 128);
    for (const GlobalRun& run : runs)
        for (DWORD k = 0; k < 128; k++) ASSERT_EQ(GlobalFree(run.first + k), 0u);
}

}  // namespace
