// The folder stream: little-endian integers, reads and writes alternating
// after seeks, seeking past the end, end and error states, injected faults
// that act like real I/O errors, and large copies through the buffer.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/file.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/testing/faults.h"
#include "tests/support/files.h"

namespace {

// Drives the buffered DosStream through real files in a scratch directory: integers, mixed reads
// and writes, seeks, locks, injected faults and copied reads. Most tests open FOLDER.KOV with
// OpenWith, work on the stream, and compare what ReadFile finds on disk, which shows buffered
// bytes only after a flush, sync, unlock or close. An error stays on the stream and makes the
// close answer -1, so tests that provoke one call DosClearError before expecting a clean close.
// Faults are armed for the whole process, and DosResetFaults in SetUp and TearDown keeps them from
// leaking between tests.
class Stream : public ::testing::Test {
protected:
    void SetUp() override
    {
        DosResetFaults();
        dir = MakeTempDir("platform");
        ASSERT_FALSE(dir.empty());
        path = dir + "/FOLDER.KOV";
    }
    void TearDown() override
    {
        DosResetFaults();
        RemoveTree(dir);
    }
    DosStream* OpenWith(const std::string& contents, const char* mode = "rb+")
    {
        WriteFile(path, contents);
        DosStream* s = DosStreamOpen(path.c_str(), mode);
        // An ASSERT would not compile here, because it returns without a value; a null stream is
        // therefore reported and still handed back.
        EXPECT_NE(s, nullptr);
        return s;
    }
    std::string dir, path;
};

// The byte at offset i is the digit i % 10, so a byte read back tells where in each ten the stream
// stood.
std::string Digits(size_t n)
{
    std::string text;
    for (size_t i = 0; i < n; i++) text += (char)('0' + i % 10);
    return text;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The bytes cover
// zeros and values above 127, which text would miss.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = (char)(gen() & 0xFF);
    return bytes;
}

TEST_F(Stream, IntegersAreLittleEndianBothWays)
{
    DosStream* s = OpenWith("");
    const WORD words[] = {0, 1, 0x1234, 0x8001, 0xFFFF};
    const DWORD longs[] = {0, 256, 16644, 0x12345678, 0xFFFFFFFF};
    for (WORD w : words) EXPECT_EQ(DosWriteU16(s, w), 0);
    for (DWORD d : longs) EXPECT_EQ(DosWriteU32(s, d), 0);
    ASSERT_EQ(DosSeek(s, 0, SEEK_SET), 0);
    for (WORD w : words) EXPECT_EQ(DosReadU16(s), w);
    for (DWORD d : longs) EXPECT_EQ(DosReadU32(s), d);
    // The 30 bytes are used up, so this read meets the end, which is told apart from an error.
    EXPECT_EQ(DosGetc(s), -1);
    EXPECT_TRUE(DosEof(s));
    EXPECT_FALSE(DosError(s));
    EXPECT_EQ(DosStreamClose(s), 0);
    std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 5 * 2 + 5 * 4u);
    // The third word starts at offset 4, after two words of two bytes, and its low byte 0x34 comes
    // first.
    EXPECT_EQ(bytes.substr(4, 2), "\x34\x12");
    // The five words take 10 bytes and the three longs before this one take 12, so 0x12345678
    // starts at offset 22.
    EXPECT_EQ(bytes.substr(10 + 12, 4), std::string("\x78\x56\x34\x12", 4));
}

TEST_F(Stream, AShortIntegerAtTheEndReadsAsZeroAndSetsEnd)
{
    DosStream* s = OpenWith("\x01\x02\x03", "rb");
    EXPECT_EQ(DosReadU16(s), 0x0201);
    // One byte is left, too few for a word. The 0 looks like a stored zero, so a caller has to ask
    // DosEof to tell them apart.
    EXPECT_EQ(DosReadU16(s), 0);
    EXPECT_TRUE(DosEof(s));
    ASSERT_EQ(DosSeek(s, 0, SEEK_SET), 0);
    EXPECT_FALSE(DosEof(s)) << "a seek clears the end";
    EXPECT_EQ(DosReadU32(s), 0u);
    EXPECT_TRUE(DosEof(s));
    EXPECT_EQ(DosStreamClose(s), 0);
}

TEST_F(Stream, ReadsAndWritesAlternateAtTheRightPositions)
{
    // This string is edited in step with the stream and serves as the model the file must match at
    // the end.
    std::string expected = Digits(1000);
    DosStream* s = OpenWith(expected);
    // The folder's own pattern: read a header word, write it back changed,
    // go on reading after it, write a slot elsewhere, read back before it.
    EXPECT_EQ(DosGetc(s), '0');
    EXPECT_EQ(DosGetc(s), '1');
    // A seek by zero moves nothing but marks the turn from reading to writing, as stdio would
    // demand. The calls further down turn round without one.
    ASSERT_EQ(DosSeek(s, 0, SEEK_CUR), 0);
    EXPECT_EQ(DosWrite(s, "AB", 2), 2u);
    expected.replace(2, 2, "AB");
    EXPECT_EQ(DosTell(s), 4);
    EXPECT_EQ(DosGetc(s), '4') << "a read straight after a write";
    EXPECT_EQ(DosPutc(s, 'Z'), 'Z') << "a write straight after a read";
    expected[5] = 'Z';
    ASSERT_EQ(DosSeek(s, 900, SEEK_SET), 0);
    // The low byte 0x58 is 'X' and goes first, then 0x59, 'Y', so the file holds "XY" at 900.
    EXPECT_EQ(DosWriteU16(s, 0x5958), 0);
    expected.replace(900, 2, "XY");
    // The word ended at 902, so three back is 899: the old digit '9' is read there and the new 'X'
    // after it.
    ASSERT_EQ(DosSeek(s, -3, SEEK_CUR), 0);
    EXPECT_EQ(DosGetc(s), '9');
    EXPECT_EQ(DosGetc(s), 'X');
    ASSERT_EQ(DosSeek(s, -1, SEEK_END), 0);
    EXPECT_EQ(DosGetc(s), '9');
    EXPECT_EQ(DosTell(s), 1000);

    ASSERT_EQ(DosSeek(s, 0, SEEK_SET), 0);
    std::string back(1000, '\0');
    EXPECT_EQ(DosRead(s, &back[0], 1000), 1000u);
    EXPECT_EQ(back, expected);
    EXPECT_EQ(DosStreamClose(s), 0);
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(Stream, AWritePastTheEndLeavesZerosBetween)
{
    DosStream* s = OpenWith("0123456789");
    ASSERT_EQ(DosSeek(s, 100, SEEK_SET), 0);
    EXPECT_EQ(DosGetc(s), -1) << "nothing to read past the end";
    EXPECT_TRUE(DosEof(s));
    // The failed read left the end state set; seeking to the same place again clears it before the
    // write.
    ASSERT_EQ(DosSeek(s, 100, SEEK_SET), 0);
    EXPECT_EQ(DosPutc(s, 'x'), 'x');
    EXPECT_EQ(DosStreamSize(s), 101) << "the size counts bytes still in the buffer";
    ASSERT_EQ(DosSeek(s, 0, SEEK_END), 0);
    EXPECT_EQ(DosTell(s), 101);
    EXPECT_EQ(DosStreamClose(s), 0);
    std::string bytes = ReadFile(path);
    // The old text ends at offset 9 and 'x' lands at 100, which leaves 90 zero bytes, offsets 10
    // to 99.
    EXPECT_EQ(bytes, "0123456789" + std::string(90, '\0') + "x");
}

TEST_F(Stream, BadSeeksFailAndMoveNothing)
{
    DosStream* s = OpenWith("abc");
    EXPECT_EQ(DosGetc(s), 'a');
    // The position is 1, so two back would be -1. Four back from the end of three bytes is -1 as
    // well, and 42 is no known origin.
    EXPECT_EQ(DosSeek(s, -2, SEEK_CUR), -1);
    EXPECT_EQ(DosSeek(s, -4, SEEK_END), -1);
    EXPECT_EQ(DosSeek(s, 0, 42), -1);
    EXPECT_EQ(DosTell(s), 1);
    EXPECT_EQ(DosGetc(s), 'b');
    // Any error the refused seeks left behind would make the close answer -1.
    DosClearError(s);
    EXPECT_EQ(DosStreamClose(s), 0);
}

TEST_F(Stream, ErrorsStayUntilClearedAndCloseReportsThem)
{
    DosStream* s = OpenWith("abc", "rb");
    EXPECT_EQ(DosPutc(s, 'x'), -1) << "a read-only stream refuses writes";
    EXPECT_TRUE(DosError(s));
    EXPECT_EQ(DosGetc(s), 'a') << "reads still work";
    EXPECT_TRUE(DosError(s)) << "the error stays";
    DosClearError(s);
    EXPECT_FALSE(DosError(s));
    EXPECT_EQ(DosStreamClose(s), 0);

    s = OpenWith("abc", "rb");
    // This is the same refusal as above but without DosClearError, so the close has to report it.
    EXPECT_EQ(DosWrite(s, "x", 1), 0u);
    EXPECT_EQ(DosStreamClose(s), -1) << "an error on the stream is not reported as success";
    EXPECT_EQ(ReadFile(path), "abc");
}

TEST_F(Stream, AWriteTheDiskRefusesIsAnErrorAtFlushAndClose)
{
    // On Linux, writes to /dev/full fail with ENOSPC. The write call itself still succeeds,
    // because four bytes only reach the buffer, so the failure shows at the first call that
    // empties it.
    DosStream* s = DosStreamOpen("/dev/full", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(DosWrite(s, "data", 4), 4u) << "buffered";
    EXPECT_EQ(DosFlush(s), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(DosError(s));
    EXPECT_EQ(DosStreamClose(s), -1);

    s = DosStreamOpen("/dev/full", "wb");
    EXPECT_EQ(DosPutc(s, 'x'), 'x');
    // A sync has to write the buffer out first, so it fails on the same refusal.
    EXPECT_EQ(DosSync(s), -1);
    EXPECT_EQ(DosStreamClose(s), -1);

    s = DosStreamOpen("/dev/full", "wb");
    EXPECT_EQ(DosPutc(s, 'x'), 'x');
    EXPECT_EQ(DosStreamClose(s), -1) << "the last bytes could not be written";
}

TEST_F(Stream, ModesAndDescriptors)
{
    EXPECT_EQ(DosStreamOpen((dir + "/missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // The file does not exist yet, and still the answer is EINVAL rather than ENOENT: a bad mode
    // is told before a missing file.
    for (const char* bad : {"", "x", "ab", "rw", "r+x"}) {
        EXPECT_EQ(DosStreamOpen(path.c_str(), bad), nullptr) << bad;
        EXPECT_EQ(errno, EINVAL);
    }
    WriteFile(path, "old contents");
    DosStream* s = DosStreamOpen(path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(DosStreamSize(s), 0) << "wb empties the file";
    EXPECT_EQ(DosGetc(s), -1) << "and cannot read";
    EXPECT_TRUE(DosError(s));
    DosClearError(s);
    EXPECT_EQ(DosStreamClose(s), 0);

    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The stream takes the descriptor over. The test must not close fd itself, since
    // DosStreamClose does.
    s = DosStreamFromFd(fd, "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(DosStreamFd(s), fd);
    EXPECT_EQ(DosWrite(s, "new", 3), 3u);
    EXPECT_EQ(DosStreamClose(s), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the stream closed its descriptor";
    EXPECT_EQ(ReadFile(path), "new");
}

TEST_F(Stream, TheLockExcludesOthersAndTheUnlockWritesFirst)
{
    DosStream* s = OpenWith("");
    ASSERT_EQ(DosLock(s), 0);
    // A flock lock belongs to the open file and not to the process, so a second open of the same
    // path competes with the stream even inside this test. LOCK_NB makes a refused attempt return
    // at once instead of hanging.
    int other = open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    // Five bytes stay in the buffer, so they reach the file only because DosUnlock flushes before
    // it lets go. Releasing first would let another writer in ahead of them.
    EXPECT_EQ(DosWrite(s, "filed", 5), 5u);
    EXPECT_EQ(DosUnlock(s), 0);
    EXPECT_EQ(ReadFile(path), "filed") << "written while the lock was held";
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
    EXPECT_EQ(DosSync(s), 0);
    EXPECT_EQ(DosStreamClose(s), 0);
}

// A writer elsewhere is told by its exclusive lock alone: a reader's shared
// lock or the stream's own lock is no writer, and asking takes no lock.
TEST_F(Stream, AnotherWritersLockIsToldWithoutWaiting)
{
    DosStream* s = OpenWith("folder");
    int other = open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_FALSE(DosStreamLockedByOther(s));
    // This attempt succeeds only if the question before it took no lasting lock, and it also makes
    // the other descriptor the exclusive holder for the next question.
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "asking left no lock behind";
    EXPECT_TRUE(DosStreamLockedByOther(s));
    // A second flock on the same descriptor changes its lock from exclusive to shared.
    ASSERT_EQ(flock(other, LOCK_SH), 0);
    EXPECT_FALSE(DosStreamLockedByOther(s)) << "a reader";
    // The shared lock has to go before DosLock, which needs the file to itself.
    ASSERT_EQ(flock(other, LOCK_UN), 0);
    ASSERT_EQ(DosLock(s), 0);
    EXPECT_FALSE(DosStreamLockedByOther(s)) << "the stream's own lock";
    EXPECT_EQ(DosUnlock(s), 0);
    close(other);
    EXPECT_EQ(DosStreamClose(s), 0);
}

// Each kind of fault on the n-th call of its kind, the calls before and after
// it working, the failed one acting as an I/O error that moves nothing.
TEST_F(Stream, TheNthCallFailsLikeAnIoError)
{
    // Five calls follow each arming, so even with n at 4 one call comes after the failed one and
    // shows that the fault is spent.
    for (long n = 1; n <= 4; n++) {
        SCOPED_TRACE(n);
        DosStream* s = OpenWith(Digits(100));
        // Read one byte first so that the buffer is full and the byte calls
        // would not come into the stream on their own.
        EXPECT_EQ(DosGetc(s), '0');
        // The count starts when the fault is armed, so the byte read before it does not matter.
        // With n at 2 the five calls give '1', a failure, '2', '3' and '4'.
        DosFailAt(DOS_FAULT_READ, n);
        for (long call = 1; call <= 5; call++) {
            int64_t before = DosTell(s);
            int c = DosGetc(s);
            if (call == n) {
                EXPECT_EQ(c, -1);
                EXPECT_EQ(errno, EIO);
                EXPECT_TRUE(DosError(s));
                EXPECT_EQ(DosTell(s), before);
                DosClearError(s);
            } else {
                // The expected digit follows from the position before the call, which stays right
                // after a failure because the failed read did not move.
                EXPECT_EQ(c, '0' + before % 10);
            }
        }
        DosFailAt(DOS_FAULT_WRITE, n);
        for (long call = 1; call <= 5; call++) {
            int64_t before = DosTell(s);
            // Odd calls write one byte and even calls two, yet each is one call to the fault
            // counter. A word must not count as two writes.
            int r = call % 2 ? DosPutc(s, 'w') : DosWriteU16(s, 0x7777);
            EXPECT_EQ(r == -1, call == n) << "write call " << call;
            if (call == n) {
                EXPECT_TRUE(DosError(s));
                EXPECT_EQ(DosTell(s), before);
                DosClearError(s);
            }
        }
        DosFailAt(DOS_FAULT_SEEK, n);
        for (long call = 1; call <= 5; call++) {
            int64_t before = DosTell(s);
            // The targets 51 to 55 all differ, so the position afterwards shows whether this very
            // call moved the stream.
            int r = DosSeek(s, 50 + call, SEEK_SET);
            EXPECT_EQ(r == -1, call == n) << "seek call " << call;
            EXPECT_EQ(DosTell(s), call == n ? before : 50 + call);
        }
        DosClearError(s);
        EXPECT_EQ(DosStreamClose(s), 0);
    }
}

// The durability calls as fault points: only the n-th call of the kind fails,
// each the way its host call would.
TEST_F(Stream, TheNthFlushSyncOrLockFails)
{
    struct Case {
        DosFaultKind kind;
        const char* name;
        int (*call)(DosStream*);
        int err;
        bool setsError;
    };
    // A failed lock sets errno but leaves the stream's error state alone, since no data was lost.
    // Failed flushes and syncs do mark the stream.
    const Case cases[] = {
        {DOS_FAULT_FLUSH, "flush", DosFlush, EIO, true},
        {DOS_FAULT_SYNC, "sync", DosSync, EIO, true},
        {DOS_FAULT_LOCK, "lock", DosLock, ENOLCK, false},
    };
    for (const Case& c : cases) {
        for (long n = 1; n <= 3; n++) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(n));
            DosStream* s = OpenWith("");
            DosFailAt(c.kind, n);
            for (long call = 1; call <= 4; call++) {
                // Cleared so that the code checked below can come only from this call.
                errno = 0;
                int r = c.call(s);
                EXPECT_EQ(r == -1, call == n) << "call " << call;
                if (call == n) {
                    EXPECT_EQ(errno, c.err);
                    EXPECT_EQ(DosError(s) != 0, c.setsError);
                    DosClearError(s);
                }
            }
            DosResetFaults();
            EXPECT_EQ(DosStreamClose(s), 0);
        }
    }
}

// A failed flush writes nothing and leaves the bytes waiting for the next
// one; a sync whose flush fails does not sync, and one whose fdatasync fails
// has still written the bytes; an unlock whose flush fails still lets go.
TEST_F(Stream, DurabilityFaultsKeepTheWaitingBytes)
{
    DosStream* s = OpenWith("");
    EXPECT_EQ(DosWrite(s, "filed", 5), 5u);
    DosFailAt(DOS_FAULT_FLUSH, 1);
    EXPECT_EQ(DosFlush(s), -1);
    EXPECT_EQ(ReadFile(path), "") << "nothing written by the failed flush";
    DosClearError(s);
    EXPECT_EQ(DosFlush(s), 0);
    EXPECT_EQ(ReadFile(path), "filed");

    EXPECT_EQ(DosWrite(s, "+", 1), 1u);
    // Two faults are armed for one path. The first sync uses up the flush fault and stops, so "+"
    // stays in the buffer; the second flushes "+" and then meets the sync fault; the third meets
    // neither.
    DosFailAt(DOS_FAULT_FLUSH, 1);
    DosFailAt(DOS_FAULT_SYNC, 1);
    EXPECT_EQ(DosSync(s), -1);
    EXPECT_EQ(ReadFile(path), "filed");
    DosClearError(s);
    EXPECT_EQ(DosSync(s), -1) << "the sync fault is still armed: the flush came first";
    EXPECT_EQ(ReadFile(path), "filed+");
    DosClearError(s);
    EXPECT_EQ(DosSync(s), 0);

    ASSERT_EQ(DosLock(s), 0);
    EXPECT_EQ(DosWrite(s, "!", 1), 1u);
    DosFailAt(DOS_FAULT_FLUSH, 1);
    // The flush inside the unlock fails, so "!" stays in the buffer while the lock is released. It
    // reaches the file with the close at the end of the test.
    EXPECT_EQ(DosUnlock(s), -1);
    int other = open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "the lock went with the failed unlock";
    close(other);

    DosFailAt(DOS_FAULT_LOCK, 1);
    EXPECT_EQ(DosLock(s), -1);
    other = open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "a failed lock holds nothing";
    close(other);
    // Without this the close would answer -1 for the earlier failures, even though it writes the
    // waiting "!".
    DosClearError(s);
    EXPECT_EQ(DosStreamClose(s), 0);
    EXPECT_EQ(ReadFile(path), "filed+!");
}

TEST_F(Stream, AStickyFaultFailsEveryLaterCallUntilReset)
{
    DosStream* s = OpenWith(Digits(10));
    // The third argument makes the fault last: the first read works, and the second and those
    // after it fail.
    DosFailAt(DOS_FAULT_READ, 2, true);
    EXPECT_EQ(DosGetc(s), '0');
    char buf[4];
    EXPECT_EQ(DosRead(s, buf, 4), 0u);
    EXPECT_EQ(DosReadU16(s), 0);
    EXPECT_EQ(DosReadU32(s), 0u);
    EXPECT_EQ(DosGetc(s), -1);
    EXPECT_TRUE(DosError(s));
    // The failed reads moved nothing, so the stream still stands at 1 and the 'w' replaces the
    // digit '1'. The next good read therefore gives '2'.
    EXPECT_EQ(DosPutc(s, 'w'), 'w') << "writes are another kind";
    DosResetFaults();
    DosClearError(s);
    EXPECT_EQ(DosGetc(s), '2');
    EXPECT_EQ(DosStreamClose(s), 0);
    EXPECT_EQ(ReadFile(path), "0w23456789");
}

// Bytes read in place are the file's, across the buffer's edge and after a
// seek back into what it holds; writes waiting in the buffer are read back;
// a request the file cannot fill answers nothing and leaves the stream at
// its end; the call is a read for the fault seam.
TEST_F(Stream, BytesReadInPlaceAreTheFilesAndAShortOneAnswersNothing)
{
    std::string source = RandomBytes(DOS_IN_PLACE_MAX + 50000, 7);
    DosStream* s = OpenWith(source);
    // The first two steps end 100 bytes short of DOS_IN_PLACE_MAX, so the third needs 100 bytes
    // from before that mark and 16284 from after it, and must still come back as one unbroken run.
    const size_t steps[] = {16384, DOS_IN_PLACE_MAX - 16384 - 100, 16384};
    size_t at = 0;
    for (size_t n : steps) {
        const unsigned char* bytes = DosReadInPlace(s, n);
        ASSERT_NE(bytes, nullptr) << at;
        // The bytes are compared before the next call, because the pointer leads into the stream's
        // buffer, whose contents a later call may replace.
        EXPECT_EQ(std::string((const char*)bytes, n), source.substr(at, n)) << at;
        at += n;
        EXPECT_EQ(DosTell(s), (int64_t)at);
    }
    ASSERT_EQ(DosSeek(s, 10, SEEK_SET), 0);
    const unsigned char* again = DosReadInPlace(s, 4);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string((const char*)again, 4), source.substr(10, 4));
    ASSERT_EQ(DosSeek(s, 20, SEEK_SET), 0);
    ASSERT_EQ(DosWrite(s, "abcd", 4), 4u);
    ASSERT_EQ(DosSeek(s, 18, SEEK_SET), 0);
    // Eight bytes from offset 18 take in two old ones, the four just written at 20 to 23, and two
    // more old ones.
    const unsigned char* written = DosReadInPlace(s, 8);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(std::string((const char*)written, 8), source.substr(18, 2) + "abcd" + source.substr(24, 2));

    ASSERT_EQ(DosSeek(s, -3, SEEK_END), 0);
    // Four bytes are asked for and three are left. The answer is null rather than a short run, and
    // the stream still moves to the end.
    EXPECT_EQ(DosReadInPlace(s, 4), nullptr);
    EXPECT_TRUE(DosEof(s));
    EXPECT_FALSE(DosError(s));
    EXPECT_EQ(DosTell(s), (int64_t)source.size());
    EXPECT_EQ(DosReadInPlace(s, DOS_IN_PLACE_MAX + 1), nullptr) << "more than the buffer holds";

    ASSERT_EQ(DosSeek(s, 0, SEEK_SET), 0);
    DosFailAt(DOS_FAULT_READ, 1);
    EXPECT_EQ(DosReadInPlace(s, 4), nullptr);
    EXPECT_TRUE(DosError(s));
    // An injected fault leaves the position where it was, unlike a request that runs into the end.
    EXPECT_EQ(DosTell(s), 0);
    DosResetFaults();
    DosClearError(s);
    EXPECT_EQ(DosStreamClose(s), 0);
}

TEST_F(Stream, ACopyThroughTheBufferKeepsEveryByte)
{
    // Larger than the buffer and no multiple of it, so that every refill and
    // flush, and the direct path for big requests, is crossed.
    const size_t kSize = 5 * 1024 * 1024 + 4321;
    std::string source = RandomBytes(kSize, 7);
    std::string in = dir + "/in.bin";
    WriteFile(in, source);

    DosStream* from = DosStreamOpen(in.c_str(), "rb");
    DosStream* to = DosStreamOpen(path.c_str(), "wb");
    ASSERT_TRUE(from && to);
    // DosGetc answers an int, so the data byte 0xFF arrives as 255 and does not end the loop as -1
    // would.
    for (int c; (c = DosGetc(from)) != -1;) ASSERT_NE(DosPutc(to, c), -1);
    EXPECT_TRUE(DosEof(from));
    EXPECT_EQ(DosStreamClose(from), 0);
    EXPECT_EQ(DosStreamClose(to), 0);
    // Compared inside EXPECT_TRUE, so that a failure does not print megabytes of bytes.
    EXPECT_TRUE(ReadFile(path) == source) << "byte-wise copy differs";

    // One round of six sizes moves 4498408 bytes of the 5247201. The second round ends at its
    // fifth size, where 444687 bytes are left for a request of 1048576.
    const size_t chunks[] = {1, 7, 4096, 300000, 1 << 20, 3 << 20};
    from = DosStreamOpen(in.c_str(), "rb");
    to = DosStreamOpen(path.c_str(), "wb");
    std::vector<char> buf(3 << 20);
    size_t total = 0;
    for (int i = 0;; i++) {
        size_t want = chunks[i % 6];
        size_t got = DosRead(from, buf.data(), want);
        ASSERT_EQ(DosWrite(to, buf.data(), got), got);
        total += got;
        // A short read means the end. Its bytes were written and counted just above, so nothing is
        // lost by leaving here.
        if (got < want) break;
        // Chunk sizes repeat every six turns and this every five, so the single byte follows
        // different sizes: the 1048576 one at turn 4 and the 300000 one at turn 9.
        if (i % 5 == 4) {
            // A single byte between big requests.
            int c = DosGetc(from);
            if (c == -1) break;
            ASSERT_EQ(c, (unsigned char)source[total]);
            ASSERT_EQ(DosPutc(to, c), c);
            total++;
        }
    }
    EXPECT_EQ(total, kSize);
    EXPECT_FALSE(DosError(from));
    EXPECT_EQ(DosStreamClose(from), 0);
    EXPECT_EQ(DosStreamClose(to), 0);
    EXPECT_TRUE(ReadFile(path) == source) << "chunked copy differs";
}

TEST_F(Stream, ABigWriteInTheMiddleKeepsWhatIsAroundIt)
{
    std::string expected = RandomBytes(2 * 1024 * 1024, 3);
    DosStream* s = OpenWith(expected);
    std::string patch = RandomBytes(600 * 1024, 4);
    ASSERT_EQ(DosSeek(s, 1000, SEEK_SET), 0);
    // This read fills the buffer and moves to 1001, so the patch starts there, and the write must
    // begin at the reader's position and not where the buffer was filled to.
    EXPECT_EQ(DosGetc(s), (unsigned char)expected[1000]);
    EXPECT_EQ(DosWrite(s, patch.data(), patch.size()), patch.size());
    expected.replace(1001, patch.size(), patch);
    // The patch is 614400 bytes long, so the next byte is the old one at 615401. A buffer left
    // over from before the write would give a wrong one.
    EXPECT_EQ(DosGetc(s), (unsigned char)expected[1001 + patch.size()]);
    EXPECT_EQ(DosStreamSize(s), (int64_t)expected.size());
    EXPECT_EQ(DosStreamClose(s), 0);
    EXPECT_TRUE(ReadFile(path) == expected);
}

}  // namespace

namespace {

// How a reader goes through the file while its reads are copied.
enum CopyPattern { SMALL_READS, ONE_LARGE_READ, BACK_THEN_ON, SKIP_AHEAD };

// Reads through the stream in one of four ways and drops the bytes; what matters is which parts of
// the file are fetched while a copy is running. The buffer takes the whole size, so that
// ONE_LARGE_READ can ask for everything at once.
void ReadInPattern(DosStream* s, CopyPattern pattern, size_t size)
{
    std::vector<char> buffer(size);
    switch (pattern) {
    case SMALL_READS:
        // Stops at the first read that gives fewer than 1000 bytes, which is the one that meets
        // the end.
        while (DosRead(s, buffer.data(), 1000) == 1000) {
        }
        break;
    case ONE_LARGE_READ: DosRead(s, buffer.data(), size); break;
    case BACK_THEN_ON:
        DosRead(s, buffer.data(), 100);
        // Offsets 0 to 49 are read twice here and 50 to 99 again by the loop, so a copy that
        // simply followed the reads would hold 150 bytes too many.
        DosSeek(s, 0, SEEK_SET);
        DosRead(s, buffer.data(), 50);
        while (DosRead(s, buffer.data(), 4096) > 0) {
        }
        break;
    case SKIP_AHEAD:
        DosRead(s, buffer.data(), 100);
        // Lands 500 bytes beyond the first DOS_IN_PLACE_MAX bytes, so those 500 are never read and
        // the copy cannot go on without a hole.
        DosSeek(s, DOS_IN_PLACE_MAX + 500, SEEK_SET);
        DosRead(s, buffer.data(), 100);
        break;
    }
}

}  // namespace

// The bytes a reader reads in order from the start are copied once each, as
// far as the copy goes, whether they come through the buffer or straight
// into a large read; a read back copies nothing twice, and a gap ends what
// is copied.
TEST_F(Stream, ReadsInOrderAreCopiedOnceAndAGapEndsTheCopy)
{
    const size_t size = 2 * DOS_IN_PLACE_MAX + 777;
    std::string source = RandomBytes(size, 11);
    // count is the limit given to DosCopyReads and copied the answer expected. A limit of 1000
    // stops the copy while the reading goes on. SKIP_AHEAD expects DOS_IN_PLACE_MAX although its
    // first read asks for 100, because what is copied is what was fetched to fill the buffer.
    struct Case {
        CopyPattern pattern;
        int64_t count;
        int64_t copied;
    } cases[] = {
        {SMALL_READS, (int64_t)size, (int64_t)size},
        {ONE_LARGE_READ, (int64_t)size, (int64_t)size},
        {BACK_THEN_ON, (int64_t)size, (int64_t)size},
        {SMALL_READS, 1000, 1000},
        {SKIP_AHEAD, (int64_t)size, DOS_IN_PLACE_MAX},
    };
    std::string copyPath = dir + "/COPY";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << " count " << c.count);
        DosStream* s = OpenWith(source, "rb");
        DosStream* sink = DosStreamOpen(copyPath.c_str(), "wb");
        ASSERT_NE(sink, nullptr);
        DosCopyReads(s, sink, c.count);
        ReadInPattern(s, c.pattern, size);
        EXPECT_EQ(DosEndCopyReads(s), c.copied);
        // The sink has a buffer of its own, so it is closed before the copy is read back from
        // disk.
        EXPECT_EQ(DosStreamClose(sink), 0);
        EXPECT_EQ(DosStreamClose(s), 0);
        EXPECT_TRUE(ReadFile(copyPath) == source.substr(0, (size_t)c.copied));
    }
}

// A copy that cannot be written says so, and the reads still read the file.
TEST_F(Stream, ACopyThatCannotBeWrittenAnswersMinusOne)
{
    std::string source = RandomBytes(5000, 12);
    std::string copyPath = dir + "/COPY";
    // The file must exist first, as opening with "rb" does not create one.
    WriteFile(copyPath, "");
    DosStream* s = OpenWith(source, "rb");
    // A sink opened for reading refuses writes, which makes the copy fail without any injected
    // fault.
    DosStream* sink = DosStreamOpen(copyPath.c_str(), "rb");
    ASSERT_NE(sink, nullptr);
    DosCopyReads(s, sink, (int64_t)source.size());
    std::vector<char> buffer(source.size());
    EXPECT_EQ(DosRead(s, buffer.data(), buffer.size()), source.size());
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), source);
    EXPECT_EQ(DosEndCopyReads(s), -1);
    // The refused write may have left its error on the sink, so the answer of this close is not
    // checked.
    DosStreamClose(sink);
    DosStreamClose(s);
}
