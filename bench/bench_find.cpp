// kov find and its word index, as whole processes, over folders of
// one-page PDFs (written by bench_content make: 1,000, 10,000 and 65,535,
// or the counts given) and of 10,000 text documents of some 200 words each,
// drawn from a vocabulary with a skew as a language draws them:
//   - the word index's size against the cached text's (for the text
//     documents, which have no cached text, against their bytes): at most
//     0.6 of it;
//   - kov index with an empty text cache and then the first kov find, which
//     makes the word index: together at most 1.2 times kov index alone;
//   - a warm two-word query, against 10 ms and, side by side, against
//     recollq over recollindex of the same files (at most 0.5 of it), when
//     Recoll is installed; else that comparison is left out, and said so.
// Usage: bench_find [COUNT...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchutil.h"
#include "benchwords.h"

extern char** environ;

namespace {

const int TEXT_DOCUMENTS = 10000;

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Runs `argv` with standard output and error thrown away, no shell between;
// answers its wall time in seconds, or a negative value when it failed.
double TimeProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double start = NowSeconds();
    pid_t pid;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
    double t = NowSeconds() - start;
    // kov find answers 1 when nothing was found; that is no failure here.
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? t : -1;
}

long long TreeBytes(const std::string& dir)
{
    long long total = 0;
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ignored))
        if (e.is_regular_file(ignored)) total += (long long)e.file_size(ignored);
    return total;
}

bool HaveRecoll()
{
    return std::system("command -v recollindex >/dev/null 2>&1 && command -v recollq >/dev/null 2>&1") == 0;
}

// A folder of the files under `src`, its word index, and Recoll's index of
// the same files beside it.
struct Corpus {
    std::string name;    // for the verdict lines
    std::string dir;     // the scratch directory of this corpus
    std::string src;     // the files
    std::string folder;  // the folder they are filed in
    std::string recoll;  // Recoll's configuration directory, empty without Recoll
};

int FileCorpus(const Corpus& c)
{
    if (TimeProcess({KOV_PATH, "new", c.folder}) < 0 ||
        TimeProcess({KOV_PATH, "add", c.folder, "-r", c.src, "--no-progress"}) < 0) {
        std::fprintf(stderr, "bench_find: %s could not be filed\n", c.name.c_str());
        return 1;
    }
    return 0;
}

// The text of every document made anew into an empty cache, then the word
// index made on top of it, against the first alone.
int BuildFigures(const Corpus& c, const std::string& cache)
{
    std::filesystem::remove_all(cache + "/quorvane/text");
    std::filesystem::remove_all(cache + "/quorvane/words");
    double index = TimeProcess({KOV_PATH, "index", c.folder, "--no-progress"});
    double first = TimeProcess({KOV_PATH, "find", c.folder, "zeppelin hangar"});
    long long text = TreeBytes(cache + "/quorvane/text");
    bool cached = text > 0;
    if (!cached) text = TreeBytes(c.src);
    long long words = TreeBytes(cache + "/quorvane/words");
    std::printf("%s: word index %.1f MB, %s %.1f MB; kov index %.2f s, then the first kov find %.2f s\n",
                c.name.c_str(), words / 1e6, cached ? "cached text" : "text files", text / 1e6, index, first);
    int failed = 0;
    if (cached)
        failed |= Verdict((c.name + ": kov index + the first kov find (kov index)").c_str(), index + first,
                          index, 1.2);
    failed |=
        Verdict((c.name + ": the word index's size (the text's)").c_str(), (double)words, (double)text, 0.6);
    return failed;
}

// A warm two-word query against 10 ms, and against recollq when there.
int QueryFigures(const Corpus& c, const std::string& query, const std::string& what)
{
    std::vector<std::string> ours = {KOV_PATH, "find", c.folder, query};
    if (TimeProcess(ours) < 0) return 1;
    std::string label = c.name + ": kov find, " + what;
    if (c.recoll.empty()) {
        double warm = BestOf(5, [&] { return TimeProcess(ours); });
        return Verdict((label + " (10 ms)").c_str(), warm, 0.010, 1.0);
    }
    std::vector<std::string> peer = {"recollq", "-c", c.recoll, "-n", "20", query};
    double mine = 0, theirs = 0;
    MedianSideBySide(
        11, [&] { return TimeProcess(ours); }, [&] { return TimeProcess(peer); }, &mine, &theirs);
    int failed = Verdict((label + " (10 ms)").c_str(), mine, 0.010, 1.0);
    return failed | Verdict((label + " (recollq)").c_str(), mine, theirs, 0.5);
}

// Recoll's index of the corpus's files, in a configuration of its own.
bool IndexWithRecoll(Corpus* c)
{
    c->recoll = c->dir + "/recoll";
    std::filesystem::create_directories(c->recoll);
    FILE* conf = std::fopen((c->recoll + "/recoll.conf").c_str(), "w");
    if (!conf) return false;
    std::fprintf(conf, "topdirs = %s\n", c->src.c_str());
    std::fclose(conf);
    double took = TimeProcess({"recollindex", "-c", c->recoll});
    std::printf("%s: recollindex %.2f s, its index %.1f MB\n", c->name.c_str(), took,
                TreeBytes(c->recoll + "/xapiandb") / 1e6);
    return took >= 0;
}

int BenchCorpus(Corpus c, const std::vector<std::pair<std::string, std::string>>& queries)
{
    int failed = std::filesystem::exists(c.folder) ? 0 : FileCorpus(c);
    if (failed) return failed;
    failed |= BuildFigures(c, c.dir + "/cache");
    if (HaveRecoll() && !IndexWithRecoll(&c)) c.recoll.clear();
    for (const auto& q : queries) failed |= QueryFigures(c, q.first, q.second);
    std::fflush(stdout);
    std::filesystem::remove_all(c.dir);
    return failed;
}

// `tag` names its directory: no blank, which Recoll's list of top
// directories would split.
Corpus NewCorpus(const std::string& root, const std::string& name, const std::string& tag)
{
    Corpus c;
    c.name = name;
    c.dir = root + "/" + tag;
    c.src = c.dir + "/files";
    c.folder = c.dir + "/F.KOV";
    std::filesystem::create_directories(c.src);
    return c;
}

int BenchPdfs(const std::string& root, int count)
{
    Corpus c = NewCorpus(root, std::to_string(count) + " PDFs", "pdf" + std::to_string(count));
    // bench_content writes them into DIR/pdf, the middle one with the rare
    // words.
    c.src = c.dir + "/pdf";
    if (std::system((std::string(BENCH_CONTENT_PATH) + " make " + Quoted(c.dir) + " " + std::to_string(count))
                        .c_str()) != 0)
        return 1;
    setenv("XDG_CACHE_HOME", (c.dir + "/cache").c_str(), 1);
    return BenchCorpus(c, {{"invoice garden", "two words every document holds"},
                           {"zeppelin hangar", "two words one document holds"}});
}

int BenchTexts(const std::string& root)
{
    Corpus c = NewCorpus(root, std::to_string(TEXT_DOCUMENTS) + " texts", "texts");
    setenv("XDG_CACHE_HOME", (c.dir + "/cache").c_str(), 1);
    if (FileWordDocuments(KOV_PATH, c.src, c.folder, TEXT_DOCUMENTS) < 0) {
        std::fprintf(stderr, "bench_find: %s could not be filed\n", c.name.c_str());
        return 1;
    }
    return BenchCorpus(c, {{"wc wf", "two words of one document in ten"}});
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> counts;
    for (int i = 1; i < argc; i++) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {1000, 10000, 65535};
    std::string root = ScratchDir();
    setenv("QUORVANE_WININI", (root + "/WIN.INI").c_str(), 1);
    if (!HaveRecoll())
        std::printf("bench_find: Recoll is not installed (recollcmd): no comparison with recollq\n");
    int failed = 0;
    for (int count : counts) failed |= BenchPdfs(root, count);
    failed |= BenchTexts(root);
    std::filesystem::remove_all(root);
    return failed;
}
