#include "benchwords.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

const int WORDS_PER_DOC = 200;
const int VOCABULARY = 20000;

// A word of the vocabulary: its number spelled in letters, so that no two
// are one stem.
std::string Word(int n)
{
    std::string w = "w";
    for (; n; n /= 26) w += (char)('a' + n % 26);
    return w;
}

// `count` files of words drawn with a skew: a few common, most rare.
// Answers their bytes.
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

}  // namespace

long long FileWordDocuments(const std::string& kov, const std::string& src, const std::string& folder, int count)
{
    std::system(("mkdir -p '" + src + "'").c_str());
    long long bytes = WriteDocuments(src, count);
    if (bytes < 0) return -1;
    std::string file = kov + " new '" + folder + "' >/dev/null && " + kov + " add '" + folder + "' -r '" + src +
                       "' --no-progress >/dev/null";
    return std::system(file.c_str()) == 0 ? bytes : -1;
}
