// The text of today's documents against the command-line tools that make
// it: the first extraction over 1,000 small PDFs on every core against
// pdftotext under xargs -P, and OCR of a 300 dpi page against the tesseract
// command; then the same PDFs filed into a folder and searched with kov
// search --text, first with an empty text cache (against pdftotext under
// xargs -P) and then with the cache filled (against grep -F -i -c over the
// texts pdftotext made). Run bare it makes its own files and compares both; its
// subcommands let a whole-process timer run each side alone:
//   bench_content make DIR    writes DIR/pdf/*.pdf and DIR/page.png
//   bench_content pdf DIR     the text of every PDF in DIR, on every core
//   bench_content ocr IMAGE   the OCR text of one image
//   bench_content warm N      a repeated search for a word one of N one-page
//                             PDFs holds, with the cache filled, against
//                             rg -i -c over one file of their texts and
//                             against the same search of the index texts
//                             alone (N up to 65,535)
//   bench_content make DIR N  writes DIR/pdf/*.pdf, N one-page PDFs, the
//                             middle one with the rare word
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchutil.h"
#include "content/content.h"
#include "tests/content/fixtures.h"

namespace {

const int kPdfs = 1000;
const char* kWords[] = {"invoice", "garden", "hedge",  "warehouse", "lease",   "quarterly", "delivery",
                        "payment", "roof",   "tenant", "meeting",   "minutes", "budget",    "order"};

std::string PageText(int doc, int page)
{
    std::string text;
    for (int line = 0; line < 24; line++) {
        text += "Document " + std::to_string(doc) + " page " + std::to_string(page + 1) + ":";
        for (int w = 0; w < 4; w++) text += std::string(" ") + kWords[(doc * 7 + line * 3 + w) % 14];
        text += "\n";
    }
    return text;
}

// The word that only the middle document of a warm search's folder holds.
const char kRareWord[] = "zeppelin";

// Writes `count` PDFs into dir/pdf: of 1 to 3 pages, or of one page each
// with the rare word in the middle one.
void MakePdfs(const std::string& dir, int count, bool onePage)
{
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/pdf").c_str(), 0755);
    for (int i = 0; i < count; i++) {
        PdfSpec spec;
        for (int p = 0; p < (onePage ? 1 : 1 + i % 3); p++) spec.pageLines.push_back(PageText(i, p));
        if (onePage && i == count / 2) spec.pageLines[0] += std::string("The ") + kRareWord + " hangar\n";
        char name[64];
        snprintf(name, sizeof name, "/pdf/doc%05d.pdf", i);
        WriteFile(dir + name, MakePdf(spec));
    }
}

void MakeFiles(const std::string& dir)
{
    MakePdfs(dir, kPdfs, false);
    // A letter page of 24 lines, as a scanner saves it.
    PdfSpec letter;
    letter.pageLines = {PageText(1, 0)};
    WriteFile(dir + "/page.png", EncodePng(RenderPdfPage(MakePdf(letter))));
}

std::vector<std::string> PdfsIn(const std::string& dir)
{
    std::vector<std::string> paths;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            size_t n = strlen(e->d_name);
            if (n > 4 && strcmp(e->d_name + n - 4, ".pdf") == 0) paths.push_back(dir + "/" + e->d_name);
        }
        closedir(d);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The first extraction: no cache, every document opened.
int ExtractAll(const std::string& dir)
{
    std::vector<std::string> paths = PdfsIn(dir);
    TextOptions options;
    options.cacheMiB = 0;
    std::atomic<size_t> bytes{0};
    size_t failed = 0;
    MakeManyDocumentTexts(
        paths.size(),
        [&](size_t i, std::vector<unsigned char>* out) {
            std::string b = ReadFile(paths[i]);
            out->assign(b.begin(), b.end());
            return b.empty() ? 0 : 1;
        },
        [&](size_t, const DocumentText& t) {
            if (t.status == TEXT_MADE)
                bytes += t.text.size();
            else
                failed++;
        },
        options);
    printf("%zu documents, %zu bytes of text, %zu failed\n", paths.size(), bytes.load(), failed);
    return failed ? 1 : 0;
}

int OcrOne(const std::string& path)
{
    std::string bytes = ReadFile(path);
    TextOptions options;
    options.cacheMiB = 0;
    DocumentText t = TextOf(bytes, options);
    if (t.status != TEXT_MADE) {
        fprintf(stderr, "%s: %s\n", path.c_str(), t.reason.c_str());
        return 1;
    }
    fwrite(t.text.data(), 1, t.text.size(), stdout);
    return 0;
}

}  // namespace

// The warm search of a rare word over `count` one-page PDFs filed in one
// folder, the cache filled by a first search, against rg -i -c over one
// file holding the texts pdftotext makes of them.
int WarmSearch(int count)
{
    std::string dir = ScratchDir();
    MakePdfs(dir, count, true);
    std::string kov = std::string("XDG_CACHE_HOME='") + dir + "/cache' '" + KOV_PATH + "'";
    std::string folder = "'" + dir + "/F.KOV'";
    std::string search = kov + " search " + folder + " --text -i " + kRareWord + " >/dev/null";
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::string texts = "cd '" + dir + "/pdf' && ls | xargs -P " + std::to_string(cores) +
                        " -n 64 sh -c 'for f; do pdftotext \"$f\" \"$f.txt\"; done' sh && cat *.txt > '" + dir +
                        "/texts'";
    if (TimeCommand(kov + " new " + folder + " >/dev/null") < 0 ||
        TimeCommand("cd '" + dir + "/pdf' && " + kov + " add " + folder + " *.pdf >/dev/null") < 0 ||
        TimeCommand(search) < 0 || TimeCommand(texts) < 0) {
        RemoveTree(dir);
        return 1;
    }
    std::string rg = std::string("rg -i -c ") + kRareWord + " '" + dir + "/texts' >/dev/null";
    double mine = 0, peer = 0;
    MedianSideBySide(5, [&] { return TimeCommand(search); }, [&] { return TimeCommand(rg); }, &mine, &peer);
    std::string what = "warm kov search --text of a rare word, " + std::to_string(count) + " PDFs (rg -i -c)";
    int rc = Verdict(what.c_str(), mine, peer, 1.2);
    // What the texts add to a search of the index texts alone, which loads
    // the same folder: flat when the texts are read by their index.
    std::string fields = kov + " search " + folder + " -i " + kRareWord + " >/dev/null";
    MedianSideBySide(5, [&] { return TimeCommand(search); }, [&] { return TimeCommand(fields); }, &mine, &peer);
    what = "warm kov search --text of a rare word, " + std::to_string(count) + " PDFs (kov search without --text)";
    rc |= Verdict(what.c_str(), mine, peer, 1.2);
    RemoveTree(dir);
    return rc;
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "warm") == 0) return WarmSearch(atoi(argv[2]));
    if (argc == 4 && strcmp(argv[1], "make") == 0) {
        MakePdfs(argv[2], atoi(argv[3]), true);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "make") == 0) {
        MakeFiles(argv[2]);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "pdf") == 0) return ExtractAll(argv[2]);
    if (argc == 3 && strcmp(argv[1], "ocr") == 0) return OcrOne(argv[2]);
    if (argc != 1) {
        fprintf(stderr, "usage: %s [make DIR [N] | pdf DIR | ocr IMAGE | warm N]\n", argv[0]);
        return 2;
    }
    std::string dir = ScratchDir();
    MakeFiles(dir);
    std::string self = argv[0];
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::string pdftotext = "cd '" + dir + "/pdf' && ls | xargs -P " + std::to_string(cores) +
                            " -n 8 sh -c 'for f; do pdftotext \"$f\" -; done' sh >/dev/null";
    std::string ours = "'" + self + "' pdf '" + dir + "/pdf' >/dev/null";
    double peer = BestOf(3, [&] { return TimeCommand(pdftotext); });
    double mine = BestOf(3, [&] { return TimeCommand(ours); });
    int rc = Verdict("first text of 1,000 PDFs, every core (pdftotext -P)", mine, peer, 1.0);
    std::string tesseract = "tesseract '" + dir + "/page.png' - >/dev/null 2>&1";
    std::string ocr = "'" + self + "' ocr '" + dir + "/page.png' >/dev/null";
    peer = BestOf(3, [&] { return TimeCommand(tesseract); });
    mine = BestOf(3, [&] { return TimeCommand(ocr); });
    rc |= Verdict("OCR of a 300 dpi page (tesseract command)", mine, peer, 1.2);

    // The search of a folder of those PDFs, the cache private to the run.
    std::string kov = std::string("XDG_CACHE_HOME='") + dir + "/cache' '" + KOV_PATH + "'";
    std::string folder = "'" + dir + "/F.KOV'";
    if (TimeCommand(kov + " new " + folder + " >/dev/null") < 0 ||
        TimeCommand("cd '" + dir + "/pdf' && " + kov + " add " + folder + " *.pdf >/dev/null") < 0) {
        RemoveTree(dir);
        return 1;
    }
    std::string search = kov + " search " + folder + " --text quarterly >/dev/null";
    std::string firstSearch = "rm -rf '" + dir + "/cache' && " + search;
    peer = BestOf(3, [&] { return TimeCommand(pdftotext); });
    mine = BestOf(3, [&] { return TimeCommand(firstSearch); });
    rc |= Verdict("first kov search --text of 1,000 PDFs (pdftotext -P)", mine, peer, 1.0);
    std::string texts = "mkdir -p '" + dir + "/txt' && cd '" + dir +
                        "/pdf' && for f in *.pdf; do pdftotext \"$f\" '" + dir + "/txt/'\"$f.txt\"; done";
    TimeCommand(texts);
    std::string grep = "cd '" + dir + "/txt' && grep -F -i -c quarterly -- * >/dev/null";
    peer = BestOf(3, [&] { return TimeCommand(grep); });
    mine = BestOf(3, [&] { return TimeCommand(search); });
    rc |= Verdict("kov search --text with the cache filled (grep -F -i -c)", mine, peer, 2.0);
    RemoveTree(dir);
    return rc;
}
