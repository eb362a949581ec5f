// Another writer (kov, or a script) may file into or mark documents of the
// open folder at any time. What was loaded is noted as a stamp: the file's
// length and its times. A command that reads or writes the
// folder first compares the stamp and, when the folder changed, loads the
// index afresh, so that it never acts on a document list that is not the
// file's.
#include "store/store.h"

namespace {

// The stamp of the folder as it is now. Every add appends bytes, so it
// changes the length; a mark changes the times. Answers -1 when the file
// cannot be asked.
int TakeStamp(FolderStamp* stamp)
{
    return DosStreamStamp(folderState.folderStream, &stamp->file);
}

bool SameStamp(const FolderStamp& a, const FolderStamp& b)
{
    return a.file.size == b.file.size && a.file.modified == b.file.modified &&
           a.file.changed == b.file.changed;
}

}  // namespace

void NoteFolderStamp()
{
    folderState.stampKnown = 0;
    if (!folderState.folderOpen || !folderState.folderStream) return;
    if (TakeStamp(&folderState.stamp) == 0) folderState.stampKnown = 1;
}

int FolderChangedElsewhere()
{
    if (!folderState.folderOpen || !folderState.folderStream) return 0;
    FolderStamp now;
    if (!folderState.stampKnown || TakeStamp(&now) != 0) return 1;
    return SameStamp(now, folderState.stamp) ? 0 : 1;
}

void LoadIndexLocked()
{
    DosStream* folder = folderState.folderStream;
    if (!folder) {
        LoadIndex();
        return;
    }
    LockFolderShared(folder);
    LoadIndex();
    NoteFolderStamp();
    UnlockFolderThenTell(folder);
}

int ReloadChangedFolder()
{
    if (!folderState.folderOpen || !folderState.folderStream) return 0;
    DosStream* folder = folderState.folderStream;
    LockFolderShared(folder);
    int changed = FolderChangedElsewhere();
    if (changed) {
        FreeDocList();
        LoadIndex();
        NoteFolderStamp();
    }
    UnlockFolderThenTell(folder);
    return changed;
}
