// The walk along a folder's chain of index blocks and the texts of the damage
// that can stop it.
#include "store/chain.h"

#include <cstdio>
#include <cstring>

#include "platform/user/user.h"

int64_t BlockBytes(const ChainWalk* walk)
{
    return 4 + (int64_t)walk->header.slotsPerBlock * INDEX_ENTRY_SIZE;
}

FolderDamage StartChain(ChainWalk* walk, DosStream* s)
{
    walk->stream = s;
    std::memset(&walk->header, 0, sizeof walk->header);
    walk->seen.clear();
    walk->blockPos = 0;
    walk->nextBlockPos = 0;
    DosClearError(s);
    walk->fileSize = DosStreamSize(s);
    if (walk->fileSize < 0 || ReadFolderHeader(s, &walk->header) != 0) return DAMAGE_HEADER;
    if (walk->header.slotsPerBlock == 0) return DAMAGE_NO_SLOTS;
    return DAMAGE_NONE;
}

FolderDamage EnterBlock(ChainWalk* walk, DWORD pos)
{
    if (pos < FOLDER_HEADER_SIZE) return DAMAGE_IN_HEADER;
    if ((int64_t)pos + BlockBytes(walk) > walk->fileSize) return DAMAGE_OUTSIDE;
    if (!walk->seen.insert(pos).second) return DAMAGE_LOOP;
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
    case DAMAGE_NONE: break;
    }
    return "";
}

void ShowFolderDamage(HWND owner, const char* folder, FolderDamage damage)
{
    std::snprintf(program.messageText, sizeof program.messageText, "?Damaged folder %s: %s", folder,
                  FolderDamageText(damage));
    ShowQuestionBox(owner, program.messageText);
}
