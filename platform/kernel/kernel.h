// KERNEL services: movable global and local memory, the profile (WIN.INI),
// the module file name and starting a program.
#pragma once

#include "platform/win.h"

// ---- Movable memory -------------------------------------------------------
// A handle names a block until it is freed; locking gives its address, which
// stays valid until the matching unlock. Lock counts nest. A failed
// allocation answers 0, a failed lock NULL.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);      // TRUE while the block stays locked
HGLOBAL GlobalFree(HGLOBAL mem);     // 0 on success, the handle on failure
DWORD GlobalSize(HGLOBAL mem);
UINT GlobalFlags(HGLOBAL mem);       // the lock count in the low byte

HLOCAL LocalAlloc(UINT flags, UINT bytes);
void* LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
HLOCAL LocalFree(HLOCAL mem);
UINT LocalSize(HLOCAL mem);

// ---- Profile (WIN.INI) ----------------------------------------------------
// WIN.INI is $QUORVANE_WININI when set, else $XDG_CONFIG_HOME/quorvane/WIN.INI
// (~/.config/quorvane/WIN.INI). Sections and keys match without regard to
// case. A value is cut to room - 1 characters. A write keeps comments, order
// and every other key and replaces the file atomically; it refuses (answers
// FALSE, changes nothing) a section, key or value holding a line break.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                     char* buffer, int room);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
// The path of the WIN.INI in use (for messages and the README).
const char* ProfilePath();

// ---- Module and programs --------------------------------------------------
int GetModuleFileName(HINSTANCE instance, char* buffer, int room);
// The first word of the command line is the program, the rest is handed over
// as one argument, without a shell; the child is detached. Answers a value
// above 31 on success.
UINT WinExec(LPCSTR commandLine, UINT show);

// ---- Test seams -----------------------------------------------------------
// Make the n-th global or local allocation (counting from 1 after the call)
// fail; 0 turns the fault off. The same for locks.
void KernelFailAllocAt(int n);
void KernelFailLockAt(int n);
// Every seam back to normal; live blocks are left alone.
void KernelResetFaults();
// Number of live global and local blocks, for leak checks in tests.
int KernelLiveBlocks();
