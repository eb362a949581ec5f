// The window follows the open folder: a change another writer makes (kov
// add, kov watch, a second Quorvane) is noticed through a watch on the
// folder's name and, a moment after the first notice so that a burst of
// writes is read once, the index is read afresh and repainted.
#include "platform/dos/dos.h"
#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"
#include "shell/shellwnd.h"
#include "store/store.h"

#include <cstring>

namespace {

// Long enough to gather the writes of one add, short enough that the window
// shows it well within a second.
#define FOLLOW_DELAY_MS 200

struct FolderFollow {
    HANDLE watch;               // the watch on the open folder, 0 for none
    char path[HOST_PATH_ROOM];  // the folder's absolute path, as watched
    BOOL waiting;               // a change was noticed; the timer runs
};
FolderFollow follow;

}  // namespace

void FollowOpenFolder()
{
    if (!folderState.folderOpen) {
        StopFollowingFolder();
        return;
    }
    if (follow.watch && std::strcmp(folderState.folderPath, follow.path) == 0) return;
    StopFollowingFolder();
    follow.watch = ChangeNotifyRegister(programState.mainWindow, FolderChangedMessage, folderState.folderPath);
    if (follow.watch) std::memcpy(follow.path, folderState.folderPath, sizeof follow.path);
}

void StopFollowingFolder()
{
    if (follow.watch) ChangeNotifyDeregister(follow.watch);
    if (follow.waiting) KillTimer(programState.mainWindow, IDT_FOLDERCHANGED);
    follow = FolderFollow{};
}

void FolderChangeNoticed(LPARAM watch)
{
    if (!follow.watch || (HANDLE)watch != follow.watch || follow.waiting) return;
    follow.waiting = SetTimer(programState.mainWindow, IDT_FOLDERCHANGED, FOLLOW_DELAY_MS) != 0;
}

void FollowTimer(WPARAM id)
{
    if (id != IDT_FOLDERCHANGED || !follow.waiting) return;
    // A writer still at work (a large document being filed) would hold the
    // window until it is done: the timer runs on and asks again.
    if (folderState.folderOpen && DosStreamLockedByOther(folderState.folderStream)) return;
    KillTimer(programState.mainWindow, IDT_FOLDERCHANGED);
    follow.waiting = FALSE;
    FolderChangedCommand();
}
