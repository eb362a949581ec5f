// kov for archives: `kov extract --all -d` of 10,000 documents of 4 KiB against
// `cp -r` of the same files, `kov list --format=json` of 65,535 documents
// against today's columns over the same folder, and `kov watch --once` of an
// inbox where 1,000 files of 4 KiB were dropped at once against `kov add` of
// the same files in one command, and the cost of one more document filed by
// `kov add -r` into a folder of 50,000 against one of 1,000, and `kov add` of
// a 256 MiB file of random bytes against `dd bs=1M conv=fdatasync` of it. All
// are whole processes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchfolder.h"
#include "benchutil.h"

namespace {

const int EXTRACT_DOCS = 10000;
const int INBOX_FILES = 1000;
const long long DOC_BYTES = 4096;
const int BATCH_FILES = 200;

std::string Kov()
{
    return KOV_PATH;
}

// The seconds one more document of a `kov add -r` costs in a folder of
// `docs` documents: a run of BATCH_FILES files less a run of one, each into
// a fresh copy of the folder, medians of five.
double CostOfOneMore(const std::string& dir, int docs, const std::string& src)
{
    std::string base = dir + "/BASE" + std::to_string(docs) + ".KOV", f = dir + "/RUN.KOV";
    WriteFolderOf(base, docs);
    std::string one = dir + "/one";
    std::system(("mkdir -p '" + one + "' && cp '" + src + "/D0.TXT' '" + one + "'").c_str());
    std::string many = dir + "/many";
    std::system(("mkdir -p '" + many + "' && cd '" + src + "' && ls | head -n " + std::to_string(BATCH_FILES) +
                 " | xargs cp -t '" + many + "'")
                    .c_str());
    auto timed = [&](const std::string& files) {
        return [&, files] {
            std::system(("cp '" + base + "' '" + f + "'").c_str());
            return TimeCommand(Kov() + " add -r '" + f + "' '" + files + "' --no-progress >/dev/null");
        };
    };
    double batch, single;
    MedianSideBySide(5, timed(many), timed(one), &batch, &single);
    std::printf("kov add -r into %d documents: %d files %.4f s, 1 file %.4f s\n", docs, BATCH_FILES, batch,
                single);
    return (batch - single) / (BATCH_FILES - 1);
}

}  // namespace

int main()
{
    std::string dir = ScratchDir();
    setenv("QUORVANE_WININI", (dir + "/WIN.INI").c_str(), 1);
    std::string src = dir + "/src";
    std::system(("mkdir -p '" + src + "'").c_str());
    for (int i = 0; i < EXTRACT_DOCS; i++)
        WriteRandomFile(src + "/D" + std::to_string(i) + ".TXT", DOC_BYTES);
    std::string folder = dir + "/X.KOV";
    if (std::system((Kov() + " new '" + folder + "' >/dev/null && " + Kov() + " add '" + folder + "' -r '" +
                     src + "' --no-progress >/dev/null")
                        .c_str()) != 0) {
        std::fprintf(stderr, "bench_kov: the folder could not be filed\n");
        return 1;
    }
    int failed = 0;
    int run = 0;
    double ours = BestOf(3, [&] {
        std::string out = dir + "/out" + std::to_string(run++);
        return TimeCommand("mkdir '" + out + "' && " + Kov() + " extract '" + folder + "' --all -d '" + out +
                           "' --no-progress >/dev/null");
    });
    double peer = BestOf(
        3, [&] { return TimeCommand("cp -r '" + src + "' '" + dir + "/cp" + std::to_string(run++) + "'"); });
    failed |= Verdict("kov extract --all -d of 10,000 documents of 4 KiB vs cp -r", ours, peer, 2.0);

    std::string full = dir + "/FULL.KOV";
    WriteFullFolder(full);
    double json, columns;
    MedianSideBySide(
        5, [&] { return TimeCommand(Kov() + " list '" + full + "' --format=json >/dev/null"); },
        [&] { return TimeCommand(Kov() + " list '" + full + "' >/dev/null"); }, &json, &columns);
    failed |= Verdict("kov list --format=json vs columns over 65,535 documents", json, columns, 1.1);

    // The first 1,000 files, dropped into a fresh inbox before each run; the
    // settling time is left out (--settle=0), so that the filing is measured.
    std::string drop = dir + "/drop";
    std::system(("mkdir -p '" + drop + "' && cd '" + src + "' && ls | head -n " +
                 std::to_string(INBOX_FILES) + " | xargs cp -t '" + drop + "'")
                    .c_str());
    auto fresh = [&](const std::string& name) {
        std::string f = dir + "/" + name + std::to_string(run++) + ".KOV";
        std::system((Kov() + " new '" + f + "' >/dev/null").c_str());
        return f;
    };
    double watched = BestOf(3, [&] {
        std::string f = fresh("W"), inbox = dir + "/inbox" + std::to_string(run++);
        std::system(("cp -r '" + drop + "' '" + inbox + "'").c_str());
        return TimeCommand(Kov() + " watch '" + inbox + "' '" + f + "' --once --settle=0 >/dev/null");
    });
    double added = BestOf(3, [&] {
        std::string f = fresh("A");
        return TimeCommand(Kov() + " add '" + f + "' '" + drop + "'/* --no-progress >/dev/null");
    });
    failed |= Verdict("kov watch --once of 1,000 files of 4 KiB dropped at once vs kov add of them", watched,
                      added, 2.0);

    double large = CostOfOneMore(dir, 50000, src), small = CostOfOneMore(dir, 1000, src);
    failed |= Verdict("one more document filed by kov add -r into 50,000 vs into 1,000", large, small, 1.2);

    // Each run files into a new folder and copies to a new file.
    std::string big = dir + "/BIG.DAT", into = dir + "/BIG.KOV", copy = dir + "/COPY";
    WriteRandomFile(big, 256LL << 20);
    double add, dd;
    MedianSideBySide(
        5,
        [&] {
            std::system(("rm -f '" + into + "' && " + Kov() + " new '" + into + "' >/dev/null").c_str());
            return TimeCommand(Kov() + " add '" + into + "' '" + big + "' >/dev/null");
        },
        [&] {
            std::remove(copy.c_str());
            return TimeCommand("dd if='" + big + "' of='" + copy + "' bs=1M conv=fdatasync status=none");
        },
        &add, &dd);
    failed |= Verdict("kov add of a 256 MiB file vs dd bs=1M conv=fdatasync", add, dd, 1.1);
    std::system(("rm -rf '" + dir + "'").c_str());
    return failed;
}
