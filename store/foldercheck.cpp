// The check of a whole folder file: the header, the chain of index blocks,
// every used slot and the data each one points at.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "store/chain.h"

namespace {

struct FolderCheck {
    DosStream* stream;
    const char* name;
    void (*report)(const char* text);
    int damages;
    int64_t fileSize;
    EntryRules rules;
    int64_t soundEnd;  // the end of the last record read so far
};

void Reaches(FolderCheck* c, int64_t end)
{
    if (end > c->soundEnd) c->soundEnd = end;
}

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
    if (c->report) c->report(text);
    c->damages++;
}

// The bytes of a document and the trailer after them, or its VolumeRef text
// with its NUL and trailer.
void CheckData(FolderCheck* c, const IndexEntry* e)
{
    char what[256];
    int64_t end = 0;
    if (!EntryDataIsSound(c->stream, e, what, sizeof what, &end)) {
        Report(c, "%s", what);
    } else {
        Reaches(c, end);
    }
}

void CheckEntry(FolderCheck* c, const IndexEntry* e)
{
    char what[256];
    if (EntryBreaksRules(&c->rules, e, what, sizeof what)) {
        Report(c, "%s", what);
        return;
    }
    CheckData(c, e);
}

// The used slots of one block, and any slot used after its first free one,
// which no reader ever sees.
void CheckBlock(FolderCheck* c, const ChainWalk* walk)
{
    Reaches(c, walk->blockPos + BlockBytes(walk));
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
            CheckEntry(c, &e);
        }
    }
}

}  // namespace

int CheckFolder(DosStream* s, const char* name, void (*report)(const char* text),
                void (*progress)(int64_t done, int64_t total))
{
    FolderExtent extent;
    return CheckFolderExtent(s, name, report, &extent, progress);
}

int CheckFolderExtent(DosStream* s, const char* name, void (*report)(const char* text), FolderExtent* extent,
                      void (*progress)(int64_t done, int64_t total))
{
    FolderCheck c = {s, name, report, 0, 0, {}, FOLDER_HEADER_SIZE};
    ChainWalk walk;
    FolderDamage damage = StartChain(&walk, s);
    c.fileSize = walk.fileSize;
    StartEntryRules(&c.rules, &walk);
    if (damage == DAMAGE_NONE && walk.fileSize < FOLDER_HEADER_SIZE)
        Report(&c, "its header is cut short at %lld bytes.", (long long)walk.fileSize);
    DWORD pos = walk.header.firstBlockPos;
    while (damage == DAMAGE_NONE) {
        damage = EnterBlock(&walk, pos);
        if (damage != DAMAGE_NONE) break;
        CheckBlock(&c, &walk);
        if (progress) progress((int64_t)pos, walk.fileSize);
        if (walk.nextBlockPos == 0) break;
        pos = walk.nextBlockPos;
    }
    if (damage != DAMAGE_NONE) Report(&c, "%s", FolderDamageText(damage));
    extent->header = walk.header;
    extent->fileSize = walk.fileSize;
    extent->soundEnd = c.soundEnd;
    extent->highestId = c.rules.highestId;
    extent->lastBlockPos = walk.blockPos;
    return c.damages;
}
