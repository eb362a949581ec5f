// kov for archives: `kov extract --all -d` of 10,000 documents of 4 KiB against
// `cp -r` of the same files, and `kov list --format=json` of 65,535 documents
// against today's columns over the same folder. Both are whole processes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchfolder.h"
#include "benchutil.h"

namespace {

const int EXTRACT_DOCS = 10000;
const long long DOC_BYTES = 4096;

std::string Kov() { return KOV_PATH; }

}  // namespace

int main()
{
    std::string dir = ScratchDir();
    setenv("QUORVANE_WININI", (dir + "/WIN.INI").c_str(), 1);
    std::string src = dir + "/src";
    std::system(("mkdir -p '" + src + "'").c_str());
    for (int i = 0; i < EXTRACT_DOCS; i++) WriteRandomFile(src + "/D" + std::to_string(i) + ".TXT", DOC_BYTES);
    std::string folder = dir + "/X.KOV";
    if (std::system((Kov() + " new '" + folder + "' >/dev/null && " + Kov() + " add '" + folder + "' -r '" + src +
                     "' --no-progress >/dev/null")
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
    double peer = BestOf(3, [&] { return TimeCommand("cp -r '" + src + "' '" + dir + "/cp" + std::to_string(run++) + "'"); });
    failed |= Verdict("kov extract --all -d of 10,000 documents of 4 KiB vs cp -r", ours, peer, 2.0);

    std::string full = dir + "/FULL.KOV";
    WriteFullFolder(full);
    double json = BestOf(3, [&] { return TimeCommand(Kov() + " list '" + full + "' --format=json >/dev/null"); });
    double columns = BestOf(3, [&] { return TimeCommand(Kov() + " list '" + full + "' >/dev/null"); });
    failed |= Verdict("kov list --format=json vs columns over 65,535 documents", json, columns, 1.5);
    std::system(("rm -rf '" + dir + "'").c_str());
    return failed;
}
