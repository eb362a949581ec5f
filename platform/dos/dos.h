// File services: exclusive create, the folder's buffered stream, file times,
// volume labels, the drive table and the local clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win.h"

// ---- Exclusive create -----------------------------------------------------
enum DosCreateResult {
    DOS_CREATE_OK = 0,
    DOS_CREATE_EXISTS,    // the file already exists
    DOS_CREATE_TOO_MANY,  // too many open files
    DOS_CREATE_OTHER      // any other cause
};
// Creates `path` new, for reading and writing, with read and write permission
// for the user; fails when it exists. On success *fd holds the descriptor.
DosCreateResult DosCreateNew(const char* path, int* fd);
// Creates a new file of a unique temporary name in the directory of `path`
// (".NAME.XXXXXX"), for reading and writing, its name into `temporary`
// (room bytes); *fd holds the descriptor.
DosCreateResult DosCreateTemporaryBeside(const char* path, char* temporary, int room, int* fd);
// Moves the file `temporary` to `path` only when no file has that name
// (renameat2 without replace, else link and unlink) and syncs the directory;
// DOS_CREATE_EXISTS when the name is taken.
DosCreateResult DosMoveIntoPlace(const char* temporary, const char* path);
// Moves the file `temporary` over `path` in one step (rename), so that
// `path` names the old file or the new one and never a part; syncs the
// directory. 0 or -1.
int DosReplaceFile(const char* temporary, const char* path);

// ---- The buffered stream --------------------------------------------------
// A large-buffered read/write stream over one file, in the manner of a C
// stream opened "rb+": reads and writes may alternate after a seek; every
// read and write moves the position. Errors are sticky until cleared.
struct DosStream;

// Modes "rb", "rb+" (or "r+b"), "wb", "wb+" (or "w+b"); NULL on failure, with
// errno set. Files are opened close-on-exec. A stream made from a descriptor
// owns it (closing the stream closes it); when the call fails it stays the
// caller's.
DosStream* DosStreamOpen(const char* path, const char* mode);
DosStream* DosStreamFromFd(int fd, const char* mode);
// 0 on success; -1 when the last writes could not be made, the descriptor
// could not be closed or any error happened on the stream since it was opened
// or its error was last cleared (so a lost write is never reported as done).
int DosStreamClose(DosStream* s);

int DosSeek(DosStream* s, int64_t offset, int whence);  // SEEK_SET/CUR/END; 0 or -1
int64_t DosTell(DosStream* s);
size_t DosRead(DosStream* s, void* buf, size_t n);         // bytes read
// The next n bytes (at most DOS_IN_PLACE_MAX) read into the stream's buffer
// and answered where they lie there, without a copy; they stay valid until
// the next call on the stream. NULL when fewer than n could be read (the
// stream then stands at its end or holds an error). A read for the fault seam.
const unsigned char* DosReadInPlace(DosStream* s, size_t n);
#define DOS_IN_PLACE_MAX (256 * 1024)
size_t DosWrite(DosStream* s, const void* buf, size_t n);  // bytes written
int DosEof(DosStream* s);
int DosError(DosStream* s);
void DosClearError(DosStream* s);
int DosFlush(DosStream* s);           // 0 or -1
int DosSync(DosStream* s);            // flush and fdatasync; 0 or -1
int64_t DosStreamSize(DosStream* s);  // current length of the file
// While copying: the first `count` bytes of the file, as reads of `s` bring
// them in from the file in order from its start, are written to `to` as they
// come, so that a file read whole for what it says is copied by the same
// reads. A read of bytes already copied, or one past a gap, copies nothing.
// DosEndCopyReads stops it and answers how many bytes were copied, -1 when a
// write to `to` failed.
void DosCopyReads(DosStream* s, DosStream* to, int64_t count);
int64_t DosEndCopyReads(DosStream* s);
int DosStreamFd(DosStream* s);
// Exclusive advisory lock (flock) for the duration of a write; 0 or -1.
// Either lock drops what the stream had read, so that what is read under it
// is the file's as it is now.
int DosLock(DosStream* s);
// Shared advisory lock for a reader; DosUnlock ends either.
int DosLockShared(DosStream* s);
int DosUnlock(DosStream* s);
// TRUE when another holds the file's exclusive lock now, so that a reader's
// lock would wait for the writer to finish; takes no lock itself.
BOOL DosStreamLockedByOther(DosStream* s);
// What cheaply tells that another writer changed the file: its length and
// its modification and change times, in nanoseconds.
struct DosFileStamp {
    int64_t size;
    int64_t modified;
    int64_t changed;
};
int DosStreamStamp(DosStream* s, DosFileStamp* stamp);  // 0 or -1
// Cuts the file to `length` bytes (the waiting bytes are written first; the
// position stays); counts as a write for the fault seam. 0 or -1.
int DosTruncate(DosStream* s, int64_t length);

// The byte calls take bytes straight from the stream's buffer while it has
// some (the folder is read and written byte by byte, so this is what keeps it
// fast). The stream begins with this window onto its buffer; a span is empty
// whenever the stream must see the call itself (the buffer to be filled or
// flushed, the direction to change, a fault to be counted).
struct DosStreamWindow {
    unsigned char* getNext;
    unsigned char* getEnd;
    unsigned char* putNext;
    unsigned char* putEnd;
};
int DosGetcSlow(DosStream* s);
int DosPutcSlow(DosStream* s, int byte);
// A byte, or -1 at end or error.
inline int DosGetc(DosStream* s)
{
    DosStreamWindow* w = reinterpret_cast<DosStreamWindow*>(s);
    return w->getNext < w->getEnd ? *w->getNext++ : DosGetcSlow(s);
}
// The byte, or -1 on error.
inline int DosPutc(DosStream* s, int byte)
{
    DosStreamWindow* w = reinterpret_cast<DosStreamWindow*>(s);
    if (w->putNext < w->putEnd) return *w->putNext++ = (unsigned char)byte;
    return DosPutcSlow(s, byte);
}

// Little-endian integers, byte by byte. A read at end or error answers 0 and
// leaves the stream's end or error state set.
WORD DosReadU16(DosStream* s);
DWORD DosReadU32(DosStream* s);
int DosWriteU16(DosStream* s, WORD v);  // 0 or -1
int DosWriteU32(DosStream* s, DWORD v);

// ---- Files and directories ------------------------------------------------
// Modification time of a file as local time; 0 on success, -1 on failure.
int DosFileTime(const char* path, struct tm* out);
// The same of the file open in `s`, however it is named by now.
int DosStreamFileTime(DosStream* s, struct tm* out);
// TRUE when path names a regular file; otherwise errno says why (the
// system's reason, EISDIR for a directory, EINVAL for any other kind).
BOOL DosIsRegularFile(const char* path);
// The label of the filesystem that holds `dir` (via /dev/disk/by-label),
// at most room - 1 characters; 1 when found, 0 when the volume has none.
int DosVolumeLabel(const char* dir, char* label, int room);
// The local time now (a test can set the clock).
void DosLocalTime(struct tm* out);

// ---- Drives ---------------------------------------------------------------
// The directory that drive `letter` stands for: WIN.INI [Drives] LETTER=DIR;
// an unlisted A or B is the first removable volume mounted under
// /media/$USER or /run/media/$USER. 1 when known, 0 otherwise.
int DosDriveRoot(char letter, char* dir, int room);
// Letters of the drives in the table, in order (for directory listings).
int DosDriveLetters(char* letters, int room);
// Resolves a path that begins with "X:" through the drive table, "\" read as
// "/", each name matched without regard to case against the entries that
// exist (the name as written when it exists so, else the first match in byte
// order, else the name as written). A path without a drive is copied as it
// stands. 1 on success, 0 when the drive is unknown or the result too long.
int DosResolvePath(const char* path, char* out, int room);

// ---- Host file calls of the program ---------------------------------------
// Each is one call of the host, so that a fault seam can reach it.
// Removes the file `path`; 0, or -1 when it could not be removed.
int DosRemoveFile(const char* path);
// The absolute path of the existing `path`, with every link, "." and ".."
// resolved, into `out` (room bytes); 1 when resolved and it fits.
int DosRealPath(const char* path, char* out, int room);
// The device that holds the existing `path` into *device; 1 when found.
int DosDeviceOf(const char* path, unsigned long long* device);
// TRUE when a file of any kind (a dangling link too) has the name `path`.
BOOL DosPathExists(const char* path);
// TRUE when `path` names the file open in `s` (the same device and inode).
BOOL DosIsStreamFile(const char* path, DosStream* s);
// What tells the file open in `s` from any other: its device, its inode and
// the time it was made where the file system keeps one (a file that
// replaces another under its name, even on the same inode, is told apart).
// Empty when the file cannot be asked.
std::string DosStreamIdentity(DosStream* s);

// ---- A directory of the user's own ----------------------------------------
// Files that only this user can have written, such as a cache whose entries
// are shown as a document's text: nothing in it may come from another user,
// nothing is reached through a link, and opening it never waits.
enum DosOwnResult {
    DOS_OWN_OK = 0,
    DOS_OWN_MISSING,        // no such directory (and it was not to be made)
    DOS_OWN_NOT_OURS,       // another user owns it
    DOS_OWN_OPEN,           // its group or others may write in it
    DOS_OWN_NOT_DIRECTORY,  // a link, or a file of another kind
    DOS_OWN_FAILED,         // the host's reason is in errno
};
// Opens the directory `path` (making it and its missing parents, mode 0700,
// when `make`): only a directory the user owns, named without a link at its
// last name, that neither its group nor others may write. *fd is then its
// descriptor, for the calls below and DosCloseOwn.
DosOwnResult DosOpenOwnDirectory(const char* path, bool make, int* fd);
// Opens the file `name` of the directory for reading, not through a link and
// without waiting for a writer (a FIFO): only a regular file the user owns,
// of at most `limit` bytes. Answers its descriptor (its size in *size), or
// -1 with errno ENOENT, ELOOP for a link, EINVAL for another kind, EPERM for
// another user's, EFBIG when larger. Its modification time, in nanoseconds
// since 1970, goes to *modified where that is given.
int DosOpenOwnFile(int dirFd, const char* name, int64_t limit, int64_t* size, int64_t* modified = nullptr);
// Reads the first `n` bytes of the file; 0 when all were read, else -1.
int DosReadOwnFile(int fd, void* buffer, size_t n);
// Reads `n` bytes of the file from `offset`; 0 when all were read, else -1.
int DosReadOwnFileAt(int fd, int64_t offset, void* buffer, size_t n);
// Appends `bytes` to the file `name` of the directory, but only while it is
// a regular file of our own that still begins with the `headLength` bytes of
// `head` (another writer may have replaced it since it was read); appends
// of several processes never interleave. *at is where the bytes went. 0, or
// -1 when nothing was appended.
int DosAppendOwnFile(int dirFd, const char* name, const void* head, size_t headLength, const void* bytes,
                     size_t n, int64_t* at);
// Marks the open file as modified now, to the nanosecond (file systems keep
// stamps in ticks that many writes share, and the oldest must be told apart).
int DosTouchOwnFile(int fd);
void DosCloseOwn(int fd);
// Writes `bytes` to the new file `temporary` of the directory (mode 0600),
// stamps it now and renames it to `name`, so that `name` holds the old file
// or the whole new one; 0, or -1 with the temporary removed.
int DosPlaceOwnFile(int dirFd, const char* temporary, const char* name, const void* bytes, size_t n);
// Removes the file `name` of the directory (a link itself, never its
// target); 0, or -1 when it could not be removed.
int DosRemoveOwnFile(int dirFd, const char* name);
// The regular files of the directory, links and other kinds left out.
struct DosOwnListed {
    std::string name;
    int64_t size;
    int64_t modified;  // nanoseconds since 1970
};
// 0, or -1 when the directory cannot be read.
int DosListOwnDirectory(int dirFd, std::vector<DosOwnListed>* files);
