// kov watch run as a service runs it: files dropped into an inbox the ways
// scanners, shares and downloads drop them, each filed once and whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/spawn.h"
#include "tests/support/files.h"
#include "tests/support/scans.h"

namespace {

namespace fs = std::filesystem;

void Append(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << contents;
}

void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls `condition` until it holds or `seconds` pass.
bool WaitFor(const std::function<bool()>& condition, double seconds = 20)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        Pause(20);
    }
    return condition();
}

size_t CountFiles(const std::string& dir)
{
    std::error_code e;
    size_t n = 0;
    for (fs::directory_iterator i(dir, e), end; !e && i != end; i.increment(e)) n++;
    return n;
}

// This process (a child of the test) as the user `uid`, its group the same
// number; its open files stay visible to that user's other processes, as
// those of a process that never changed its user.
bool BecomeUser(uid_t uid)
{
    if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) return false;
    prctl(PR_SET_DUMPABLE, 1);
    return true;
}

class KovWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir("watch");
        ASSERT_FALSE(dir.empty());
        setenv("QUORVANE_WININI", Path("WIN.INI").c_str(), 1);
        // A PDF or a scan is dated by its text, which the watch caches.
        setenv("XDG_CACHE_HOME", Path("cache").c_str(), 1);
        fs::create_directory(Inbox());
        ASSERT_EQ(Kov({"new", "F"}), 0);
    }
    void TearDown() override
    {
        Stop();
        std::error_code ignored;
        fs::permissions(Inbox(), fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }
    std::string Path(const std::string& name) const
    {
        return dir + "/" + name;
    }
    std::string Inbox() const
    {
        return Path("in");
    }
    std::string In(const std::string& name) const
    {
        return Inbox() + "/" + name;
    }

    // kov started as the user `uid`, by hand: a started program has no user
    // of its own.
    pid_t SpawnAs(std::vector<std::string> args, const std::string& out, const std::string& err, uid_t uid)
    {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(99);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(e, 2);
            if (uid && !BecomeUser(uid)) _exit(97);
            std::vector<char*> argv{(char*)KOV_PATH};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(KOV_PATH, argv.data());
            _exit(98);
        }
        return pid;
    }
    // kov started with `args`, as the user `uid` when it is given.
    pid_t Spawn(std::vector<std::string> args, const std::string& out, const std::string& err, uid_t uid = 0)
    {
        if (uid) return SpawnAs(args, out, err, uid);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        SpawnOptions options;
        options.args = {KOV_PATH};
        options.args.insert(options.args.end(), args.begin(), args.end());
        options.directory = dir;
        options.output = o;
        options.errors = e;
        int error = 0;
        pid_t pid = SpawnStart(options, &error);
        close(o);
        close(e);
        return pid;
    }
    // Runs kov to its end; its exit status, its output in `out`.
    int Kov(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr,
            uid_t uid = 0)
    {
        pid_t pid = Spawn(args, Path(".out"), Path(".err"), uid);
        int status = pid > 0 ? SpawnWait(pid, 50000) : -1;
        if (out) *out = ReadFile(Path(".out"));
        if (err) *err = ReadFile(Path(".err"));
        return status;
    }
    // Starts a running watch of the inbox with a short settling time.
    void Start(std::vector<std::string> more = {}, uid_t uid = 0)
    {
        std::vector<std::string> args{"watch", "in", "F.KOV", "--settle=0.3", "--format=tsv"};
        args.insert(args.end(), more.begin(), more.end());
        watcher = Spawn(args, Path(".watch-out"), Path(".watch-err"), uid);
        // The watch is listening once it has written its header row.
        ASSERT_TRUE(WaitFor([&] { return ReadFile(Path(".watch-out")).find("id\tname") == 0; }));
    }
    // Ends the running watch; its exit status.
    int Stop()
    {
        if (watcher <= 0) return -1;
        kill(watcher, SIGTERM);
        int status = SpawnWait(watcher, 50000);
        watcher = 0;
        return status;
    }
    // The folder's documents: stored name by ID.
    std::map<int, std::string> Documents()
    {
        std::string out;
        std::map<int, std::string> docs;
        if (Kov({"list", "F.KOV", "--format=tsv"}, &out) != 0) return docs;
        std::istringstream lines(out);
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            size_t tab = line.find('\t');
            docs[std::stoi(line.substr(0, tab))] = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
        }
        return docs;
    }
    std::string Stored(int id)
    {
        std::string out;
        Kov({"extract", "F.KOV", std::to_string(id), "-o", "-"}, &out);
        return out;
    }
    // Every document's bytes by its stored name; a name filed twice fails.
    std::map<std::string, std::string> StoredByName()
    {
        std::map<std::string, std::string> byName;
        for (const auto& d : Documents()) {
            EXPECT_EQ(byName.count(d.second), 0u) << d.second << " filed twice";
            byName[d.second] = Stored(d.first);
        }
        return byName;
    }
    // The regular files left in the inbox itself.
    size_t FilesLeft()
    {
        size_t n = 0;
        for (const std::string& name : DirEntries(Inbox()))
            n += fs::is_regular_file(fs::symlink_status(In(name)));
        return n;
    }
    // The bytes of every document, each once.
    std::multiset<std::string> StoredContents()
    {
        std::multiset<std::string> contents;
        std::string all = Path("all");
        fs::remove_all(all);
        fs::create_directory(all);
        EXPECT_EQ(Kov({"extract", "F.KOV", "--all", "-d", "all"}), 0);
        for (const std::string& name : DirEntries(all)) contents.insert(ReadFile(all + "/" + name));
        return contents;
    }
    // Every file that reached Filed/ is a regular file and a document of
    // the folder, byte for byte, each once: answers how many there are.
    size_t ExpectFiledAreDocuments(const std::multiset<std::string>& stored)
    {
        std::set<std::string> seen;
        for (const std::string& name : DirEntries(In("Filed"))) {
            struct stat st;
            EXPECT_EQ(lstat(In("Filed/" + name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is no regular file";
            std::string bytes = ReadFile(In("Filed/" + name));
            EXPECT_EQ(stored.count(bytes), 1u)
                << name << " in Filed/ holds \"" << bytes.substr(0, 20) << "\", which the folder does not";
            EXPECT_TRUE(seen.insert(bytes).second) << bytes.substr(0, 20) << " in Filed/ twice";
        }
        return seen.size();
    }
    // Hands the test's directory, the inbox and the folder to a user other
    // than root, for a watch run as that user: answers the user, or 0 when
    // this cannot be done (not root, or the directory out of its reach).
    uid_t HandToAnotherUser()
    {
        const uid_t other = 54321;
        if (geteuid() != 0) return 0;
        for (const std::string& p : {dir, Inbox(), Path("F.KOV")})
            if (chown(p.c_str(), other, other) != 0) return 0;
        pid_t probe = fork();
        if (probe == 0) _exit(BecomeUser(other) && access(Path("F.KOV").c_str(), R_OK | W_OK) == 0 ? 0 : 1);
        int probed = 0;
        waitpid(probe, &probed, 0);
        return WIFEXITED(probed) && WEXITSTATUS(probed) == 0 ? other : 0;
    }
    std::string dir;
    pid_t watcher = 0;
};

// A file is filed only once it is whole, however it is written: in pieces
// with pauses shorter than the settling time, closed and opened again, held
// open for writing through a long pause, or under a temporary name renamed
// at the end.
TEST_F(KovWatchTest, FilesEachFileOnceWhenItHasSettled)
{
    Start();
    std::string pieces, reopened, held;
    for (int k = 0; k < 6; k++) {
        std::string piece = "page " + std::to_string(k) + " of a scan\n";
        pieces += piece;
        Append(In("pieces.txt"), piece);
        Pause(100);
    }
    for (int k = 0; k < 3; k++) {
        std::string piece = "upload part " + std::to_string(k) + "\n";
        reopened += piece;
        Append(In("reopened.txt"), piece);
        Pause(150);
    }
    {
        // Open for writing all the while, silent for longer than the
        // settling time: the writer is still there.
        int fd = open(In("held.txt").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        held = "first half, ";
        ASSERT_EQ(write(fd, held.data(), held.size()), (ssize_t)held.size());
        Pause(900);
        ASSERT_EQ(write(fd, "second half\n", 12), 12);
        held += "second half\n";
        close(fd);
    }
    WriteFile(In("download.pdf.part"), "%PDF-1.4 not yet");
    Pause(500);
    Append(In("download.pdf.part"), " whole now\n");
    fs::rename(In("download.pdf.part"), In("download.pdf"));

    ASSERT_TRUE(WaitFor([&] { return CountFiles(Inbox() + "/Filed") == 4 && CountFiles(Inbox()) == 1; }))
        << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    std::map<std::string, std::string> stored = StoredByName();
    EXPECT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored["pieces.txt"], pieces);
    EXPECT_EQ(stored["reopened.txt"], reopened);
    EXPECT_EQ(stored["held.txt"], held);
    EXPECT_EQ(stored["download.pdf"], "%PDF-1.4 not yet whole now\n");
    EXPECT_EQ(ReadFile(In("Filed/held.txt")), held);
    // One output line per filed document after the header row.
    std::string out = ReadFile(Path(".watch-out"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
}

// A writer renames a new version over the file again and again while the
// watch files it, a thousand times: whatever reaches Filed/ is in the
// folder, byte for byte, and the last version is filed.
TEST_F(KovWatchTest, RaceWithAWriterThatReplacesTheFile)
{
    Start({"--settle=0"});
    std::mt19937 random(20);
    std::set<std::string> written;
    std::string last;
    for (int k = 0; k < 1000; k++) {
        last = "version " + std::to_string(k) + "\n" + std::string(random() % 8192, 'v');
        written.insert(last);
        WriteFile(In(".next"), last);
        fs::rename(In(".next"), In("report.txt"));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 8000));
    }
    // A version taken aside just as the next took its name is given back
    // beside it, and filed too.
    ASSERT_TRUE(WaitFor([&] { return FilesLeft() == 0; }, 30)) << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    std::multiset<std::string> stored = StoredContents();
    for (const std::string& bytes : stored) EXPECT_EQ(written.count(bytes), 1u) << bytes.substr(0, 20);
    EXPECT_EQ(stored.count(last), 1u);
    size_t filed = ExpectFiledAreDocuments(stored);
    EXPECT_GT(filed, 0u);
    std::printf("replacing writer: %zu documents filed, %zu files in Filed/\n", stored.size(), filed);
    EXPECT_EQ(DirEntries(Inbox()), std::vector<std::string>{"Filed"});
}

// A link to a file outside the inbox is swapped in for a checked file, a
// thousand times: the file it leads to is never filed, and no link reaches
// Filed/.
TEST_F(KovWatchTest, RaceWithALinkSwappedInForTheFile)
{
    WriteFile(Path("secret"), "not for the folder\n");
    Start({"--settle=0"});
    std::mt19937 random(21);
    for (int k = 0; k < 1000; k++) {
        WriteFile(In(".next"), "scan " + std::to_string(k) + "\n");
        fs::rename(In(".next"), In("scan.txt"));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        fs::create_symlink(Path("secret"), In(".link"));
        fs::rename(In(".link"), In("scan.txt"));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    }
    WriteFile(In(".next"), "the last scan\n");
    fs::rename(In(".next"), In("scan.txt"));
    ASSERT_TRUE(WaitFor([&] { return FilesLeft() == 0; }, 30)) << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    std::multiset<std::string> stored = StoredContents();
    EXPECT_EQ(stored.count("not for the folder\n"), 0u);
    EXPECT_EQ(stored.count("the last scan\n"), 1u);
    size_t filed = ExpectFiledAreDocuments(stored);
    std::printf("swapped links: %zu documents filed, %zu files in Filed/\n", stored.size(), filed);
    // A link taken aside just as a file took its name again is given back
    // beside it, and left there.
    for (const std::string& name : DirEntries(Inbox()))
        EXPECT_TRUE(name == "Filed" || fs::is_symlink(In(name))) << name;
}

// A watch killed at any moment, also in the middle of a move, and started
// again: every file is filed once and reaches Filed/.
TEST_F(KovWatchTest, KilledAndStartedAgainFilesEachFileOnce)
{
    for (int k = 0; k < 200; k++)
        WriteFile(In("s" + std::to_string(k) + ".txt"), "scan " + std::to_string(k));
    std::mt19937 random(22);
    int kills = 0, inMoves = 0;
    auto left = [&] { return DirEntries(Inbox()).size() > 1; };
    for (; kills < 300 && left(); kills++) {
        pid_t pid = Spawn({"watch", "in", "F.KOV", "--settle=0"}, Path(".out"), Path(".err"));
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 10000));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        inMoves += fs::exists(In(".kov-watch"));
    }
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err), 0) << err;
    std::printf("%d kills, %d in the middle of a move\n", kills, inMoves);
    EXPECT_EQ(DirEntries(Inbox()), std::vector<std::string>{"Filed"});
    EXPECT_EQ(CountFiles(In("Filed")), 200u);
    std::multiset<std::string> stored = StoredContents();
    EXPECT_EQ(stored.size(), 200u);
    EXPECT_EQ(ExpectFiledAreDocuments(stored), 200u);
}

// Where the watch may take no lease (the file is another user's), a writer
// among the processes it may see keeps the file waiting however long it
// pauses, and one it cannot see is waited for ten times the settling time;
// the watch says so once.
TEST_F(KovWatchTest, WritersOfAFileTheWatchDoesNotOwn)
{
    const uid_t other = HandToAnotherUser();
    if (!other) GTEST_SKIP() << "the watch cannot be run as another user than root here";

    // Both files are root's; the first is written by a process of the
    // watch's user, the second by this one, which the watch cannot see.
    // Each begins with its name: bytes the folder holds already are not filed.
    for (const char* name : {"seen.pdf", "unseen.pdf"}) {
        WriteFile(In(name), std::string(name) + ": first half, ");
        ASSERT_EQ(chmod(In(name).c_str(), 0666), 0);
    }
    int opened[2];
    ASSERT_EQ(pipe(opened), 0);
    pid_t writer = fork();
    if (writer == 0) {
        int fd = BecomeUser(other) ? open(In("seen.pdf").c_str(), O_WRONLY | O_APPEND) : -1;
        if (fd < 0 || write(opened[1], "o", 1) != 1) _exit(1);
        std::this_thread::sleep_for(std::chrono::seconds(4));  // past ten times the settling time
        _exit(write(fd, "second half\n", 12) == 12 && close(fd) == 0 ? 0 : 1);
    }
    char o;
    ASSERT_EQ(read(opened[0], &o, 1), 1);
    int unseen = open(In("unseen.pdf").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(unseen, 0);
    Start({}, other);
    Pause(1500);  // past the settling time, within ten times it
    ASSERT_EQ(write(unseen, "second half\n", 12), 12);
    close(unseen);
    int written = 0;
    waitpid(writer, &written, 0);
    EXPECT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0);
    ASSERT_TRUE(WaitFor([&] { return CountFiles(In("Filed")) == 2; })) << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    std::map<std::string, std::string> stored = StoredByName();
    EXPECT_EQ(stored["seen.pdf"], "seen.pdf: first half, second half\n");
    EXPECT_EQ(stored["unseen.pdf"], "unseen.pdf: first half, second half\n");
    std::string err = ReadFile(Path(".watch-err"));
    size_t told = err.find("ten times the settling time");
    EXPECT_NE(told, std::string::npos) << err;
    EXPECT_EQ(err.find("ten times the settling time", told + 1), std::string::npos) << err;
}

TEST_F(KovWatchTest, HiddenFilesAndPartialTransfersWait)
{
    for (const char* name : {".hidden", "a.part", "b.filepart", "c.crdownload", "d.TMP", "~$lease.docx"})
        WriteFile(In(name), "partial");
    fs::create_directory(In("sub"));
    WriteFile(In("sub/deeper.txt"), "not in the inbox itself");
    WriteFile(In("letter.txt"), "Dear Anna,\n");
    std::string out;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0", "--format=json"}, &out), 0);
    EXPECT_EQ(out.find("{\"id\": 1, \"name\": \"letter.txt\""), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_EQ(CountFiles(Inbox()), 8u);  // the six partial names, sub/ and Filed/
}

// Each record names the inbox file it was filed from after the document's
// own fields, in every format: the stored name is cut to 8.3.
TEST_F(KovWatchTest, RecordsNameTheirSource)
{
    const std::string source = "Quarterly report M\xc3\xa4rz.pdf";
    struct Case {
        const char* format;
        std::string header;  // how the first line ends
        std::string record;  // how the record ends
    } cases[] = {
        {"tsv", "\texternal\tsource\n", "\t0\t0\t" + source + "\n"},
        {"json", "", "\"external\": false, \"source\": \"" + source + "\"}\n"},
        {"columns", " Source\n", " " + source + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(Kov({"new", c.format}), 0);
        WriteFile(In(source), "%PDF-1.4 figures\n");
        std::string out, err;
        ASSERT_EQ(Kov({"watch", "in", std::string(c.format) + ".KOV", "--once", "--settle=0",
                       std::string("--format=") + c.format},
                      &out, &err),
                  0)
            << err;
        size_t lineEnd = out.find('\n');
        if (!c.header.empty()) {
            ASSERT_NE(lineEnd, std::string::npos) << out;
            EXPECT_EQ(out.substr(0, lineEnd + 1).rfind(c.header), lineEnd + 1 - c.header.size()) << out;
            out.erase(0, lineEnd + 1);
        }
        ASSERT_GE(out.size(), c.record.size()) << out;
        EXPECT_EQ(out.substr(out.size() - c.record.size()), c.record) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        fs::remove(In("Filed/" + source));
    }
}

// A scanner's page dropped into the inbox is dated and named by its text.
TEST_F(KovWatchTest, AScanIsFiledWithTheDateAndSubjectOfItsText)
{
    std::string why =
        MakeScan(Path("scan.png"),
                 "Green Gardens Ltd\nOxford, 12 March 2024\n\nRe: Quarterly invoice for the garden works");
    if (!why.empty()) GTEST_SKIP() << why;
    fs::rename(Path("scan.png"), In("scan.png"));
    std::string err;
    ASSERT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err), 0) << err;
    std::string out;
    ASSERT_EQ(Kov({"list", "F.KOV", "--format=tsv"}, &out), 0);
    EXPECT_NE(out.find("\t2024-03-12\t\t\tQuarterly invoice for the garden works\t"), std::string::npos)
        << out;
}

TEST_F(KovWatchTest, FolderInsideTheInboxIsNotFiled)
{
    ASSERT_EQ(Kov({"new", "in/G"}), 0);
    WriteFile(In("letter.txt"), "Dear Anna,\n");
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "in/G.KOV", "--once", "--settle=0"}, nullptr, &err), 0) << err;
    EXPECT_TRUE(fs::exists(In("G.KOV")));
    EXPECT_TRUE(fs::exists(In("Filed/letter.txt")));
    std::string out;
    ASSERT_EQ(Kov({"list", "in/G.KOV", "--format=tsv"}, &out), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

TEST_F(KovWatchTest, ThousandFilesDroppedAtOnce)
{
    Start();
    fs::create_directory(Path("staging"));
    for (int k = 0; k < 1000; k++)
        WriteFile(Path("staging/s" + std::to_string(k) + ".txt"), "scan " + std::to_string(k));
    for (int k = 0; k < 1000; k++)
        fs::rename(Path("staging/s" + std::to_string(k) + ".txt"), In("s" + std::to_string(k) + ".txt"));
    ASSERT_TRUE(WaitFor([&] { return CountFiles(Inbox() + "/Filed") == 1000; }, 120))
        << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    std::map<int, std::string> docs = Documents();
    ASSERT_EQ(docs.size(), 1000u);
    std::map<std::string, int> names;
    for (const auto& d : docs) names[d.second]++;
    EXPECT_EQ(names.size(), 1000u);
    EXPECT_EQ(Stored(docs.rbegin()->first).rfind("scan ", 0), 0u);
    EXPECT_EQ(CountFiles(Inbox()), 1u);
}

// --poll scans the directory instead of asking inotify, with the same
// settling.
TEST_F(KovWatchTest, PollingFindsAndSettlesFiles)
{
    Start({"--poll=0.1"});
    std::string pieces;
    for (int k = 0; k < 5; k++) {
        pieces += "line " + std::to_string(k) + "\n";
        Append(In("polled.txt"), "line " + std::to_string(k) + "\n");
        Pause(120);
    }
    ASSERT_TRUE(WaitFor([&] { return fs::exists(In("Filed/polled.txt")); })) << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    std::map<std::string, std::string> stored = StoredByName();
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored["polled.txt"], pieces);
}

// A watch stopped after the document was synced but before its file was
// moved: the next one moves the file and does not file it again. A file of
// the same name whose bytes differ is a new document; the bytes of one filed
// under another name are a copy, which goes to Failed/ unless allowed.
TEST_F(KovWatchTest, FileFiledBeforeAKillIsMovedNotFiledAgain)
{
    WriteFile(In("invoice.txt"), "Invoice 2026-118\n");
    WriteFile(Path("invoice.txt"), "Invoice 2026-119\n");
    ASSERT_EQ(Kov({"add", "F.KOV", "in/invoice.txt"}), 0);
    ASSERT_EQ(Kov({"add", "F.KOV", "invoice.txt"}), 0);
    WriteFile(In("other.txt"), "Invoice 2026-120\n");
    WriteFile(In("copy.txt"), "Invoice 2026-119\n");
    std::string out, err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0", "--format=tsv"}, &out, &err), 1) << err;
    EXPECT_NE(err.find("filed before as document 1"), std::string::npos) << err;
    EXPECT_NE(err.find("in/copy.txt: not filed (already filed as ID 2): moved to Failed/copy.txt"),
              std::string::npos)
        << err;
    EXPECT_EQ(out.find("\n3\tother.txt\t17\t"), out.find('\n')) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    EXPECT_EQ(Documents().size(), 3u);
    EXPECT_TRUE(fs::exists(In("Filed/invoice.txt")));
    EXPECT_TRUE(fs::exists(In("Filed/other.txt")));
    EXPECT_TRUE(fs::exists(In("Failed/copy.txt")));

    // The same bytes under the same name dropped again later, while the
    // watch runs, are a copy too: filed as a new document when allowed.
    Start({"--allow-duplicates"});
    WriteFile(In("invoice.txt"), "Invoice 2026-118\n");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(In("Filed/invoice-2.txt")); }))
        << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    EXPECT_EQ(Documents().size(), 4u);
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// A file that cannot be moved into Filed/ (here a link to nowhere, which
// root cannot write through either) is filed once: neither by a later
// watch, however many documents were filed meanwhile, nor again when it
// changes while the watch runs.
TEST_F(KovWatchTest, FileThatCannotBeMovedIsFiledOnce)
{
    fs::create_symlink("nowhere", In("Filed"));
    WriteFile(In("contract.pdf"), "%PDF-1.4 the contract\n");
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err), 1);
    EXPECT_NE(err.find("contract.pdf: filed, but it cannot be moved into Filed/"), std::string::npos) << err;
    std::vector<std::string> add{"add", "F.KOV"};
    for (int k = 0; k < 70; k++) {
        WriteFile(Path("d" + std::to_string(k) + ".txt"), "document " + std::to_string(k));
        add.push_back("d" + std::to_string(k) + ".txt");
    }
    ASSERT_EQ(Kov(add), 0);

    Start();
    ASSERT_TRUE(WaitFor([&] {
        return Occurrences(ReadFile(Path(".watch-err")), "filed before as document 1;");
    })) << ReadFile(Path(".watch-err"));
    WriteFile(In("invoice.pdf"), "%PDF-1.4 the invoice\n");
    ASSERT_TRUE(
        WaitFor([&] { return Occurrences(ReadFile(Path(".watch-err")), "invoice.pdf: filed, but"); }));
    for (const char* name : {"contract.pdf", "invoice.pdf"}) ASSERT_EQ(utimes(In(name).c_str(), nullptr), 0);
    ASSERT_TRUE(WaitFor([&] {
        std::string watchErr = ReadFile(Path(".watch-err"));
        return Occurrences(watchErr, "filed before as document 1;") == 2 &&
               Occurrences(watchErr, "filed before as document 72;") == 1;
    })) << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    EXPECT_EQ(Documents().size(), 72u);
    EXPECT_EQ(ReadFile(In("contract.pdf")), "%PDF-1.4 the contract\n");
    EXPECT_EQ(ReadFile(In("invoice.pdf")), "%PDF-1.4 the invoice\n");
}

// A name of 255 bytes taken in Filed/ or Failed/ is shortened before its
// extension to make room for "-2", never inside a character.
TEST_F(KovWatchTest, LongNamesTakenAreShortenedForTheirNumber)
{
    std::string umlauts;
    for (int k = 0; k < 125; k++) umlauts += "\xc3\xa4";
    const struct {
        std::string name;
        const char* sub;
        std::string bytes;
        std::string moved;
    } cases[] = {
        {umlauts + "x.pdf", "Filed", "%PDF-1.4 long", umlauts.substr(0, 248) + "-2.pdf"},
        {"a." + std::string(253, 'b'), "Filed", "long extension", "a." + std::string(251, 'b') + "-2"},
        {std::string(255, 'c'), "Filed", "no extension", std::string(253, 'c') + "-2"},
        {std::string(251, 'e') + ".txt", "Failed", "", std::string(249, 'e') + "-2.txt"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.name.size(), 255u);
        fs::create_directories(In(c.sub));
        WriteFile(In(c.sub) + "/" + c.name, "there before");
        WriteFile(In(c.name), c.bytes);
    }
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err), 1) << err;
    for (const auto& c : cases) {
        EXPECT_LE(c.moved.size(), 255u);
        EXPECT_EQ(ReadFile(In(c.sub) + "/" + c.moved), c.bytes) << c.moved;
        EXPECT_FALSE(fs::exists(In(c.name))) << c.name;
    }
    EXPECT_EQ(Documents().size(), 3u);
    EXPECT_EQ(err.find("cannot be moved"), std::string::npos) << err;
}

TEST_F(KovWatchTest, DeleteRemovesEachFileOnceFiled)
{
    WriteFile(In("a.txt"), "alpha\n");
    WriteFile(In("b.txt"), "beta\n");
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0", "--delete"}), 0);
    EXPECT_EQ(CountFiles(Inbox()), 0u);
    std::map<std::string, std::string> stored = StoredByName();
    EXPECT_EQ(stored["a.txt"], "alpha\n");
    EXPECT_EQ(stored["b.txt"], "beta\n");
}

// A file that cannot be filed moves to Failed/ with its reason and the rest
// go on; --once then ends with status 1.
TEST_F(KovWatchTest, UnfileableFileGoesToFailed)
{
    // Root reads a file of mode 000: the watch runs as another user then.
    const uid_t as = geteuid() == 0 ? HandToAnotherUser() : 0;
    if (geteuid() == 0 && !as) GTEST_SKIP() << "root reads a file of mode 000";
    WriteFile(In("locked.txt"), "secret\n");
    chmod(In("locked.txt").c_str(), 0);
    WriteFile(In("open.txt"), "public\n");
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err, as), 1);
    EXPECT_NE(err.find("locked.txt: not filed (Permission denied): moved to Failed/locked.txt"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(In("Failed/locked.txt")));
    EXPECT_TRUE(fs::exists(In("Filed/open.txt")));
    EXPECT_EQ(Documents().size(), 1u);
}

// A PDF whose properties cannot be read is filed all the same, and the watch
// says why its fields are empty, in the form of every failure kov tells.
TEST_F(KovWatchTest, ADamagedPdfIsFiledAndToldWithItsReason)
{
    WriteFile(In("cut.pdf"), "%PDF-1.4\n%cut short\n");
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err), 0);
    EXPECT_NE(err.find("kov: in/cut.pdf: fields not read: damaged\n"), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(In("Filed/cut.pdf")));
    EXPECT_EQ(Documents().size(), 1u);
}

// A file whose bytes a document of the folder holds goes to Failed/ with
// that document's ID; the same size with other bytes, or the bytes of a
// deleted document, is filed; --allow-duplicates files the copy too.
// Files dropped together are filed in one batch: a copy among them is told
// as a copy of the one filed first, as it would be were they filed apart.
TEST_F(KovWatchTest, CopiesDroppedTogetherAreToldAsCopies)
{
    WriteFile(In("a.txt"), "Receipt 0050, paid\n");
    WriteFile(In("b.txt"), "Receipt 0050, paid\n");
    WriteFile(In("c.txt"), "Receipt 0051, paid\n");
    std::string out, err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0", "--format=tsv"}, &out, &err), 1) << err;
    EXPECT_TRUE(fs::exists(In("Filed/a.txt"))) << err;
    EXPECT_TRUE(fs::exists(In("Failed/b.txt"))) << err;
    EXPECT_TRUE(fs::exists(In("Filed/c.txt"))) << err;
    EXPECT_NE(err.find("in/b.txt: not filed (already filed as ID 1): moved to Failed/b.txt"),
              std::string::npos)
        << err;
    EXPECT_EQ(Documents().size(), 2u);
}

TEST_F(KovWatchTest, CopiesOfFiledDocumentsGoToFailed)
{
    WriteFile(Path("kept.txt"), "Receipt 0042, paid\n");
    WriteFile(Path("gone.txt"), "Receipt 0043, void\n");
    ASSERT_EQ(Kov({"add", "F.KOV", "kept.txt", "gone.txt"}), 0);
    ASSERT_EQ(Kov({"delete", "F.KOV", "2"}), 0);
    struct Case {
        const char* name;
        const char* bytes;
        bool filed;
    } cases[] = {
        {"scan.txt", "Receipt 0042, paid\n", false},
        {"near.txt", "Receipt 0042, pain\n", true},  // same size, last byte but one differs
        {"again.txt", "Receipt 0043, void\n", true},
    };
    for (const Case& c : cases) WriteFile(In(c.name), c.bytes);
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(In(std::string(c.filed ? "Filed/" : "Failed/") + c.name)), true) << err;
    }
    EXPECT_NE(err.find("in/scan.txt: not filed (already filed as ID 1): moved to Failed/scan.txt"),
              std::string::npos)
        << err;
    EXPECT_EQ(Documents().size(), 4u);

    WriteFile(In("scan.txt"), "Receipt 0042, paid\n");
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0", "--allow-duplicates"}, nullptr, &err), 0)
        << err;
    EXPECT_TRUE(fs::exists(In("Filed/scan.txt"))) << err;
    EXPECT_EQ(Documents().size(), 5u);
}

// A file still empty once it has settled holds no document; one that is
// created empty and written a moment later is filed whole.
TEST_F(KovWatchTest, EmptyFileGoesToFailed)
{
    WriteFile(In("blank.pdf"), "");
    WriteFile(In("letter.txt"), "Dear Anna,\n");
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err), 1);
    EXPECT_NE(err.find("blank.pdf: not filed (empty file): moved to Failed/blank.pdf"), std::string::npos)
        << err;
    EXPECT_EQ(ReadFile(In("Failed/blank.pdf")), "");
    EXPECT_TRUE(fs::exists(In("Filed/letter.txt")));
    EXPECT_EQ(Documents().size(), 1u);

    Start();
    WriteFile(In("scan.tif"), "");
    Pause(100);
    WriteFile(In("scan.tif"), "II* the first page");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(In("Filed/scan.tif")); })) << ReadFile(Path(".watch-err"));
    EXPECT_EQ(Stop(), 0);
    EXPECT_EQ(StoredByName()["scan.tif"], "II* the first page");
    EXPECT_EQ(CountFiles(In("Failed")), 1u);
}

// Filed/ and Failed/ are made as the user's umask makes directories.
TEST_F(KovWatchTest, FiledAndFailedFollowTheUmask)
{
    for (mode_t mask : {022, 027, 077}) {
        SCOPED_TRACE(mask);
        WriteFile(In("letter.txt"), "Dear Anna,\n");
        WriteFile(In("blank.txt"), "");
        mode_t saved = umask(mask);
        Kov({"watch", "in", "F.KOV", "--once", "--settle=0"});
        umask(saved);
        for (const char* sub : {"Filed", "Failed"}) {
            struct stat st;
            ASSERT_EQ(stat(In(sub).c_str(), &st), 0) << sub;
            EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask) << sub;
        }
        fs::remove_all(In("Filed"));
        fs::remove_all(In("Failed"));
    }
}

TEST_F(KovWatchTest, DamagedFolderSendsEveryFileToFailed)
{
    WriteFile(Path("first.txt"), "first\n");
    ASSERT_EQ(Kov({"add", "F.KOV", "first.txt"}), 0);
    // The first block's link points past the end of the file.
    {
        std::fstream f(Path("F.KOV"), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(256);
        f.write("\xff\xff\xff\x7f", 4);
    }
    WriteFile(In("a.txt"), "alpha\n");
    WriteFile(In("b.txt"), "beta\n");
    std::string err;
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--once", "--settle=0"}, nullptr, &err), 1);
    EXPECT_NE(err.find("a.txt: not filed ("), std::string::npos) << err;
    EXPECT_NE(err.find("): moved to Failed/b.txt"), std::string::npos) << err;
    // The reason is told once for each file, in the line that says where it went.
    const std::string refusal = "?Damaged folder F.KOV: nothing can be added to it.";
    size_t told = 0;
    for (size_t at = err.find(refusal); at != std::string::npos; at = err.find(refusal, at + 1)) told++;
    EXPECT_EQ(told, 2u) << err;
    EXPECT_EQ(ReadFile(In("Failed/a.txt")), "alpha\n");
    EXPECT_EQ(ReadFile(In("Failed/b.txt")), "beta\n");
    EXPECT_FALSE(fs::exists(In("Filed")));
}

TEST_F(KovWatchTest, BadUsage)
{
    std::string err;
    EXPECT_EQ(Kov({"watch", "in"}, nullptr, &err), 2);
    EXPECT_NE(err.find("watch takes INBOX and FOLDER"), std::string::npos);
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--settle=soon"}, nullptr, &err), 2);
    EXPECT_EQ(Kov({"watch", "in", "F.KOV", "--poll=0"}, nullptr, &err), 2);
    EXPECT_EQ(Kov({"watch", "nowhere", "F.KOV", "--once"}, nullptr, &err), 1);
    EXPECT_NE(err.find("nowhere: No such file or directory"), std::string::npos) << err;
    EXPECT_EQ(Kov({"watch", "in", "NONE.KOV", "--once"}, nullptr, &err), 1);
    EXPECT_NE(err.find("kov: NONE.KOV: No such file or directory"), std::string::npos) << err;
}

}  // namespace
