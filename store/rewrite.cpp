// Writing a folder afresh into a new file: the documents a damaged folder
// still holds soundly (repair), or every document of a sound folder without
// the bytes nothing points at (compaction). The new file is laid out as New
// Folder and the adds lay it out: the header, the first block at 256, each
// document's bytes and trailer in index order, a new block appended when the
// last is full; IDs, fields, dates, flags and VolumeRefs stay as they were.
#include <cstdio>
#include <cstring>
#include <vector>

#include "store/bytes.h"
#include "store/chain.h"

namespace {

// One document to write: its entry, and where its data lies in the old file.
struct KeptDocument {
    IndexEntry entry;
    DWORD oldPos;
    DWORD bytes;  // the bytes to copy (0 for a purged document)
    bool purged;  // deleted, its bytes left out
};

void ReportLost(void (*report)(const char*), const char* name, const char* what, RewriteResult* result)
{
    char text[MESSAGE_TEXT_ROOM + 512];
    std::snprintf(text, sizeof text, "?Not saved from %s: %s", name, what);
    if (report) report(text);
    result->lost++;
}

// Copies the data of one document into the new file at its end; the entry's
// dataPos becomes its new place.
int CopyData(DosStream* from, DosStream* to, KeptDocument* d)
{
    if (DosSeek(to, 0, SEEK_END) != 0) return -1;
    d->entry.dataPos = (DWORD)DosTell(to);
    if (d->bytes > 0) {
        DWORD copied = 0;
        if (DosSeek(from, d->oldPos, SEEK_SET) != 0 ||
            CopyStreamBytes(from, to, d->bytes, &copied) != COPY_OK || copied != d->bytes)
            return -1;
    }
    if ((d->entry.flags & FLAG_EXTERNAL) && d->purged && DosPutc(to, 0) < 0) return -1;
    if (DosPutc(to, DOC_TRAILER) < 0) return -1;
    return DosError(to) ? -1 : 0;
}

int WriteZeros(DosStream* s, int64_t count)
{
    static const BYTE zeros[4096] = {};
    while (count > 0) {
        size_t n = count < (int64_t)sizeof zeros ? (size_t)count : sizeof zeros;
        if (DosWrite(s, zeros, n) != n) return -1;
        count -= (int64_t)n;
    }
    return 0;
}

// The whole new folder: header, blocks, data, then each block's link and
// slots once every dataPos is known; synced.
int WriteFolder(DosStream* from, DosStream* to, const FolderHeader* old, std::vector<KeptDocument>* docs,
                RewriteResult* result)
{
    const int perBlock = FOLDER_SLOTS_PER_BLOCK;
    const int64_t blockBytes = 4 + (int64_t)perBlock * INDEX_ENTRY_SIZE;
    FolderHeader h;
    std::memset(&h, 0, sizeof h);
    h.version = 1;
    h.firstBlockPos = FOLDER_FIRST_BLOCK_POS;
    h.slotsPerBlock = perBlock;
    h.createdYear = old->createdYear;
    h.createdMonth = old->createdMonth;
    h.createdDay = old->createdDay;
    h.lastDocId = old->lastDocId;
    for (const KeptDocument& d : *docs)
        if (d.entry.docId > h.lastDocId) h.lastDocId = d.entry.docId;
    if (DosSeek(to, 0, SEEK_SET) != 0 || WriteFolderHeaderRecord(to, &h) != 0 ||
        WriteZeros(to, blockBytes) != 0)
        return -1;
    std::vector<DWORD> blocks{FOLDER_FIRST_BLOCK_POS};
    for (size_t i = 0; i < docs->size(); i++) {
        if (i > 0 && i % perBlock == 0) {
            if (DosSeek(to, 0, SEEK_END) != 0) return -1;
            blocks.push_back((DWORD)DosTell(to));
            if (WriteZeros(to, blockBytes) != 0) return -1;
        }
        if (CopyData(from, to, &(*docs)[i]) != 0) return -1;
    }
    for (size_t b = 0; b < blocks.size(); b++) {
        if (DosSeek(to, blocks[b], SEEK_SET) != 0) return -1;
        if (DosWriteU32(to, b + 1 < blocks.size() ? blocks[b + 1] : 0) != 0) return -1;
        for (size_t i = b * perBlock; i < docs->size() && i < (b + 1) * perBlock; i++)
            if (WriteIndexEntryRecord(to, &(*docs)[i].entry) != 0 ||
                WriteZeros(to, INDEX_ENTRY_SIZE - INDEX_ENTRY_USED) != 0)
                return -1;
    }
    if (DosSync(to) != 0 || DosError(to)) return -1;
    result->saved = (int)docs->size();
    result->bytes = DosStreamSize(to);
    return 0;
}

// The data of a kept entry: its bytes, or its VolumeRef text with its NUL.
void KeepEntry(const IndexEntry* e, int64_t end, std::vector<KeptDocument>* docs)
{
    KeptDocument d;
    d.entry = *e;
    d.oldPos = e->dataPos;
    d.bytes = (e->flags & FLAG_EXTERNAL) ? (DWORD)(end - 1 - e->dataPos) : e->size;
    d.purged = false;
    docs->push_back(d);
}

// The header of a damaged folder as far as it can be trusted: a version-1
// folder's first block is at 256, and a block holds at most what the file
// can hold.
void TrustedHeader(ChainWalk* walk, FolderDamage damage)
{
    FolderHeader& h = walk->header;
    if (damage == DAMAGE_HEADER) {
        std::memset(&h, 0, sizeof h);
        h.version = 1;
    }
    if (h.version == 1 || h.firstBlockPos < FOLDER_HEADER_SIZE) h.firstBlockPos = FOLDER_FIRST_BLOCK_POS;
    if (h.slotsPerBlock == 0 || (int64_t)h.firstBlockPos + BlockBytes(walk) > walk->fileSize)
        h.slotsPerBlock = FOLDER_SLOTS_PER_BLOCK;
}

}  // namespace

int RepairFolder(DosStream* damaged, const char* name, DosStream* target, void (*report)(const char* text),
                 RewriteResult* result)
{
    std::memset(result, 0, sizeof *result);
    ChainWalk walk;
    FolderDamage damage = StartChain(&walk, damaged);
    TrustedHeader(&walk, damage);
    EntryRules rules;
    StartEntryRules(&rules, &walk);
    // Every ID a sound entry can hold is allowed: repair raises lastDocId.
    rules.lastDocId = 0xFFFF;
    std::vector<KeptDocument> docs;
    char what[256];
    DWORD pos = walk.header.firstBlockPos;
    for (;;) {
        damage = EnterBlock(&walk, pos);
        if (damage != DAMAGE_NONE) {
            // Documents in blocks past the damage cannot be found at all.
            char text[MESSAGE_TEXT_ROOM + 512];
            std::snprintf(text, sizeof text, "?Not saved from %s: whatever lies past the damage: %s", name,
                          FolderDamageText(damage));
            if (report) report(text);
            result->chainCut = 1;
            break;
        }
        std::vector<BYTE> slots((size_t)walk.header.slotsPerBlock * INDEX_ENTRY_SIZE);
        if (DosRead(damaged, slots.data(), slots.size()) != slots.size()) break;
        for (int k = 0; k < walk.header.slotsPerBlock; k++) {
            IndexEntry e;
            DecodeIndexEntry(&slots[(size_t)k * INDEX_ENTRY_SIZE], &e);
            if (e.docId == 0) continue;
            int64_t end = 0;
            if (EntryBreaksRules(&rules, &e, what, sizeof what) ||
                !EntryDataIsSound(damaged, &e, what, sizeof what, &end)) {
                ReportLost(report, name, what, result);
                continue;
            }
            KeepEntry(&e, end, &docs);
        }
        if (walk.nextBlockPos == 0) break;
        pos = walk.nextBlockPos;
    }
    return WriteFolder(damaged, target, &walk.header, &docs, result);
}

int CompactFolder(DosStream* folder, DosStream* target, bool purgeDeleted, RewriteResult* result)
{
    std::memset(result, 0, sizeof *result);
    FolderExtent extent;
    int damages = CheckFolderExtent(folder, "", nullptr, &extent);
    if (damages > 0) return -1;
    ChainWalk walk;
    StartChain(&walk, folder);
    std::vector<KeptDocument> docs;
    char what[256];
    DWORD pos = walk.header.firstBlockPos;
    while (EnterBlock(&walk, pos) == DAMAGE_NONE) {
        std::vector<BYTE> slots((size_t)walk.header.slotsPerBlock * INDEX_ENTRY_SIZE);
        if (DosRead(folder, slots.data(), slots.size()) != slots.size()) return -1;
        for (int k = 0; k < walk.header.slotsPerBlock; k++) {
            IndexEntry e;
            DecodeIndexEntry(&slots[(size_t)k * INDEX_ENTRY_SIZE], &e);
            if (e.docId == 0) break;
            int64_t end = 0;
            if (!EntryDataIsSound(folder, &e, what, sizeof what, &end)) return -1;
            KeepEntry(&e, end, &docs);
            KeptDocument& d = docs.back();
            if (purgeDeleted && (e.flags & FLAG_DELETED)) {
                d.entry.size = 0;
                d.bytes = 0;
                d.purged = true;
            }
        }
        if (walk.nextBlockPos == 0) break;
        pos = walk.nextBlockPos;
    }
    return WriteFolder(folder, target, &walk.header, &docs, result);
}
