// The previous instance: another Quorvane of the same user holds a lock file
// in $XDG_RUNTIME_DIR (or the temporary directory) for as long as it runs.
#pragma once

#include "platform/win.h"

// Takes the lock for this process and keeps it until the process ends;
// answers nonzero when another instance holds it already.
HINSTANCE TakeInstanceLock();
