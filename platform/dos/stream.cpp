// The folder's buffered stream: one large buffer over one file, used either
// for reading (bytes of the file from `base`) or for writing (bytes waiting to
// be written at `base`), like a C stream opened "rb+". The file is reached by
// pread and pwrite at the stream's own position, so reads and writes may
// alternate freely; changing direction flushes the waiting bytes first.
//
// The byte calls work inline on the window at the head of the stream. When a
// fault is armed every window is kept empty, so that each call comes here and
// is counted.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/seams.h"

namespace {

// Large enough that a copy runs at the disk's speed; requests of this size
// or more go straight between the caller's memory and the file.
const size_t kBufferSize = DOS_IN_PLACE_MAX;
const size_t kPageSize = 4096;

enum StreamMode { MODE_IDLE, MODE_READING, MODE_WRITING };

}  // namespace

struct DosStream {
    DosStreamWindow w;  // must stay first: the inline byte calls use it
    int fd;
    bool canRead;
    bool canWrite;
    bool eof;
    bool error;
    int lockDepth;       // locks taken and not yet given back
    bool lockExclusive;  // the lock held is the exclusive one
    StreamMode mode;
    int64_t base;  // file position of buffer[0]
    size_t fill;   // while reading: valid bytes in buffer
    unsigned char* buffer;
    DosStream* prevOpen;  // every open stream, so a fault can close windows
    DosStream* nextOpen;
    DosStream* copyTo;    // what the file's bytes read in order are written to
    int64_t copyEnd;      // how far they are copied
    int64_t copied;       // how far they have been; -1 once a write failed
};

namespace {

DosStream* openStreams = nullptr;

// Buffers of closed streams, kept for the next ones: a run that copies
// thousands of small files would otherwise map, fault in and unmap a buffer
// for each.
const int kSpareBuffers = 2;
unsigned char* spareBuffers[kSpareBuffers];
int spareCount = 0;

unsigned char* TakeBuffer()
{
    if (spareCount > 0) return spareBuffers[--spareCount];
    // Page-aligned: the kernel copies to and from aligned memory fastest.
    return (unsigned char*)std::aligned_alloc(kPageSize, kBufferSize);
}

void GiveBackBuffer(unsigned char* buffer)
{
    if (spareCount < kSpareBuffers)
        spareBuffers[spareCount++] = buffer;
    else
        std::free(buffer);
}

// Null in the programs; set by the test library while a fault is armed.
DosFaultHook faultHook = nullptr;
bool faultsArmed = false;

// Opens the window of the stream's current direction as far as the buffer
// allows, or keeps it empty while faults are armed.
void SetWindow(DosStream* s)
{
    if (s->mode == MODE_READING) {
        s->w.getEnd = faultsArmed ? s->w.getNext : s->buffer + s->fill;
    } else if (s->mode == MODE_WRITING) {
        s->w.putEnd = faultsArmed ? s->w.putNext : s->buffer + kBufferSize;
    }
}

void CloseAllWindows()
{
    for (DosStream* s = openStreams; s; s = s->nextOpen) SetWindow(s);
}

// Counts one call of `kind`; true when it is to fail.
bool FaultFires(DosFaultKind kind)
{
    if (!faultHook || !faultHook(kind)) return false;
    errno = EIO;
    return true;
}

// Sets the stream's error; answers false for the caller to pass on.
bool Fail(DosStream* s, int err)
{
    errno = err;
    s->error = true;
    return false;
}

int FailedCall(DosStream* s, int err)
{
    Fail(s, err);
    return -1;
}

int64_t Position(const DosStream* s)
{
    if (s->mode == MODE_READING) return s->base + (s->w.getNext - s->buffer);
    if (s->mode == MODE_WRITING) return s->base + (s->w.putNext - s->buffer);
    return s->base;
}

bool WriteAt(int fd, const unsigned char* p, size_t n, int64_t at)
{
    while (n > 0) {
        ssize_t done = pwrite(fd, p, n, at);
        if (done < 0 && errno == EINTR) continue;
        if (done == 0) errno = EIO;
        if (done <= 0) return false;
        p += done;
        n -= (size_t)done;
        at += done;
    }
    return true;
}

// Bytes read at `at`: 0 at the end of the file, -1 on error.
ssize_t ReadAt(int fd, unsigned char* p, size_t n, int64_t at)
{
    for (;;) {
        ssize_t done = pread(fd, p, n, at);
        if (done < 0 && errno == EINTR) continue;
        return done;
    }
}

// Writes the waiting bytes. On failure they are dropped (they cannot be
// written, and keeping them would fail every later call the same way) and
// the error is set; the position stays where the writes left it.
bool FlushWaiting(DosStream* s)
{
    size_t n = (size_t)(s->w.putNext - s->buffer);
    bool ok = WriteAt(s->fd, s->buffer, n, s->base);
    s->base += (int64_t)n;
    s->w.putNext = s->buffer;
    SetWindow(s);
    return ok || Fail(s, errno);
}

// Leaves the stream at its position with an empty buffer.
bool ToIdle(DosStream* s)
{
    bool ok = true;
    if (s->mode == MODE_WRITING) ok = FlushWaiting(s);
    s->base = Position(s);
    s->mode = MODE_IDLE;
    s->fill = 0;
    s->w = DosStreamWindow{nullptr, nullptr, nullptr, nullptr};
    return ok;
}

bool ToReading(DosStream* s)
{
    if (!s->canRead) return Fail(s, EBADF);
    if (s->mode == MODE_READING) return true;
    if (!ToIdle(s)) return false;
    s->mode = MODE_READING;
    s->w.getNext = s->buffer;
    SetWindow(s);
    return true;
}

bool ToWriting(DosStream* s)
{
    if (!s->canWrite) return Fail(s, EBADF);
    if (s->mode == MODE_WRITING) return true;
    if (!ToIdle(s)) return false;
    s->mode = MODE_WRITING;
    s->w.putNext = s->buffer;
    SetWindow(s);
    return true;
}

// Bytes just read from the file at `at` reach the copy when they continue
// it; bytes before what it holds, or after a gap, do not.
void CopyRead(DosStream* s, const unsigned char* p, ssize_t n, int64_t at)
{
    if (!s->copyTo || n <= 0 || s->copied < 0 || at > s->copied || at + n <= s->copied) return;
    int64_t from = s->copied - at;
    int64_t upTo = at + n < s->copyEnd ? at + n : s->copyEnd;
    if (upTo <= s->copied) return;
    size_t count = (size_t)(upTo - s->copied);
    if (DosWrite(s->copyTo, p + from, count) != count) {
        s->copied = -1;
        return;
    }
    s->copied = upTo;
}

// Fills the read buffer from the position on: true when it holds a byte.
bool Refill(DosStream* s)
{
    s->base = Position(s);
    s->fill = 0;
    s->w.getNext = s->buffer;
    ssize_t n = ReadAt(s->fd, s->buffer, kBufferSize, s->base);
    if (n > 0) s->fill = (size_t)n;
    CopyRead(s, s->buffer, n, s->base);
    SetWindow(s);
    if (n < 0) return Fail(s, errno);
    if (n == 0) s->eof = true;
    return n > 0;
}

// Reads n bytes without counting a fault; answers how many were read.
size_t ReadBytes(DosStream* s, unsigned char* p, size_t n)
{
    if (n == 0 || !ToReading(s)) return 0;
    size_t done = 0;
    while (done < n) {
        size_t avail = (size_t)(s->buffer + s->fill - s->w.getNext);
        if (avail > 0) {
            size_t take = avail < n - done ? avail : n - done;
            std::memcpy(p + done, s->w.getNext, take);
            s->w.getNext += take;
            done += take;
        } else if (n >= kBufferSize) {
            // A large read takes the rest past the buffer straight from the
            // file, so that the next large one does not go through it too.
            int64_t at = Position(s);
            ssize_t got = ReadAt(s->fd, p + done, n - done, at);
            CopyRead(s, p + done, got, at);
            s->base = at + (got > 0 ? got : 0);
            s->fill = 0;
            s->w.getNext = s->buffer;
            if (got < 0) {
                Fail(s, errno);
                break;
            }
            if (got == 0) {
                s->eof = true;
                break;
            }
            done += (size_t)got;
        } else if (!Refill(s)) {
            break;
        }
    }
    SetWindow(s);
    return done;
}

size_t WriteBytes(DosStream* s, const unsigned char* p, size_t n)
{
    if (n == 0 || !ToWriting(s)) return 0;
    if (n >= kBufferSize) {
        if (!FlushWaiting(s)) return 0;
        bool ok = WriteAt(s->fd, p, n, s->base);
        if (!ok) {
            Fail(s, errno);
            return 0;
        }
        s->base += (int64_t)n;
        return n;
    }
    size_t done = 0;
    while (done < n) {
        size_t room = (size_t)(s->buffer + kBufferSize - s->w.putNext);
        if (room == 0) {
            if (!FlushWaiting(s)) return done;
            continue;
        }
        size_t take = room < n - done ? room : n - done;
        std::memcpy(s->w.putNext, p + done, take);
        s->w.putNext += take;
        done += take;
    }
    SetWindow(s);
    return done;
}

bool ParseMode(const char* mode, int* flags, bool* canRead, bool* canWrite)
{
    if (mode == nullptr || mode[0] == '\0') return false;
    bool plus = std::strchr(mode, '+') != nullptr;
    for (const char* p = mode + 1; *p; p++)
        if (*p != '+' && *p != 'b') return false;
    if (mode[0] == 'r') {
        *flags = plus ? O_RDWR : O_RDONLY;
        *canRead = true;
        *canWrite = plus;
        return true;
    }
    if (mode[0] == 'w') {
        *flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        *canRead = plus;
        *canWrite = true;
        return true;
    }
    return false;
}

DosStream* NewStream(int fd, bool canRead, bool canWrite, int64_t position)
{
    unsigned char* buffer = TakeBuffer();
    DosStream* s = (DosStream*)std::calloc(1, sizeof(DosStream));
    if (buffer == nullptr || s == nullptr) {
        if (buffer) GiveBackBuffer(buffer);
        std::free(s);
        errno = ENOMEM;
        return nullptr;
    }
    s->fd = fd;
    s->canRead = canRead;
    s->canWrite = canWrite;
    s->mode = MODE_IDLE;
    s->base = position;
    s->buffer = buffer;
    s->nextOpen = openStreams;
    if (openStreams) openStreams->prevOpen = s;
    openStreams = s;
    return s;
}

}  // namespace

DosStream* DosStreamOpen(const char* path, const char* mode)
{
    int flags;
    bool canRead, canWrite;
    if (path == nullptr || !ParseMode(mode, &flags, &canRead, &canWrite)) {
        errno = EINVAL;
        return nullptr;
    }
    // The seam stands for a file the user may read but not write.
    if (canWrite && FaultFires(DOS_FAULT_OPEN_WRITE)) {
        errno = EACCES;
        return nullptr;
    }
    int fd = open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    DosStream* s = NewStream(fd, canRead, canWrite, 0);
    if (s == nullptr) close(fd);
    return s;
}

DosStream* DosStreamFromFd(int fd, const char* mode)
{
    int flags;
    bool canRead, canWrite;
    if (fd < 0 || !ParseMode(mode, &flags, &canRead, &canWrite)) {
        errno = EINVAL;
        return nullptr;
    }
    off_t at = lseek(fd, 0, SEEK_CUR);
    return NewStream(fd, canRead, canWrite, at > 0 ? at : 0);
}

int DosStreamClose(DosStream* s)
{
    if (s == nullptr) return -1;
    bool ok = ToIdle(s) && !s->error;
    ok = close(s->fd) == 0 && ok;
    if (s->prevOpen)
        s->prevOpen->nextOpen = s->nextOpen;
    else
        openStreams = s->nextOpen;
    if (s->nextOpen) s->nextOpen->prevOpen = s->prevOpen;
    GiveBackBuffer(s->buffer);
    std::free(s);
    return ok ? 0 : -1;
}

int DosSeek(DosStream* s, int64_t offset, int whence)
{
    if (FaultFires(DOS_FAULT_SEEK)) return FailedCall(s, EIO);
    int64_t from;
    if (whence == SEEK_SET) {
        from = 0;
    } else if (whence == SEEK_CUR) {
        from = Position(s);
    } else if (whence == SEEK_END) {
        if (!ToIdle(s)) return -1;
        struct stat st;
        if (fstat(s->fd, &st) != 0) return FailedCall(s, errno);
        from = st.st_size;
    } else {
        return FailedCall(s, EINVAL);
    }
    if ((offset > 0 && from > INT64_MAX - offset) || from + offset < 0) return FailedCall(s, EINVAL);
    int64_t target = from + offset;
    s->eof = false;
    if (s->mode == MODE_READING && target >= s->base && target <= s->base + (int64_t)s->fill) {
        s->w.getNext = s->buffer + (target - s->base);
        return 0;
    }
    if (!ToIdle(s)) return -1;
    s->base = target;
    return 0;
}

int64_t DosTell(DosStream* s)
{
    return Position(s);
}

int DosGetcSlow(DosStream* s)
{
    if (FaultFires(DOS_FAULT_READ)) return FailedCall(s, EIO);
    unsigned char c;
    return ReadBytes(s, &c, 1) == 1 ? c : -1;
}

int DosPutcSlow(DosStream* s, int byte)
{
    if (FaultFires(DOS_FAULT_WRITE)) return FailedCall(s, EIO);
    unsigned char c = (unsigned char)byte;
    return WriteBytes(s, &c, 1) == 1 ? c : -1;
}

size_t DosRead(DosStream* s, void* buf, size_t n)
{
    if (FaultFires(DOS_FAULT_READ)) {
        Fail(s, EIO);
        return 0;
    }
    return ReadBytes(s, (unsigned char*)buf, n);
}

const unsigned char* DosReadInPlace(DosStream* s, size_t n)
{
    if (FaultFires(DOS_FAULT_READ)) {
        Fail(s, EIO);
        return nullptr;
    }
    if (n == 0 || n > kBufferSize || !ToReading(s)) return nullptr;
    if ((size_t)(s->buffer + s->fill - s->w.getNext) < n && !Refill(s)) return nullptr;
    if (s->fill - (size_t)(s->w.getNext - s->buffer) < n) {
        // The file ends first: what there was is read, as a short read takes it.
        s->w.getNext = s->buffer + s->fill;
        s->eof = true;
        SetWindow(s);
        return nullptr;
    }
    const unsigned char* bytes = s->w.getNext;
    s->w.getNext += n;
    SetWindow(s);
    return bytes;
}

size_t DosWrite(DosStream* s, const void* buf, size_t n)
{
    if (FaultFires(DOS_FAULT_WRITE)) {
        Fail(s, EIO);
        return 0;
    }
    return WriteBytes(s, (const unsigned char*)buf, n);
}

void DosCopyReads(DosStream* s, DosStream* to, int64_t count)
{
    s->copyTo = to;
    s->copyEnd = count;
    s->copied = 0;
}

int64_t DosEndCopyReads(DosStream* s)
{
    int64_t copied = s->copied;
    s->copyTo = nullptr;
    return copied;
}

int DosEof(DosStream* s)
{
    return s->eof ? 1 : 0;
}
int DosError(DosStream* s)
{
    return s->error ? 1 : 0;
}

void DosClearError(DosStream* s)
{
    s->eof = false;
    s->error = false;
}

int DosFlush(DosStream* s)
{
    if (FaultFires(DOS_FAULT_FLUSH)) return FailedCall(s, EIO);
    if (s->mode != MODE_WRITING) return 0;
    return FlushWaiting(s) ? 0 : -1;
}

int DosSync(DosStream* s)
{
    if (DosFlush(s) != 0) return -1;
    if (FaultFires(DOS_FAULT_SYNC)) return FailedCall(s, EIO);
    if (fdatasync(s->fd) != 0) return FailedCall(s, errno);
    return 0;
}

int64_t DosStreamSize(DosStream* s)
{
    struct stat st;
    if (fstat(s->fd, &st) != 0) return -1;
    int64_t size = st.st_size;
    if (s->mode == MODE_WRITING && Position(s) > size) size = Position(s);
    return size;
}

int DosStreamFd(DosStream* s)
{
    return s->fd;
}

namespace {

// Bytes read before the lock may be another writer's old ones: reading
// starts afresh under it. Locks nest: a reader inside a writer's lock (a load
// under an add's lock) keeps the lock it is inside, and only the outermost
// unlock gives it back.
int TakeLock(DosStream* s, int kind)
{
    // The lock seam trips the writers' lock only.
    if (kind == LOCK_EX && FaultFires(DOS_FAULT_LOCK)) {
        errno = ENOLCK;
        return -1;
    }
    if (s->lockDepth > 0 && (kind == LOCK_SH || s->lockExclusive)) {
        s->lockDepth++;
        return 0;
    }
    while (flock(s->fd, kind) != 0) {
        if (errno != EINTR) return -1;
    }
    s->lockDepth++;
    if (kind == LOCK_EX) s->lockExclusive = true;
    if (s->mode == MODE_READING) ToIdle(s);
    return 0;
}

}  // namespace

int DosLock(DosStream* s)
{
    return TakeLock(s, LOCK_EX);
}

int DosLockShared(DosStream* s)
{
    return TakeLock(s, LOCK_SH);
}

BOOL DosStreamLockedByOther(DosStream* s)
{
    if (s->lockDepth > 0) return FALSE;
    if (flock(s->fd, LOCK_SH | LOCK_NB) == 0) {
        flock(s->fd, LOCK_UN);
        return FALSE;
    }
    return errno == EWOULDBLOCK;
}

int DosStreamStamp(DosStream* s, DosFileStamp* stamp)
{
    struct stat st;
    if (fstat(s->fd, &st) != 0) return -1;
    stamp->size = st.st_size;
    stamp->modified = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    stamp->changed = (int64_t)st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
    return 0;
}

int DosTruncate(DosStream* s, int64_t length)
{
    if (!ToIdle(s)) return -1;
    if (FaultFires(DOS_FAULT_WRITE)) return FailedCall(s, EIO);
    while (ftruncate(s->fd, length) != 0) {
        if (errno != EINTR) return FailedCall(s, errno);
    }
    return 0;
}

// The waiting bytes are written before the lock goes, so that they land
// while it is still held.
int DosUnlock(DosStream* s)
{
    int flushed = DosFlush(s);
    if (s->lockDepth > 1) {
        s->lockDepth--;
        return flushed;
    }
    s->lockDepth = 0;
    s->lockExclusive = false;
    if (flock(s->fd, LOCK_UN) != 0) return -1;
    return flushed;
}

WORD DosReadU16(DosStream* s)
{
    if (FaultFires(DOS_FAULT_READ)) {
        Fail(s, EIO);
        return 0;
    }
    unsigned char b[2];
    if (ReadBytes(s, b, 2) != 2) return 0;
    return (WORD)(b[0] | (b[1] << 8));
}

DWORD DosReadU32(DosStream* s)
{
    if (FaultFires(DOS_FAULT_READ)) {
        Fail(s, EIO);
        return 0;
    }
    unsigned char b[4];
    if (ReadBytes(s, b, 4) != 4) return 0;
    return (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
}

int DosWriteU16(DosStream* s, WORD v)
{
    if (FaultFires(DOS_FAULT_WRITE)) return FailedCall(s, EIO);
    unsigned char b[2] = {(unsigned char)(v & 0xFF), (unsigned char)(v >> 8)};
    return WriteBytes(s, b, 2) == 2 ? 0 : -1;
}

int DosWriteU32(DosStream* s, DWORD v)
{
    if (FaultFires(DOS_FAULT_WRITE)) return FailedCall(s, EIO);
    unsigned char b[4] = {(unsigned char)(v & 0xFF), (unsigned char)((v >> 8) & 0xFF),
                          (unsigned char)((v >> 16) & 0xFF), (unsigned char)(v >> 24)};
    return WriteBytes(s, b, 4) == 4 ? 0 : -1;
}

bool DosFaultFires(DosFaultKind kind)
{
    return FaultFires(kind);
}

void DosSetFaultHook(DosFaultHook hook)
{
    faultHook = hook;
    faultsArmed = hook != nullptr;
    CloseAllWindows();
}
