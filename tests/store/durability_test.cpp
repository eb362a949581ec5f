// What an add promises a crash or a second program: the folder is locked
// for the whole add, the document's bytes are on the disk before an index
// entry points at them, and an entry that could not be made durable is taken
// back. Watched from the host's side of every sync the folder makes: this
// executable's own fdatasync() stands in for the C library's, looks at the
// file as the disk then holds it, asks whether the folder is locked, and can
// fail the call as a full or broken disk would.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "state/state.h"
#include "tests/support/storefixture.h"

namespace {

// One sync of the folder, as the disk held it at that moment.
struct SyncSeen {
    std::string bytes;  // the whole folder file
    bool locked;        // another open of the file could not take the lock
};

struct SyncWatch {
    std::string folder;  // "" : not watching
    std::vector<SyncSeen> seen;
    long failAt = 0;  // the n-th watched sync fails (0: none)
} watch;

bool IsFolder(int fd)
{
    struct stat a, b;
    return !watch.folder.empty() && fstat(fd, &a) == 0 && stat(watch.folder.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool LockedElsewhere(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool taken = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (taken) flock(fd, LOCK_UN);
    close(fd);
    return !taken;
}

}  // namespace

extern "C" int fdatasync(int fd)
{
    if (IsFolder(fd)) {
        watch.seen.push_back({ReadFile(watch.folder), LockedElsewhere(watch.folder)});
        if ((long)watch.seen.size() == watch.failAt) {
            errno = EIO;
            return -1;
        }
    }
    return (int)syscall(SYS_fdatasync, fd);
}

namespace {

class AddDurabilityTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        NewFolder();
        AddMany(2);
    }
    void TearDown() override
    {
        watch = SyncWatch();
        StoreTest::TearDown();
    }
    // Files THIRD.TXT with the syncs watched; answers AddDocument's result.
    int WatchedAdd(long failAt = 0)
    {
        watch = SyncWatch();
        watch.folder = folder;
        watch.failAt = failAt;
        int result = Add("THIRD.TXT", "third document");
        watch.folder.clear();
        return result;
    }
    // The ID word of the third slot of the first block.
    static unsigned ThirdSlotId(const std::string& bytes)
    {
        return U16(bytes, 260 + 2 * INDEX_ENTRY_SIZE);
    }
};

TEST_F(AddDurabilityTest, EverySyncOfAnAddHappensUnderTheFolderLock)
{
    ASSERT_EQ(WatchedAdd(), 0);
    ASSERT_FALSE(watch.seen.empty());
    for (size_t k = 0; k < watch.seen.size(); k++) EXPECT_TRUE(watch.seen[k].locked) << "sync " << k + 1;
    // And the lock is given back when the add ends.
    EXPECT_FALSE(LockedElsewhere(folder));
}

TEST_F(AddDurabilityTest, TheBytesAreOnDiskBeforeTheEntryThatPointsAtThem)
{
    long before = FileSize(folder);
    ASSERT_EQ(WatchedAdd(), 0);
    // A sync that holds the document's bytes while its slot is still free...
    size_t dataSynced = watch.seen.size();
    for (size_t k = 0; k < watch.seen.size(); k++) {
        const std::string& b = watch.seen[k].bytes;
        if ((long)b.size() > before && b.find("third document", (size_t)before) != std::string::npos &&
            ThirdSlotId(b) == 0) {
            dataSynced = k;
            break;
        }
    }
    ASSERT_LT(dataSynced, watch.seen.size()) << "no sync had the bytes without the entry";
    // ...and a later one that holds the entry and the folder's last ID.
    const std::string& last = watch.seen.back().bytes;
    EXPECT_GT(watch.seen.size(), dataSynced + 1);
    EXPECT_EQ(ThirdSlotId(last), 3u);
    EXPECT_EQ(U16(last, POS_LAST_DOC_ID), 3u);
}

// A crash after any sync leaves at most a gap in the IDs: at no sync does a
// slot hold an ID that lastDocId has not yet counted, and one sync holds the
// new lastDocId while the slot is still free.
TEST_F(AddDurabilityTest, TheIdIsOnDiskBeforeTheSlotThatUsesIt)
{
    ASSERT_EQ(WatchedAdd(), 0);
    bool idBeforeSlot = false;
    for (size_t k = 0; k < watch.seen.size(); k++) {
        const std::string& b = watch.seen[k].bytes;
        EXPECT_LE(ThirdSlotId(b), U16(b, POS_LAST_DOC_ID)) << "sync " << k + 1;
        if (ThirdSlotId(b) == 0 && U16(b, POS_LAST_DOC_ID) == 3) idBeforeSlot = true;
    }
    EXPECT_TRUE(idBeforeSlot);
}

TEST_F(AddDurabilityTest, AnEntryThatCannotBeSyncedIsTakenBack)
{
    std::string before = ReadFile(folder);
    // The first run shows how many syncs an add makes; the last one makes
    // the ID and the entry durable.
    ASSERT_EQ(WatchedAdd(), 0);
    long syncs = (long)watch.seen.size();
    ASSERT_GE(syncs, 2);
    Reopen();
    ASSERT_EQ(folderState.docCount, 3);

    // Again on a fresh folder of two documents, with that sync failing.
    CloseFolder();
    WriteFile(folder, before);
    Reopen();
    ConsoleResetMessageBoxes();
    EXPECT_EQ(WatchedAdd(syncs), -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Crash ?Disk Error -  11."});
    EXPECT_EQ(lastStoreError.step, STEP_ADD_ENTRY_WRITE);
    EXPECT_EQ(lastStoreError.hostErrno, EIO);
    std::string after = ReadFile(folder);
    EXPECT_EQ(ThirdSlotId(after), 0u) << "the slot still holds the entry";
    EXPECT_EQ(U16(after, POS_LAST_DOC_ID), 2u);
    Reopen();
    EXPECT_EQ(folderState.damaged, 0);
    EXPECT_EQ(folderState.docCount, 2);
    // The next add finds the same slot and the same ID.
    ASSERT_EQ(Add("FOURTH.TXT", "fourth"), 0);
    EXPECT_EQ(ThirdSlotId(ReadFile(folder)), 3u);
}

}  // namespace
