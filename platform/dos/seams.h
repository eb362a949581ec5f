// The test seams of the file services as the test library (platform/testing)
// sets them. Private to platform/.
#pragma once

#include <ctime>

#include "platform/dos/dos.h"

// The kinds of call a fault can be set on (DosFailAt).
enum DosFaultKind {
    DOS_FAULT_SEEK = 0,
    DOS_FAULT_READ,
    DOS_FAULT_WRITE,
    DOS_FAULT_FLUSH,
    DOS_FAULT_SYNC,
    DOS_FAULT_LOCK,
    DOS_FAULT_OPEN_WRITE,
    DOS_FAULT_OWN_READ,   // opening or reading a file of the user's own
    DOS_FAULT_OWN_WRITE,  // placing a file of the user's own
    DOS_FAULT_KINDS
};

// What the host answers, replaced; null in each gives the host's answer back.
// A fixed clock.
void DosSetClockSeam(const struct tm* now);
// The mount table read for removable volumes, in the format of
// /proc/self/mounts.
void DosSetMountsSeam(const char* path);
// A fixed volume label for every directory ("": no label anywhere).
void DosSetVolumeLabelSeam(const char* label);
// The directory of label links searched instead of /dev/disk/by-label.
void DosSetLabelDirectorySeam(const char* dir);

// Asked once for every counted call (see DosFailAt); true makes the call
// fail as an I/O error. While a hook is set every stream keeps its byte
// windows empty, so that each call reaches it. Null: nothing fails, and the
// windows open again.
typedef bool (*DosFaultHook)(DosFaultKind kind);
void DosSetFaultHook(DosFaultHook hook);

// Counts one call of `kind` for the hook; true when it is to fail (errno EIO).
bool DosFaultFires(DosFaultKind kind);
