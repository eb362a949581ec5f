// kov find over folders of 10,000 and 65,535 text documents of some 200
// words each: the first query, which makes the word index, against kov
// index over the same folder, and a warm two-word query against its target
// of 10 ms. The index's size is printed beside the text's. Whole processes.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "benchutil.h"
#include "benchwords.h"

namespace {

std::string Kov()
{
    return KOV_PATH;
}

long long TreeBytes(const std::string& dir)
{
    long long total = 0;
    std::error_code ignored;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ignored))
        if (e.is_regular_file(ignored)) total += (long long)e.file_size(ignored);
    return total;
}

int BenchFolder(const std::string& dir, int count)
{
    std::string src = dir + "/src" + std::to_string(count);
    std::string folder = dir + "/F" + std::to_string(count) + ".KOV";
    long long textBytes = FileWordDocuments(Kov(), src, folder, count);
    if (textBytes < 0) {
        std::fprintf(stderr, "bench_find: the folder of %d documents could not be filed\n", count);
        return 1;
    }
    std::string query = Kov() + " find '" + folder + "' 'wc wf' --limit=10 >/dev/null";
    double index = TimeCommand(Kov() + " index '" + folder + "' --no-progress >/dev/null");
    double first = TimeCommand(query);
    double warm = BestOf(5, [&] { return TimeCommand(query); });
    double list = BestOf(5, [&] { return TimeCommand(Kov() + " list '" + folder + "' >/dev/null"); });
    std::printf("%d documents: %.1f MB of text, word index %.1f MB\n", count, textBytes / 1e6,
                TreeBytes(dir + "/cache/quorvane/words") / 1e6);
    std::printf("  first kov find (makes the index) %.2f s, kov index %.2f s, kov list %.1f ms\n", first, index,
                list * 1e3);
    char what[96];
    std::snprintf(what, sizeof what, "kov find, two words, warm, at %d documents vs 10 ms", count);
    int failed = Verdict(what, warm, 0.010, 1.0);
    std::system(("rm -rf '" + dir + "/cache/quorvane/words' '" + src + "'").c_str());
    return failed;
}

}  // namespace

int main()
{
    std::string dir = ScratchDir();
    setenv("QUORVANE_WININI", (dir + "/WIN.INI").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    int failed = BenchFolder(dir, 10000);
    failed |= BenchFolder(dir, 65535);
    std::system(("rm -rf '" + dir + "'").c_str());
    return failed;
}
