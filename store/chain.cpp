// The walk along a folder's chain of index blocks and the texts of the damage
// that can stop it.
#include "store/chain.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/user/user.h"

// A block is a 4-byte link to the next block followed by its slots; the 64-bit sum lets callers
// add it to a position without wrapping.
int64_t BlockBytes(const ChainWalk* walk)
{
    return 4 + (int64_t)walk->header.slotsPerBlock * INDEX_ENTRY_SIZE;
}

// Resets the walk and reads the header but enters no block: the caller then hands EnterBlock the
// first block's position, or that of a later block it already knows.
FolderDamage StartChain(ChainWalk* walk, DosStream* s)
{
    walk->stream = s;
    // FileDocument reads header.firstBlockPos before it looks at the result, so the header must
    // hold defined values even when the read fails.
    std::memset(&walk->header, 0, sizeof walk->header);
    walk->passed.clear();
    walk->blockPos = 0;
    walk->nextBlockPos = 0;
    DosClearError(s);
    walk->fileSize = DosStreamSize(s);
    if (walk->fileSize < 0 || ReadFolderHeader(s, &walk->header) != 0) return DAMAGE_HEADER;
    if (walk->header.slotsPerBlock == 0) return DAMAGE_NO_SLOTS;
    // The folders of version 1 always have their first block right after the
    // header; one flipped byte there would make every slot be read elsewhere.
    if (walk->header.version == 1 && walk->header.firstBlockPos != FOLDER_FIRST_BLOCK_POS)
        return DAMAGE_FIRST_BLOCK;
    return DAMAGE_NONE;
}

namespace {

// Notes the block at `pos` as passed; false when it was passed before.
bool NotePassedBlock(ChainWalk* walk, DWORD pos)
{
    int64_t bytes = BlockBytes(walk);
    // passed maps the start of each run of adjacent blocks to its end, so a chain laid out in file
    // order stays a single entry however long it is.
    auto after = walk->passed.upper_bound(pos);
    if (after != walk->passed.begin()) {
        auto run = std::prev(after);
        // With 1000-byte blocks, passing 256 and 1256 leaves the run 256 to 2256. Meeting 1256
        // again gives (1256 - 256) % 1000 = 0, a block already passed; 1300 leaves 44, so it is no
        // block of this run and starts its own.
        if (pos < run->second && (pos - run->first) % bytes == 0) return false;
        if (pos == run->second) {
            run->second += bytes;
            return true;
        }
    }
    walk->passed.emplace(pos, pos + bytes);
    return true;
}

}  // namespace

// The bounds are tested before the block is noted, so a refused position never enters passed. A
// block may end exactly at the end of the file.
FolderDamage PassBlock(ChainWalk* walk, DWORD pos)
{
    if (pos < FOLDER_HEADER_SIZE) return DAMAGE_IN_HEADER;
    if ((int64_t)pos + BlockBytes(walk) > walk->fileSize) return DAMAGE_OUTSIDE;
    if (!NotePassedBlock(walk, pos)) return DAMAGE_LOOP;
    return DAMAGE_NONE;
}

// On success the stream stands just after the link, at the first slot, which is why FindFreeSlot
// can read the slots without seeking. nextBlockPos counts only when the result is DAMAGE_NONE; 0
// there ends the chain.
FolderDamage EnterBlock(ChainWalk* walk, DWORD pos)
{
    FolderDamage damage = PassBlock(walk, pos);
    if (damage != DAMAGE_NONE) return damage;
    walk->blockPos = pos;
    if (DosSeek(walk->stream, pos, SEEK_SET) != 0) return DAMAGE_UNREADABLE;
    walk->nextBlockPos = DosReadU32(walk->stream);
    if (DosError(walk->stream) || DosEof(walk->stream)) return DAMAGE_UNREADABLE;
    return DAMAGE_NONE;
}

const char* FolderDamageText(FolderDamage damage)
{
    switch (damage) {
    case DAMAGE_HEADER: return "its header cannot be read.";
    case DAMAGE_NO_SLOTS: return "its header gives 0 slots per index block.";
    case DAMAGE_IN_HEADER: return "an index block overlaps the folder header.";
    case DAMAGE_OUTSIDE: return "an index block lies beyond the end of the file.";
    case DAMAGE_LOOP: return "its index chain comes back to a block it has passed.";
    case DAMAGE_UNREADABLE: return "an index block cannot be read.";
    case DAMAGE_TOO_MANY: return "it holds more than 65535 documents.";
    case DAMAGE_FIRST_BLOCK: return "its first index block is not at 256, where version 1 puts it.";
    case DAMAGE_NONE: break;
    }
    return "";
}

void ShowFolderDamage(HWND owner, const char* folder, FolderDamage damage)
{
    ShowFolderDamageText(owner, folder, FolderDamageText(damage));
}

// The text is built in the shared programState.messageText, so neither folder nor what may point
// into that buffer.
void ShowFolderDamageText(HWND owner, const char* folder, const char* what)
{
    std::snprintf(programState.messageText, sizeof programState.messageText, "?Damaged folder %s: %s", folder,
                  what);
    ShowRefusal(owner, programState.messageText);
}

// Returns 1 once the refusal is shown. The open stream would still lead to the old file, so what
// is written through it would miss the one now at folderPath.
int RefuseReplacedFolder()
{
    if (DosIsStreamFile(folderState.folderPath, folderState.folderStream)) return 0;
    std::snprintf(programState.messageText, sizeof programState.messageText,
                  "?Folder %s was replaced by another program - open it again", folderState.folderName);
    ShowRefusal(GetFocus(), programState.messageText);
    return 1;
}

void StartEntryRules(EntryRules* rules, const ChainWalk* walk)
{
    rules->fileSize = walk->fileSize;
    rules->lastDocId = walk->header.lastDocId;
    rules->highestId = 0;
    // One mark for each 16-bit value, so any docId indexes it without a range test.
    rules->idSeen.assign(0x10000, 0);
}

// An ID is marked only when its entry passes, and what is written only when it fails.
// EntryFitsFolder answers just yes or no, so the branches below work out which rule broke, the
// last one taking what remains.
int EntryBreaksRules(EntryRules* rules, const IndexEntry* e, char* what, size_t room)
{
    if (!rules->idSeen[e->docId] && EntryFitsFolder(e, rules->lastDocId, rules->fileSize)) {
        rules->idSeen[e->docId] = 1;
        if (e->docId > rules->highestId) rules->highestId = e->docId;
        return 0;
    }
    if (rules->idSeen[e->docId]) {
        std::snprintf(what, room, "ID %u is used twice.", e->docId);
    } else if (e->docId > rules->lastDocId) {
        std::snprintf(what, room, "document %u: its ID is above lastDocId %u.", e->docId, rules->lastDocId);
    } else if (e->flags & ~(FLAG_DELETED | FLAG_EXTERNAL)) {
        std::snprintf(what, room, "document %u: its flags 0x%04X hold unknown bits.", e->docId, e->flags);
    } else if (e->flags & FLAG_EXTERNAL) {
        std::snprintf(what, room, "document %u: its VolumeRef at %lu lies outside the file.", e->docId,
                      (unsigned long)e->dataPos);
    } else {
        std::snprintf(what, room, "document %u: its %lu bytes at %lu run past the end of the file.", e->docId,
                      (unsigned long)e->size, (unsigned long)e->dataPos);
    }
    return 1;
}

// On success *end is the position just past the trailer: 50 bytes at 1000 have their trailer at
// 1050 and give 1051, while a 20-character VolumeRef there has its zero at 1020, its trailer at
// 1021 and gives 1022.
int EntryDataIsSound(DosStream* s, const IndexEntry* e, char* what, size_t room, int64_t* end)
{
    if (e->flags & FLAG_EXTERNAL) {
        char ref[VOLUME_REF_ROOM];
        // c0 ends as 0 only when the terminator was read; a failed seek, the end of the file or a
        // text that fills the buffer leaves another value and is refused.
        int length = 0, c0 = -1;
        if (DosSeek(s, e->dataPos, SEEK_SET) == 0) {
            while (length < VOLUME_REF_ROOM - 1) {
                c0 = DosGetc(s);
                if (c0 <= 0) break;
                ref[length++] = (char)c0;
            }
        }
        if (c0 != 0) {
            std::snprintf(what, room, "document %u: its VolumeRef text is not terminated.", e->docId);
            return 0;
        }
        ref[length] = 0;
        if (DosGetc(s) != DOC_TRAILER) {
            std::snprintf(what, room, "document %u: the trailer byte after its VolumeRef is missing.",
                          e->docId);
            return 0;
        }
        if (VolumeRefLeavesItsVolume(ref, e->docId, what, room)) return 0;
        *end = (int64_t)e->dataPos + length + 2;
        return 1;
    }
    // Added in 64 bits, since two 32-bit values could wrap to a position inside the file.
    int64_t last = (int64_t)e->dataPos + e->size;
    if (DosSeek(s, last, SEEK_SET) != 0 || DosGetc(s) != DOC_TRAILER) {
        std::snprintf(what, room, "document %u: the trailer byte after its bytes is missing.", e->docId);
        return 0;
    }
    *end = last + 1;
    return 1;
}
