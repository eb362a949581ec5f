// Opening and closing the folder file: the halves that need no window.
#include <cstdio>

#include "store/store.h"

namespace {

int OpenFolderStream(const char* mode)
{
    // A FIFO or a device would open and then block or never end.
    if (!DosIsRegularFile(folderState.currentFileName)) return -1;
    DosStream* stream = DosStreamOpen(folderState.currentFileName, mode);
    if (!stream) return -1;
    folderState.folderStream = stream;
    folderState.folderHandle = DosStreamFd(stream);
    folderState.folderOpen = 1;
    std::snprintf(folderState.folderName, sizeof folderState.folderName, "%s",
                  folderState.currentFileName);
    LoadIndexLocked();
    return 0;
}

}  // namespace

int OpenFolderFile() { return OpenFolderStream("rb+"); }

int OpenFolderFileForReading() { return OpenFolderStream("rb"); }

void CloseFolder()
{
    if (!folderState.folderOpen) return;
    FreeDocList();
    DosStreamClose(folderState.folderStream);
    folderState.folderStream = nullptr;
    folderState.folderHandle = -1;
    folderState.folderOpen = 0;
    folderState.damaged = 0;
}
