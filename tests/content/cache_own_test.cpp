// The cache is ours alone: what another user could plant in it or at its
// place (an entry of theirs, a FIFO, a link, a directory of theirs or one
// they may write in) is never shown as a document's text, never hangs a
// reading and loses nothing; an entry made by other readers is made afresh;
// one document cannot take the whole bound; without HOME the home comes
// from the password database and never from the temporary directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>

#include "content/content.h"
#include "content/contentint.h"
#include "fixtures.h"
#include "platform/dos/dos.h"
#include "platform/testing/faults.h"
#include "tests/content/contentdir.h"

namespace {

// A user and group no file of the test belongs to.
const uid_t kOtherUser = 54321;
const gid_t kOtherGroup = 54321;

long long ModifiedSeconds(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (long long)st.st_mtim.tv_sec : -1;
}

bool IsOwnRegularFile(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

void SetModified(const std::string& path, time_t when)
{
    struct timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

class CacheOwnTest : public ContentDirTest {
protected:
    void TearDown() override
    {
        DosResetFaults();
        ContentDirTest::TearDown();
    }
    std::string Pdf(const std::string& words)
    {
        PdfSpec spec;
        spec.pageLines = {words};
        return MakePdf(spec);
    }
    unsigned long Loads()
    {
        return ContentCountsNow().pdfLoads;
    }
    // The one entry the cache holds.
    std::string EntryPath()
    {
        for (const std::string& n : ListDir(options.cacheDir))
            if (n[0] != '.') return options.cacheDir + "/" + n;
        return "";
    }
    // Reads the document's text, giving up after 20 s; a reading that waits
    // on a FIFO is let go by opening the FIFO's other end.
    DocumentText TimedText(const std::string& bytes, const std::string& fifo, bool* finished)
    {
        auto reading = std::async(std::launch::async, [&] { return CachedTextOf(bytes, options); });
        *finished = reading.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!*finished) {
            int end = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (end >= 0) close(end);
        }
        return reading.get();
    }
};

// Each case plants something at the name of a document's entry, made
// before; the document must then read as made afresh, within the time, and
// the next reading must come from an entry of our own.
TEST_F(CacheOwnTest, APlantedEntryIsNeverShownAndLosesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& entry, const std::string& elsewhere)> plant;
        // What must stay as it was after the reading, if anything.
        std::string elsewhereKept;
    } cases[] = {
        {"an entry another user owns", [](const std::string& entry,
                                          const std::string&) { ASSERT_EQ(chown(entry.c_str(), kOtherUser, kOtherGroup), 0); },
         ""},
        {"a FIFO",
         [](const std::string& entry, const std::string&) {
             ASSERT_EQ(unlink(entry.c_str()), 0);
             ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
         },
         ""},
        {"a link to an entry elsewhere",
         [](const std::string& entry, const std::string& elsewhere) {
             ASSERT_EQ(rename(entry.c_str(), elsewhere.c_str()), 0);
             SetModified(elsewhere, 1000);
             ASSERT_EQ(symlink(elsewhere.c_str(), entry.c_str()), 0);
         },
         "kept"},
        {"a directory", [](const std::string& entry,
                           const std::string&) { ASSERT_EQ(unlink(entry.c_str()) | mkdir(entry.c_str(), 0700), 0); },
         ""},
    };
    std::string pdf = Pdf("Quarterly invoice for the garden works");
    DocumentText made = CachedTextOf(pdf, options);
    ASSERT_EQ(made.status, TEXT_MADE) << made.reason;
    std::string entry = EntryPath();
    std::string good = ReadFile(entry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string elsewhere = dir + "/elsewhere";
        c.plant(entry, elsewhere);
        std::string elsewhereBytes = ReadFile(elsewhere);
        unsigned long before = Loads();
        bool finished = false;
        DocumentText t = TimedText(pdf, entry, &finished);
        EXPECT_TRUE(finished) << "the reading waited on what was planted";
        EXPECT_EQ(t.status, TEXT_MADE);
        EXPECT_EQ(t.fromCache, 0);
        EXPECT_EQ(Loads(), before + 1);
        EXPECT_EQ(t.text, made.text);
        if (!c.elsewhereKept.empty()) {
            EXPECT_EQ(ReadFile(elsewhere), elsewhereBytes);
            EXPECT_EQ(ModifiedSeconds(elsewhere), 1000) << "the time was set through the link";
        }
        if (!IsOwnRegularFile(entry)) {
            // What cannot be replaced by a rename (a directory) is left
            // alone, and the text is simply made each time.
            struct stat st;
            EXPECT_EQ(lstat(entry.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            rmdir(entry.c_str());
            CachedTextOf(pdf, options);
        }
        EXPECT_EQ(ReadFile(entry), good);
        EXPECT_EQ(CachedTextOf(pdf, options).fromCache, 1);
        remove(elsewhere.c_str());
    }
}

// A directory that is not ours alone caches nothing and reads nothing from
// it; it is left as it was, and why is said once, however often it is met.
TEST_F(CacheOwnTest, ADirectoryNotOursAloneIsNotUsed)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& cache, const std::string& real)> make;
        const char* said;
    } cases[] = {
        {"another user's",
         [](const std::string& cache, const std::string&) {
             ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
             ASSERT_EQ(chown(cache.c_str(), kOtherUser, kOtherGroup), 0);
         },
         "belongs to another user"},
        {"one its group may write in",
         [](const std::string& cache, const std::string&) {
             ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
             ASSERT_EQ(chmod(cache.c_str(), 0770), 0);
         },
         "others may write in it"},
        {"one all may write in",
         [](const std::string& cache, const std::string&) {
             ASSERT_EQ(mkdir(cache.c_str(), 0700), 0);
             ASSERT_EQ(chmod(cache.c_str(), 01777), 0);
         },
         "others may write in it"},
        {"a link to a directory of ours",
         [](const std::string& cache, const std::string& real) {
             ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
             ASSERT_EQ(symlink(real.c_str(), cache.c_str()), 0);
         },
         "a link"},
    };
    std::string pdf = Pdf("Quarterly invoice for the garden works");
    std::string want = TextOf(pdf, options).text;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.cacheDir = dir + "/" + c.name;
        std::string real = dir + "/real";
        c.make(options.cacheDir, real);
        ::testing::internal::CaptureStderr();
        unsigned long before = Loads();
        for (int i = 0; i < 3; i++) {
            DocumentText t = CachedTextOf(pdf, options);
            EXPECT_EQ(t.status, TEXT_MADE);
            EXPECT_EQ(t.fromCache, 0);
            EXPECT_EQ(t.text, want);
        }
        EXPECT_EQ(TrimTextCache(options), -1);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Loads(), before + 3);
        EXPECT_TRUE(ListDir(options.cacheDir).empty());
        EXPECT_TRUE(ListDir(real).empty());
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find(options.cacheDir), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
        RemoveTree(options.cacheDir);
        RemoveTree(real);
    }
}

TEST_F(CacheOwnTest, ANewDirectoryIsMadeForUsAlone)
{
    options.cacheDir = dir + "/made/for/the/cache";
    mode_t was = umask(0);
    CachedTextOf(Pdf("Quarterly invoice"), options);
    umask(was);
    struct stat st;
    ASSERT_EQ(stat(options.cacheDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ListDir(options.cacheDir).size(), 1u);
}

// Text made by other readers (an older version, other libraries, the
// entries of an earlier layout) is made afresh and replaces the old entry.
TEST_F(CacheOwnTest, AnEntryOfOtherReadersIsMadeAfresh)
{
    std::string pdf = Pdf("Quarterly invoice for the garden works");
    DocumentText made = CachedTextOf(pdf, options);
    std::string entry = EntryPath();
    std::string good = ReadFile(entry);
    std::string version = ContentReaderVersion();
    size_t at = good.find(version);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LT(at, 100u);
    std::string older = good;
    older[at + version.find(' ') + 1] ^= 1;  // the text version's digit
    std::string otherLibraries = good;
    otherLibraries[at + version.size() - 1] ^= 1;
    // The earlier layout: no version, a 56-byte header.
    std::string earlier = "QVTEXT1\n" + good.substr(8, 48) + good.substr(at + version.size());
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"an older text version", older},
        {"other libraries", otherLibraries},
        {"the earlier layout", earlier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(entry, c.bytes);
        unsigned long before = Loads();
        DocumentText t = CachedTextOf(pdf, options);
        EXPECT_EQ(Loads(), before + 1);
        EXPECT_EQ(t.fromCache, 0);
        EXPECT_EQ(t.text, made.text);
        EXPECT_EQ(ReadFile(entry), good);
    }
}

// A document whose text would take more than a quarter of the bound is not
// cached and pushes nothing out; a planted file that large is not read.
TEST_F(CacheOwnTest, OneDocumentTakesAtMostAQuarterOfTheBound)
{
    options.cacheMiB = 1;
    std::string small = Pdf("A short letter");
    CachedTextOf(small, options);
    std::string smallEntry = EntryPath();
    std::vector<std::vector<std::string>> paragraphs;
    for (int p = 0; p < 5000; p++)
        paragraphs.push_back({"paragraph " + std::to_string(p) + " of words that fill a quarter of the bound"});
    std::string large = MakeDocx(paragraphs, "", "", "", dir);
    DocumentText t = CachedTextOf(large, options);
    ASSERT_EQ(t.status, TEXT_MADE);
    ASSERT_GT(t.text.size(), 256u * 1024);
    EXPECT_EQ(ListDir(options.cacheDir).size(), 1u);
    EXPECT_EQ(CachedTextOf(large, options).fromCache, 0);
    EXPECT_EQ(CachedTextOf(small, options).fromCache, 1);

    // A file past the quarter at an entry's name is none of ours to read.
    WriteFile(smallEntry, ReadFile(smallEntry) + std::string(300 * 1024, 'x'));
    unsigned long before = Loads();
    EXPECT_EQ(CachedTextOf(small, options).fromCache, 0);
    EXPECT_EQ(Loads(), before + 1);
}

// A failed read of an entry makes the text afresh; a failed write leaves
// neither an entry nor a temporary, and the text is still answered.
TEST_F(CacheOwnTest, AFailedReadOrWriteLosesNothing)
{
    std::string pdf = Pdf("Quarterly invoice for the garden works");
    DocumentText made = CachedTextOf(pdf, options);
    for (long n = 1; n <= 2; n++) {
        SCOPED_TRACE(n);
        DosFailAt(DOS_FAULT_OWN_READ, n);
        unsigned long before = Loads();
        DocumentText t = CachedTextOf(pdf, options);
        DosResetFaults();
        EXPECT_EQ(Loads(), before + 1);
        EXPECT_EQ(t.text, made.text);
    }
    RemoveTree(options.cacheDir);
    DosFailAt(DOS_FAULT_OWN_WRITE, 1, true);
    DocumentText t = CachedTextOf(pdf, options);
    DosResetFaults();
    EXPECT_EQ(t.status, TEXT_MADE);
    EXPECT_EQ(t.text, made.text);
    EXPECT_TRUE(ListDir(options.cacheDir).empty());
    EXPECT_EQ(CachedTextOf(pdf, options).fromCache, 0);
    EXPECT_EQ(CachedTextOf(pdf, options).fromCache, 1);
}

// Without HOME (or with one that is no absolute path) the cache lies in the
// home the password database gives, never in the temporary directory.
TEST_F(CacheOwnTest, WithoutHomeThePasswordDatabaseGivesTheHome)
{
    struct passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    std::string want = std::string(pw->pw_dir) + "/.cache/quorvane/text";
    ScopedEnv noXdg("XDG_CACHE_HOME", nullptr);
    TextOptions plain;
    for (const char* home : {(const char*)nullptr, "", "relative/home"}) {
        SCOPED_TRACE(home ? home : "unset");
        ScopedEnv scoped("HOME", home);
        EXPECT_EQ(TextCacheDirectory(plain), want);
    }
}

// A user the password database does not know, without HOME, has no cache:
// the text is made all the same, and why is said.
TEST_F(CacheOwnTest, WithoutAnyHomeNothingIsCached)
{
    std::string pdf = Pdf("Quarterly invoice for the garden works");
    // The readers are loaded here, where their files may be read.
    ASSERT_EQ(TextOf(pdf, options).status, TEXT_MADE);
    EXPECT_EXIT(
        {
            unsetenv("HOME");
            unsetenv("XDG_CACHE_HOME");
            if (getpwuid(kOtherUser) || setuid(kOtherUser) != 0) _exit(2);
            TextOptions plain;
            if (!TextCacheDirectory(plain).empty()) _exit(3);
            DocumentText first = CachedTextOf(pdf, plain);
            DocumentText second = CachedTextOf(pdf, plain);
            _exit(first.status == TEXT_MADE && second.fromCache == 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "text cache is not used: no home directory is known");
}

}  // namespace
