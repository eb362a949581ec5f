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

namespace {

const int WORDS_PER_DOC = 200;
const int VOCABULARY = 20000;

std::string Kov()
{
    return KOV_PATH;
}

// A word of the vocabulary: its number spelled in letters, so that no two
// are one stem.
std::string Word(int n)
{
    std::string w = "w";
    for (; n; n /= 26) w += (char)('a' + n % 26);
    return w;
}

// `count` files of words drawn with a skew, as a language draws them: a few
// common, most rare. Answers their bytes.
long long WriteDocuments(const std::string& dir, int count)
{
    std::mt19937 random(42);
    std::geometric_distribution<int> skew(0.002);
    long long bytes = 0;
    for (int i = 0; i < count; i++) {
        std::string text;
        for (int w = 0; w < WORDS_PER_DOC; w++) text += Word(skew(random) % VOCABULARY) + (w % 12 == 11 ? "\n" : " ");
        std::string path = dir + "/D" + std::to_string(i) + ".TXT";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return -1;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        bytes += (long long)text.size();
    }
    return bytes;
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
    std::system(("mkdir -p '" + src + "'").c_str());
    long long textBytes = WriteDocuments(src, count);
    if (textBytes < 0 || std::system((Kov() + " new '" + folder + "' >/dev/null && " + Kov() + " add '" + folder +
                                      "' -r '" + src + "' --no-progress >/dev/null")
                                         .c_str()) != 0) {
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
