// The test seams of the file services as the test library (platform/testing)
// sets them. Private to platform/.
#pragma once

#include "platform/dos/dos.h"

// Resets of the seams kept by each piece of the file services.
void DosResetVolumeSeam();
void DosResetClockSeam();
void DosResetMountsSeam();

// Asked once for every counted call (see DosFailAt); true makes the call
// fail as an I/O error. While a hook is set every stream keeps its byte
// windows empty, so that each call reaches it. Null: nothing fails, and the
// windows open again.
typedef bool (*DosFaultHook)(DosFaultKind kind);
void DosSetFaultHook(DosFaultHook hook);

// Counts one call of `kind` for the hook; true when it is to fail (errno EIO).
bool DosFaultFires(DosFaultKind kind);
