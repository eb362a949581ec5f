// Pages drawn for the eye against pdftoppm: the first page of a one-page
// letter PDF at 96 dpi drawn in this process beside pdftoppm -r 96 -f 1 -l 1
// as a whole process; the page written as PNG by kov page and by pdftoppm
// -png, whole processes taken in turn (and, as figures without a bar, kov
// page and a process that only draws against pdftoppm's PPM); and a 300 dpi
// scan of that letter (TIFF G4 and PNG) drawn at 96 dpi, as the viewer
// would show it, against a bar of 150 ms. Run bare it makes its own files;
// its subcommands let a whole-process timer run each side alone:
//   bench_page make DIR       writes DIR/letter.pdf, DIR/scan.tif, DIR/scan.png
//                             and DIR/F.KOV holding the three (IDs 1 to 3)
//   bench_page draw FILE DPI  draws the first page of FILE in this process
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/benchutil.h"
#include "content/content.h"
#include "tests/content/fixtures.h"
#include "tests/support/files.h"

namespace {

const char* kWords[] = {"invoice", "garden", "hedge",  "warehouse", "lease",   "quarterly", "delivery",
                        "payment", "roof",   "tenant", "meeting",   "minutes", "budget",    "order"};

// A letter page: 24 lines of text.
std::string LetterPdf()
{
    std::string text;
    for (int line = 0; line < 24; line++) {
        text += "Line " + std::to_string(line + 1) + " of the letter:";
        for (int w = 0; w < 4; w++) text += std::string(" ") + kWords[(line * 3 + w) % 14];
        text += "\n";
    }
    PdfSpec spec;
    spec.pageLines = {text};
    return MakePdf(spec);
}

std::string Kov(const std::string& dir)
{
    return std::string("XDG_CACHE_HOME='") + dir + "/cache' QUORVANE_WININI='" + dir + "/WIN.INI' '" +
           KOV_PATH + "'";
}

int MakeFiles(const std::string& dir)
{
    std::string pdf = LetterPdf();
    GreyImage scan = RenderPdfPage(pdf);
    WriteFile(dir + "/letter.pdf", pdf);
    WriteFile(dir + "/scan.tif", EncodeTiffG4(scan));
    WriteFile(dir + "/scan.png", EncodePng(scan));
    std::string kov = Kov(dir);
    std::string make = kov + " new '" + dir + "/F.KOV' >/dev/null && cd '" + dir + "' && " + kov +
                       " add F.KOV letter.pdf scan.tif scan.png --no-progress >/dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "bench_page: the folder could not be made in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

// Draws the first page of `bytes` at `dpi`: the seconds it took, or -1.
double DrawOnce(const std::string& bytes, int dpi)
{
    TextOptions options;
    PageBitmap page;
    std::string error;
    double start = NowSeconds();
    int drawn = RenderPageOfBytes((const unsigned char*)bytes.data(), bytes.size(), 1, dpi, &page, nullptr,
                                  &error, options);
    double t = NowSeconds() - start;
    if (!drawn) std::fprintf(stderr, "bench_page: %s\n", error.c_str());
    return drawn ? t : -1;
}

int Draw(const char* file, int dpi)
{
    std::string bytes = ReadFile(file);
    return DrawOnce(bytes, dpi) < 0;
}

int ScanPage(const std::string& dir, const char* name, const char* what)
{
    std::string bytes = ReadFile(dir + "/" + name);
    DrawOnce(bytes, 96);
    double ours = Median({DrawOnce(bytes, 96), DrawOnce(bytes, 96), DrawOnce(bytes, 96), DrawOnce(bytes, 96),
                          DrawOnce(bytes, 96)});
    return Verdict(what, ours, 0.150, 1.0);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "make") == 0) return MakeFiles(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "draw") == 0) return Draw(argv[2], std::atoi(argv[3]));
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [make DIR | draw FILE DPI]\n", argv[0]);
        return 2;
    }
    std::string dir = ScratchDir();
    if (MakeFiles(dir) != 0) return 1;
    std::string ours = Kov(dir) + " page '" + dir + "/F.KOV' 1 --dpi 96 -o '" + dir + "/ours.png'";
    std::string peer = "pdftoppm -r 96 -f 1 -l 1 '" + dir + "/letter.pdf' '" + dir + "/peer'";
    std::string peerPng = "pdftoppm -r 96 -f 1 -l 1 -png '" + dir + "/letter.pdf' '" + dir + "/peer'";
    if (TimeCommand(ours) < 0 || TimeCommand(peer) < 0 || TimeCommand(peerPng) < 0) {
        std::fprintf(stderr, "bench_page: kov page or pdftoppm failed\n");
        return 1;
    }
    // The drawing alone, in this process, against pdftoppm writing the page
    // as PPM: its process does little more than draw.
    std::string pdf = ReadFile(dir + "/letter.pdf");
    double mine = 0, theirs = 0;
    MedianSideBySide(
        9, [&] { return DrawOnce(pdf, 96); }, [&] { return TimeCommand(peer); }, &mine, &theirs);
    int rc = Verdict("letter PDF page at 96 dpi drawn (pdftoppm -r 96 -f 1 -l 1)", mine, theirs, 1.2);
    // Whole processes that write a PNG: kov page loads the readers and
    // opens the folder as well.
    MedianSideBySide(
        9, [&] { return TimeCommand(ours); }, [&] { return TimeCommand(peerPng); }, &mine, &theirs);
    rc |= Verdict("letter PDF page at 96 dpi to PNG, kov page (pdftoppm -png)", mine, theirs, 1.2);
    MedianSideBySide(
        9, [&] { return TimeCommand(ours); }, [&] { return TimeCommand(peer); }, &mine, &theirs);
    std::printf("  kov page to PNG %.1f ms, pdftoppm to PPM %.1f ms (ratio %.2f)\n", mine * 1e3, theirs * 1e3,
                mine / theirs);
    // A process that only draws: the readers' libraries loaded, the page drawn.
    std::string draw = std::string("'") + argv[0] + "' draw '" + dir + "/letter.pdf' 96";
    MedianSideBySide(
        9, [&] { return TimeCommand(draw); }, [&] { return TimeCommand(peer); }, &mine, &theirs);
    std::printf(
        "  a process that loads the readers and draws %.1f ms, pdftoppm to PPM %.1f ms (ratio %.2f)\n",
        mine * 1e3, theirs * 1e3, mine / theirs);
    rc |= ScanPage(dir, "scan.tif", "300 dpi scan page (TIFF G4) drawn at 96 dpi vs 150 ms");
    rc |= ScanPage(dir, "scan.png", "300 dpi scan page (PNG) drawn at 96 dpi vs 150 ms");
    std::system(("rm -rf '" + dir + "'").c_str());
    return rc;
}
