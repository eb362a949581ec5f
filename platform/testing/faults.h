// What tests set in the file and memory services and WinExec through their
// seams: faults counted down to the n-th call, fixed answers of the host, and
// a log of the programs WinExec would start. Only tests link this library
// (platform_testing); the programs keep every seam at the host's answer.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/seams.h"
#include "platform/kernel/seams.h"

// ---- File services ----------------------------------------------------------
// Makes the n-th operation of that kind on any stream (counting from 1 after
// the call) fail, and every later one while `sticky`; 0 turns it off. Each
// call counts once: DosOpenOwnFile and DosReadOwnFile as own reads,
// DosPlaceOwnFile as an own write (failed: -1, errno EIO); DosSeek; DosGetc, DosRead, DosReadU16, DosReadU32 as
// reads; DosPutc, DosWrite, DosWriteU16, DosWriteU32 as writes; DosTruncate as
// a write; DosFlush as a flush (also when DosSync or DosUnlock flushes); the
// fdatasync of DosSync as a sync; DosLock as a lock. A failed read, write,
// seek, flush or sync acts as an I/O error: it answers failure, sets the
// stream's error and moves nothing (errno EIO). A failed lock answers -1 with
// errno ENOLCK and leaves the stream's error alone. DosStreamOpen for writing
// counts as an open for writing; failed, it answers NULL with errno EACCES,
// as for a file the user may only read.
void DosFailAt(DosFaultKind kind, long n, bool sticky = false);
// A fixed volume label for every directory (NULL: back to the host's;
// "" : no label anywhere).
void DosSetTestVolumeLabel(const char* label);
// The directory of label links searched instead of /dev/disk/by-label (NULL:
// back to it).
void DosSetTestLabelDirectory(const char* dir);
// A fixed clock (NULL: back to the host's).
void DosSetTestClock(const struct tm* now);
// The mount table read for removable volumes, in the format of
// /proc/self/mounts (NULL: back to /proc/self/mounts).
void DosSetTestMounts(const char* path);
// Every seam above back to normal.
void DosResetFaults();

// ---- Memory -------------------------------------------------------------------
// Make the n-th global or local allocation (counting from 1 after the call)
// fail; 0 turns the fault off. The same for locks.
void KernelFailAllocAt(int n);
void KernelFailLockAt(int n);
// Every memory fault back to normal; live blocks are left alone.
void KernelResetFaults();

// ---- WinExec ------------------------------------------------------------------
// While on, WinExec and WinExecWatched only log their command lines (as
// given) in KernelExecLog and answer success, a program still running;
// nothing is started.
void KernelSetExecLogging(bool on);
std::vector<std::string>& KernelExecLog();
