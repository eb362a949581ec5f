// The check of a whole folder file: the header, the chain of index blocks,
// every used slot and the data each one points at.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "store/chain.h"

namespace {

struct FolderCheck {
    DosStream* stream;
    const char* name;
    void (*report)(const char* text);
    int damages;
    int documents;      // used slots met so far, in index order
    int64_t fileSize;
};

void Report(FolderCheck* c, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Report(FolderCheck* c, const char* format, ...)
{
    char what[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    char text[MESSAGE_TEXT_ROOM + 512];
    std::snprintf(text, sizeof text, "?Damaged folder %s: %s", c->name, what);
    c->report(text);
    c->damages++;
}

// The bytes of a document and the trailer after them, or its VolumeRef text
// with its NUL and trailer.
void CheckData(FolderCheck* c, const IndexEntry* e)
{
    if (e->flags & FLAG_EXTERNAL) {
        int c0 = -1;
        int64_t pos = e->dataPos;
        if (DosSeek(c->stream, pos, SEEK_SET) == 0) {
            for (int i = 0; i < VOLUME_REF_ROOM; i++) {
                c0 = DosGetc(c->stream);
                if (c0 <= 0) break;
            }
        }
        if (c0 != 0) {
            Report(c, "document %u: its VolumeRef text is not terminated.", e->docId);
        } else if (DosGetc(c->stream) != DOC_TRAILER) {
            Report(c, "document %u: the trailer byte after its VolumeRef is missing.", e->docId);
        }
        return;
    }
    int64_t end = (int64_t)e->dataPos + e->size;
    if (end + 1 > c->fileSize) {
        Report(c, "document %u: its %lu bytes at %lu run past the end of the file.", e->docId,
               (unsigned long)e->size, (unsigned long)e->dataPos);
    } else if (DosSeek(c->stream, end, SEEK_SET) != 0 || DosGetc(c->stream) != DOC_TRAILER) {
        Report(c, "document %u: the trailer byte after its bytes is missing.", e->docId);
    }
}

void CheckEntry(FolderCheck* c, const IndexEntry* e, DWORD slotPos)
{
    c->documents++;
    if (e->docId != c->documents)
        Report(c, "the slot at %lu holds ID %u where ID %d belongs.", (unsigned long)slotPos,
               e->docId, c->documents);
    if (e->flags & ~(FLAG_DELETED | FLAG_EXTERNAL))
        Report(c, "document %u: its flags 0x%04X hold unknown bits.", e->docId, e->flags);
    CheckData(c, e);
}

// The used slots of one block, and any slot used after its first free one,
// which no reader ever sees.
void CheckBlock(FolderCheck* c, const ChainWalk* walk)
{
    std::vector<BYTE> slots((size_t)walk->header.slotsPerBlock * INDEX_ENTRY_SIZE);
    if (DosRead(c->stream, slots.data(), slots.size()) != slots.size()) {
        Report(c, "the index block at %lu cannot be read.", (unsigned long)walk->blockPos);
        return;
    }
    int freeSeen = 0;
    for (int k = 0; k < walk->header.slotsPerBlock; k++) {
        IndexEntry e;
        DecodeIndexEntry(&slots[(size_t)k * INDEX_ENTRY_SIZE], &e);
        DWORD slotPos = walk->blockPos + 4 + (DWORD)k * INDEX_ENTRY_SIZE;
        if (e.docId == 0) {
            freeSeen = 1;
        } else if (freeSeen) {
            Report(c, "the slot at %lu (ID %u) is used after a free slot and is never loaded.",
                   (unsigned long)slotPos, e.docId);
        } else {
            CheckEntry(c, &e, slotPos);
        }
    }
}

}  // namespace

int CheckFolder(DosStream* s, const char* name, void (*report)(const char* text))
{
    FolderCheck c = {s, name, report, 0, 0, 0};
    ChainWalk walk;
    FolderDamage damage = StartChain(&walk, s);
    c.fileSize = walk.fileSize;
    if (damage == DAMAGE_NONE && walk.fileSize < FOLDER_HEADER_SIZE)
        Report(&c, "its header is cut short at %lld bytes.", (long long)walk.fileSize);
    DWORD pos = walk.header.firstBlockPos;
    while (damage == DAMAGE_NONE) {
        damage = EnterBlock(&walk, pos);
        if (damage != DAMAGE_NONE) break;
        CheckBlock(&c, &walk);
        if (walk.nextBlockPos == 0) break;
        pos = walk.nextBlockPos;
    }
    if (damage != DAMAGE_NONE) {
        Report(&c, "%s", FolderDamageText(damage));
    } else if (walk.header.lastDocId != c.documents) {
        Report(&c, "lastDocId is %u but the index holds %d documents.", walk.header.lastDocId,
               c.documents);
    }
    return c.damages;
}
