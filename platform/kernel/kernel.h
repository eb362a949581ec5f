// KERNEL services: movable global and local memory, the profile (WIN.INI),
// the module file name and starting a program.
#pragma once

#include <string>

#include "platform/win.h"

// ---- Movable memory -------------------------------------------------------
// A handle names a block until it is freed; locking gives its address, which
// stays valid until the matching unlock. Lock counts nest. A failed
// allocation answers 0, a failed lock NULL.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);  // TRUE while the block stays locked
// 0 on success, the handle on failure. A block that is still locked is not
// freed (its locker holds its address): the call fails and the block stays.
HGLOBAL GlobalFree(HGLOBAL mem);
DWORD GlobalSize(HGLOBAL mem);
// The lock count in the low byte (255 at most), or GMEM_INVALID_HANDLE for a
// handle that names no block.
UINT GlobalFlags(HGLOBAL mem);
#define GMEM_INVALID_HANDLE 0x8000

// ---- Runs of movable blocks ------------------------------------------------
// Many blocks made at once over one piece of memory the caller has filled
// (an index read whole becomes its nodes without an allocation each). Block
// k of a run lies at (k / perGroup) * groupStride + (k % perGroup) *
// cellStride in the piece and is cellBytes long; its handle is the first
// block's + k. At its first lock `make` (when given) turns the bytes there
// into its contents, told the run's `context` and k. Each block is then locked, unlocked, sized and freed
// like any other; the piece goes with the last of them.
struct GlobalRunShape {
    DWORD cellBytes;
    DWORD cellStride;
    DWORD perGroup;
    DWORD groupStride;
    void (*make)(void* context, DWORD k, void* block);
    void* context;
};
// A piece of `bytes` for a run, NULL when there is no memory. One that no run
// was made over is given back by GlobalFreeRunMemory.
void* GlobalRunMemory(DWORD bytes);
void GlobalFreeRunMemory(void* memory);
// Makes up to `count` blocks over `memory`, which the run then owns. For
// the fault seams each block is one allocation and the one lock that fills
// it, as blocks made one by one would be: a fault ends the run there. The
// first handle (0 when none was made, and the piece is given back), how
// many were made and whether a lock ended it.
struct GlobalRun {
    HGLOBAL first;
    DWORD made;
    BOOL lockFailed;
};
GlobalRun GlobalAllocRun(void* memory, DWORD count, const GlobalRunShape* shape);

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
// FALSE, changes nothing) a section, key or value holding a line break, and
// a section or key that would read back as something else (a section with
// "]", a key with "=" or beginning with "[" or ";", an empty name).
// A NULL key lists the section's keys, a NULL section the sections' names,
// each ended by a NUL, the list by a second NUL. A NULL value removes the key,
// a NULL key the whole section.
// Where WIN.INI has no "device" key in [windows], the host's default printer
// answers as "queue,CUPS,queue"; where [Extensions] has no key for an
// extension and xdg-open is on the PATH, "xdg-open ^.EXT" answers.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, char* buffer, int room);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
// The path of the WIN.INI in use (for messages and the README); the text
// stays valid until the next call.
const char* ProfilePath();
// Why the last read of WIN.INI was refused (not a regular file, larger than
// 1 MiB, the host's reason), so that the defaults answered; NULL when it was read.
const char* ProfileProblem();

// ---- Module and programs --------------------------------------------------
int GetModuleFileName(HINSTANCE instance, char* buffer, int room);
// The directory of the running program's file, ending in '/'; empty when the
// host cannot tell. The places of the program's own parts are found from it.
std::string ProgramDirectory();
// The user's home directory: $HOME when it is an absolute path, else the
// one the password database gives the user; empty when neither tells.
std::string UserHomeDirectory();
// The first word of the command line is the program, the rest is handed over
// as one argument, without a shell; the child is detached. Answers a value
// above 31 on success.
UINT WinExec(LPCSTR commandLine, UINT show);
// WinExec, then up to `waitMs` for the program to end, so that a launch that
// fails at once (xdg-open that finds no application) can be told from one
// that runs: *exitStatus is its exit status when it ended within that time
// (128 + the signal for one a signal ended), else -1 (still running, or not
// started). The program stays detached either way.
UINT WinExecWatched(LPCSTR commandLine, UINT show, int waitMs, int* exitStatus);
// Loads a shared library by its file name, searched where the program's own
// run path and the host's loader look, and binds all of its symbols at once.
// Answers 0 when it cannot be loaded; LoadLibraryProblem then tells why (the
// host's reason), NULL after a load that worked. A library is never unloaded.
HINSTANCE LoadLibrary(LPCSTR name);
// The address of an exported function, NULL when the library has none.
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);
const char* LoadLibraryProblem();

// ---- The end of the program -----------------------------------------------
// Sets `routine` to run when the program ends: once WinMain has returned,
// before anything of the program or of the libraries it loaded is torn down
// (the process entry calls RunProgramEnd), and at exit for a program that
// ends through exit. Each runs once, the last set first. A worker thread of
// the program is stopped and joined there.
void AtProgramEnd(void (*routine)());
void RunProgramEnd();
