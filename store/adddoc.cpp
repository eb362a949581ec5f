// Filing one document: finding its slot, appending an index block when the
// last one is full, storing its data, handing out its ID, writing its
// IndexEntry and appending its node to the DocList.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"
#include "store/addsource.h"
#include "store/chain.h"

PendingAdd pendingAdd;

namespace {

// The largest folder a 32-bit position can address.
const int64_t MAX_FOLDER_SIZE = 0xFFFFFFFFLL;

// Walks the chain from the block at `pos` (the last one, as the check found
// it) to its end and finds the first free slot in the last block; *slotPos is
// 0 when that block is full.
FolderDamage FindFreeSlot(ChainWalk* walk, DWORD pos, DWORD* slotPos)
{
    for (;;) {
        FolderDamage damage = EnterBlock(walk, pos);
        if (damage != DAMAGE_NONE) return damage;
        if (walk->nextBlockPos == 0) break;
        pos = walk->nextBlockPos;
    }
    BYTE slot[INDEX_ENTRY_SIZE];
    *slotPos = 0;
    for (int k = 0; k < walk->header.slotsPerBlock; k++) {
        if (DosRead(walk->stream, slot, sizeof slot) != sizeof slot) return DAMAGE_UNREADABLE;
        if (slot[0] == 0 && slot[1] == 0) {
            *slotPos = walk->blockPos + 4 + (DWORD)k * INDEX_ENTRY_SIZE;
            break;
        }
    }
    return DAMAGE_NONE;
}

// Writes `count` zero bytes at the current pos.
int WriteZeros(DosStream* s, int64_t count)
{
    static const BYTE zeros[1 << 16] = {};
    while (count > 0) {
        size_t n = count < (int64_t)sizeof zeros ? (size_t)count : sizeof zeros;
        if (DosWrite(s, zeros, n) != n) return -1;
        count -= (int64_t)n;
    }
    return 0;
}

// A document whose bytes are in the folder and whose ID is handed out, its
// entry waiting for the bytes to reach the disk.
struct WaitingEntry {
    IndexEntry entry;
    DWORD slotPos;
    PendingAdd fields;                // as entered, for its node
    char deletePath[HOST_PATH_ROOM];  // the source to delete once filed, or ""
};

// The documents of the batch being filed. Their bytes and the folder's
// lastDocId are synced once, then their entries are written and synced
// once: no entry ever points at bytes that may not be on the disk yet.
struct AddBatch {
    bool open;
    bool fresh;  // nobody else wrote into the folder since it was loaded
    WORD lastDocIdBefore;
    std::vector<WaitingEntry> waiting;
    std::vector<WORD> ids;  // of each document taken, once filed; 0 when it was not
    bool listed;            // every filed document is in the DocList
} addBatch;

// The slot after the last waiting one, in the block the walk ended in; 0
// when that block is full.
DWORD SlotAfterWaiting(const ChainWalk* walk)
{
    DWORD next = addBatch.waiting.back().slotPos + INDEX_ENTRY_SIZE;
    return next < walk->blockPos + BlockBytes(walk) ? next : 0;
}

// The new ID, one more than the larger of lastDocId and the highest ID,
// written at its place in the header (synced with the bytes).
int WriteNextId(const FolderExtent* extent, WORD* docId)
{
    DosStream* folder = folderState.folderStream;
    WORD lastDocId = extent->header.lastDocId;
    WORD highest = extent->highestId > lastDocId ? extent->highestId : lastDocId;
    *docId = (WORD)(highest + 1);
    if (addBatch.waiting.empty()) addBatch.lastDocIdBefore = lastDocId;
    if (DosSeek(folder, POS_LAST_DOC_ID, SEEK_SET) != 0 || DosWriteU16(folder, *docId) != 0 ||
        DosFlush(folder) != 0) {
        ShowDiskError(STEP_ADD_ID_WRITE, errno);
        return 0;
    }
    return 1;
}

// The entry of the document just stored, as it will be written.
void WaitForSync(DWORD slotPos, const StoredData* stored, WORD docId)
{
    WaitingEntry w;
    std::memset(&w, 0, sizeof w);
    IndexEntry* e = &w.entry;
    e->docId = docId;
    e->dataPos = stored->dataPos;
    StoreTextField(e->to, 20, pendingAdd.to);
    StoreTextField(e->from, 20, pendingAdd.from);
    StoreTextField(e->subject, 40, pendingAdd.subject);
    e->year = (BYTE)(pendingAdd.year & 0xFF);
    e->month = (BYTE)(pendingAdd.month & 0xFF);
    e->day = (BYTE)(pendingAdd.day & 0xFF);
    BuildStoredFileName(folderState.currentFileName, e->fileName);
    e->size = stored->size;
    e->flags = addSource.flags;
    w.slotPos = slotPos;
    w.fields = pendingAdd;
    // Only a document that is safely filed has its source deleted; a source
    // the caller holds open is the caller's to remove, since its name may no
    // longer lead to it.
    if (!(e->flags & FLAG_EXTERNAL) && !addSource.given && (optionState.SettingsFlags & SF_DELETE_ADDED))
        std::snprintf(w.deletePath, sizeof w.deletePath, "%s", addSource.path);
    addBatch.waiting.push_back(w);
}

// Where each run of waiting entries that lie one right after another in one
// block begins, and past the last one, the number of entries.
std::vector<size_t> EntryRuns()
{
    const std::vector<WaitingEntry>& w = addBatch.waiting;
    std::vector<size_t> starts;
    for (size_t k = 0; k < w.size(); k++)
        if (k == 0 || w[k].slotPos != w[k - 1].slotPos + INDEX_ENTRY_SIZE) starts.push_back(k);
    starts.push_back(w.size());
    return starts;
}

// Writes the waiting entries [first, end) in one write, or zeroes their
// slots when `entries` is false; 0, or -1 when the write failed.
int WriteEntryRun(size_t first, size_t end, bool entries)
{
    const std::vector<WaitingEntry>& w = addBatch.waiting;
    std::vector<BYTE> run((end - first - 1) * INDEX_ENTRY_SIZE + INDEX_ENTRY_USED, 0);
    if (entries)
        for (size_t k = first; k < end; k++)
            EncodeIndexEntry(&w[k].entry, &run[(k - first) * INDEX_ENTRY_SIZE]);
    DosStream* folder = folderState.folderStream;
    if (DosSeek(folder, w[first].slotPos, SEEK_SET) != 0 ||
        DosWrite(folder, run.data(), run.size()) != run.size())
        return -1;
    return 0;
}

// The waiting entries written a run at a time, each run synced before the
// next is written, or freed again the other way round: a block's used slots
// come first, and a later block is used only while the block before it is
// full, whatever part of the writes reaches the disk. 0, or -1 when a write
// or sync failed.
int WriteWaitingEntries(bool entries)
{
    DosStream* folder = folderState.folderStream;
    std::vector<size_t> starts = EntryRuns();
    size_t runs = starts.size() - 1;
    for (size_t r = 0; r < runs; r++) {
        size_t at = entries ? r : runs - 1 - r;
        if (WriteEntryRun(starts[at], starts[at + 1], entries) != 0 || DosError(folder) ||
            DosSync(folder) != 0)
            return -1;
    }
    return 0;
}

// The waiting entries are freed again, and once that is on disk lastDocId is
// put back, so that the next add finds the same free slots and the same IDs.
// Should either fail, what stays is at worst a gap in the IDs, never a slot
// whose ID is above lastDocId. The next add checks the folder afresh.
void UndoWaitingEntries()
{
    DosStream* folder = folderState.folderStream;
    DosClearError(folder);
    if (WriteWaitingEntries(false) == 0 && DosSeek(folder, POS_LAST_DOC_ID, SEEK_SET) == 0 &&
        DosWriteU16(folder, addBatch.lastDocIdBefore) == 0)
        DosSync(folder);
    DosClearError(folder);
    ForgetSoundFolder();
}

// The bytes and lastDocId of every waiting document reach the disk, then
// their entries: 1 when all are filed; else none is, reported.
int SyncWaitingEntries()
{
    DosStream* folder = folderState.folderStream;
    if (DosSync(folder) != 0) {
        int reason = errno;
        UndoWaitingEntries();
        ShowDiskError(STEP_ADD_DATA_SYNC, reason);
        return 0;
    }
    if (WriteWaitingEntries(true) != 0) {
        int reason = errno;
        UndoWaitingEntries();
        ShowDiskError(STEP_ADD_ENTRY_WRITE, reason);
        return 0;
    }
    return 1;
}

// The filed document's node at the tail of the DocList, with the texts and
// the date as entered.
int AppendAddedNode(const WaitingEntry* w)
{
    DocNode fields;
    std::memset(&fields, 0, sizeof fields);
    fields.docId = w->entry.docId;
    fields.entryPos = w->slotPos;
    fields.dataPos = w->entry.dataPos;
    std::snprintf(fields.to, sizeof fields.to, "%.20s", w->fields.to);
    std::snprintf(fields.from, sizeof fields.from, "%.20s", w->fields.from);
    std::snprintf(fields.subject, sizeof fields.subject, "%.40s", w->fields.subject);
    fields.year = w->fields.year;
    fields.month = w->fields.month;
    fields.day = w->fields.day;
    std::memcpy(fields.fileName, w->entry.fileName, sizeof w->entry.fileName);
    fields.size = w->entry.size;
    fields.flags = w->entry.flags;
    NodeResult result = AppendDocNode(&fields);
    if (result == NODE_NO_MEMORY) {
        ShowRefusal(GetFocus(), "AddDocument; Memory Allocation Failed.");
        return 0;
    }
    if (result == NODE_NO_LOCK) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "Failed to lock");
        FailureBox(1);
        return 0;
    }
    return 1;
}

// The first damage the check of an add found, as the check reports it.
char firstDamage[MESSAGE_TEXT_ROOM + 512];
int damagesFound;

void NoteDamage(const char* text)
{
    if (damagesFound++ == 0) std::snprintf(firstDamage, sizeof firstDamage, "%s", text);
}

// What the last add into this stream left: a folder the check found sound,
// of this length and lastDocId. The whole check is skipped while the folder
// is still as it was left, so that filing many documents stays linear.
struct SoundFolder {
    DosStream* stream;
    int64_t fileSize;
    FolderExtent extent;
} soundFolder;

}  // namespace

void ForgetSoundFolder()
{
    soundFolder.stream = nullptr;
}

namespace {

// A read the host failed is no damage of the folder: it is told as a disk
// error of the add, and the folder stays as sound as it was, so that the
// next add, once the disk answers again, goes ahead.
bool ToldReadFailure(DosStream* folder)
{
    if (!DosError(folder)) return false;
    ShowDiskError(STEP_ADD_INDEX_READ, errno ? errno : EIO);
    return true;
}

// The whole folder is checked, as kov check checks it, unless it is still as
// the last add here left it: 1 when sound, with its extent; else the damage
// is shown and nothing may be written.
int CheckBeforeAdd(DosStream* folder, FolderExtent* extent)
{
    FolderHeader header;
    if (soundFolder.stream == folder && ReadFolderHeader(folder, &header) == 0 &&
        DosStreamSize(folder) == soundFolder.fileSize &&
        header.lastDocId == soundFolder.extent.header.lastDocId) {
        *extent = soundFolder.extent;
        return 1;
    }
    soundFolder.stream = nullptr;
    damagesFound = 0;
    DosClearError(folder);
    CheckFolderExtent(folder, folderState.folderName, NoteDamage, extent);
    if (damagesFound == 0) return 1;
    if (ToldReadFailure(folder)) return 0;
    folderState.damaged = 1;
    ShowRefusal(GetFocus(), firstDamage);
    return 0;
}

void RememberSoundFolder(DosStream* folder, const FolderExtent* extent, WORD docId, DWORD lastBlockPos)
{
    soundFolder.stream = folder;
    soundFolder.fileSize = DosStreamSize(folder);
    soundFolder.extent = *extent;
    soundFolder.extent.header.lastDocId = docId;
    soundFolder.extent.highestId = docId;
    soundFolder.extent.fileSize = soundFolder.fileSize;
    soundFolder.extent.soundEnd = soundFolder.fileSize;
    soundFolder.extent.lastBlockPos = lastBlockPos;
}

// Bytes past the last record any entry or the chain reaches are left by adds
// that were killed or failed: the next add starts where they begin.
int DropOrphanedTail(DosStream* folder, const FolderExtent* extent)
{
    if (extent->fileSize <= extent->soundEnd) return 1;
    if (DosTruncate(folder, extent->soundEnd) != 0 || DosSync(folder) != 0) {
        ShowDiskError(STEP_ADD_DROP_TAIL, errno);
        return 0;
    }
    return 1;
}

// Everything that can refuse the add is settled before the first write.
int FileDocument()
{
    DosStream* folder = folderState.folderStream;
    WORD flags = (optionState.SettingsFlags & SF_EXTERNAL_VOLUME) ? FLAG_EXTERNAL : 0;
    FolderExtent extent;
    if (!CheckBeforeAdd(folder, &extent)) return -1;
    ChainWalk walk;
    DWORD slotPos = 0;
    FolderDamage damage = StartChain(&walk, folder);
    // The check has walked the chain (or the last add here did): the search
    // starts at its last block, so that an add reads the same few blocks
    // however many documents the folder holds.
    DWORD lastBlockPos = extent.lastBlockPos ? extent.lastBlockPos : walk.header.firstBlockPos;
    if (damage == DAMAGE_NONE) damage = FindFreeSlot(&walk, lastBlockPos, &slotPos);
    // The slots of documents that wait for their sync are free in the file.
    if (damage == DAMAGE_NONE && !addBatch.waiting.empty()) slotPos = SlotAfterWaiting(&walk);
    if (damage != DAMAGE_NONE) {
        if (ToldReadFailure(folder)) return -1;
        folderState.damaged = 1;
        ShowFolderDamage(GetFocus(), folderState.folderName, damage);
        return -1;
    }
    walk.fileSize = extent.soundEnd;
    folderState.slotsPerBlock = walk.header.slotsPerBlock;
    // ID 0 marks a free slot, so the 65,535th document is the last.
    if (walk.header.lastDocId == 0xFFFF || extent.highestId == 0xFFFF) {
        ShowRefusal(GetFocus(), "?AddDocument; the folder holds 65535 documents, the most it can hold.");
        return -1;
    }
    if (!OpenAddSource(flags)) return -1;
    int64_t grows = (slotPos == 0 ? BlockBytes(&walk) : 0) +
                    ((flags & FLAG_EXTERNAL) ? (int64_t)std::strlen(addSource.volumeRef) + 2
                                             : (int64_t)addSource.size + 1);
    if (walk.fileSize + grows > MAX_FOLDER_SIZE) {
        std::snprintf(programState.messageText, sizeof programState.messageText,
                      "?AddDocument; %s would grow past 4 GB, the most a folder can hold.",
                      folderState.folderName);
        ShowRefusal(GetFocus(), programState.messageText);
        return -1;
    }
    if (!DropOrphanedTail(folder, &extent)) return -1;
    if (slotPos == 0) {
        DWORD blockPos = addindexblock(walk.blockPos);
        if (blockPos == 0) return -1;
        slotPos = blockPos + 4;
        walk.blockPos = blockPos;
    }
    StoredData stored = {0, 0};
    if (!((flags & FLAG_EXTERNAL) ? StoreVolumeRef(&stored) : StoreDocumentBytes(&stored))) return -1;
    WORD docId = 0;
    if (!WriteNextId(&extent, &docId)) return -1;
    WaitForSync(slotPos, &stored, docId);
    RememberSoundFolder(folder, &extent, docId, walk.blockPos);
    DosSeek(folder, 0, SEEK_END);
    return 0;
}

// The waiting documents synced and appended to the DocList, their IDs (or 0
// for each when the sync failed) noted in addBatch.ids.
void FileWaitingDocuments()
{
    bool synced = !addBatch.waiting.empty() && SyncWaitingEntries();
    for (const WaitingEntry& w : addBatch.waiting) {
        addBatch.ids.push_back(synced ? w.entry.docId : 0);
        if (!synced) continue;
        if (w.deletePath[0]) DosRemoveFile(w.deletePath);
        // A document missing from the DocList is filed all the same, and
        // the next load shows it.
        if (!AppendAddedNode(&w)) addBatch.listed = false;
    }
    addBatch.waiting.clear();
    DosSeek(folderState.folderStream, 0, SEEK_END);
}

}  // namespace

DWORD addindexblock(DWORD lastBlockPos)
{
    DosStream* folder = folderState.folderStream;
    if (DosSeek(folder, 0, SEEK_END) != 0) {
        EndProgramOnFailure("?addindexblock; seek failed.");
    }
    DWORD blockPos = (DWORD)DosTell(folder);
    // The new block is whole on disk before the chain leads to it: were the
    // link to reach the disk first, a power cut would leave a chain that
    // leaves the file, and the folder would refuse adds until repaired.
    if (WriteZeros(folder, 4 + (int64_t)folderState.slotsPerBlock * INDEX_ENTRY_SIZE) != 0 ||
        DosSync(folder) != 0 || DosError(folder)) {
        ShowDiskError(STEP_ADD_BLOCK_WRITE, errno);
        return 0;
    }
    if (DosSeek(folder, lastBlockPos, SEEK_SET) != 0 || DosWriteU32(folder, blockPos) != 0 ||
        DosFlush(folder) != 0 || DosError(folder)) {
        ShowDiskError(STEP_ADD_BLOCK_LINK, errno);
        return 0;
    }
    return blockPos;
}

int BeginAddBatch()
{
    if (!folderState.folderOpen || !folderState.folderStream) return -1;
    if (RefuseReadOnlyFolder(GetFocus())) return -1;
    if (folderState.damaged) {
        std::snprintf(programState.messageText, sizeof programState.messageText,
                      "?Damaged folder %s: nothing can be added to it.", folderState.folderName);
        ShowRefusal(GetFocus(), programState.messageText);
        return -1;
    }
    DosStream* folder = folderState.folderStream;
    DosClearError(folder);
    // Another program may have filed into the folder since it was read: the
    // seek to the end drops what the stream holds, so that the chain and
    // lastDocId are read afresh under the lock.
    if (LockFolder(folder) != 0 || DosSeek(folder, 0, SEEK_END) != 0) {
        int reason = errno;
        UnlockFolderThenTell(folder);
        ShowDiskError(STEP_ADD_LOCK, reason);
        return -1;
    }
    if (RefuseReplacedFolder()) {
        UnlockFolderThenTell(folder);
        return -1;
    }
    // The list stays the file's only when nobody else wrote since it was
    // loaded; otherwise the next command loads it afresh.
    addBatch.fresh = !FolderChangedElsewhere();
    addBatch.open = true;
    addBatch.waiting.clear();
    addBatch.ids.clear();
    addBatch.listed = true;
    return 0;
}

std::vector<WORD> EndAddBatch()
{
    std::vector<WORD> ids;
    if (!addBatch.open) return ids;
    FileWaitingDocuments();
    DosStream* folder = folderState.folderStream;
    DosClearError(folder);
    if (addBatch.fresh) NoteFolderStamp();
    addBatch.open = false;
    ids.swap(addBatch.ids);
    UnlockFolderThenTell(folder);
    return ids;
}

int AddDocument()
{
    bool alone = !addBatch.open;
    if (alone && BeginAddBatch() != 0) return -1;
    int result = FileDocument();
    CloseAddSource();
    DosClearError(folderState.folderStream);
    // Bytes a failed add left lie past every waiting document's; the next
    // add would cut them off, and the waiting documents' with them, as
    // bytes no entry leads to: those are filed first.
    if (result != 0) FileWaitingDocuments();
    if (!alone) return result;
    std::vector<WORD> ids = EndAddBatch();
    return result == 0 && ids.size() == 1 && ids[0] != 0 && addBatch.listed ? 0 : -1;
}
