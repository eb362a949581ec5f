// The folder's locks and the one rule that goes with them: no box is shown
// while one is held.
#include "store/store.h"

int LockFolder(DosStream* folder)
{
    HoldMessages();
    return DosLock(folder);
}

int LockFolderShared(DosStream* folder)
{
    HoldMessages();
    return DosLockShared(folder);
}

int UnlockFolderThenTell(DosStream* folder)
{
    int unlocked = DosUnlock(folder);
    TellHeldMessages();
    return unlocked;
}
