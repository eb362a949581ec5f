// The folder's header and the length of its chain of index blocks, for a
// summary of a folder that is not loaded.
#include "store/chain.h"
#include "store/store.h"

int ReadFolderSummary(DosStream* s, FolderHeader* header, int* blocks, int64_t* fileSize)
{
    ChainWalk walk;
    FolderDamage damage = StartChain(&walk, s);
    *blocks = 0;
    *fileSize = walk.fileSize;
    if (damage != DAMAGE_NONE) return -1;
    *header = walk.header;
    DWORD pos = walk.header.firstBlockPos;
    for (;;) {
        if (EnterBlock(&walk, pos) != DAMAGE_NONE) return -1;
        *blocks += 1;
        if (walk.nextBlockPos == 0) return 0;
        pos = walk.nextBlockPos;
    }
}
