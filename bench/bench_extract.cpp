// Extraction against cp: a 256 MiB document copied out of a folder through
// ExtractDocument, its dialog confirming itself, against cp of the same bytes.
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/benchutil.h"
#include "bench/benchwindow.h"
#include "extract/extract.h"
#include "platform/testing.h"
#include "platform/user/user.h"
#include "resources/resources.h"
#include "shell/shell.h"

namespace {

const long long kBytes = 256LL << 20;

// The old copy is deleted before the clock starts, so a file left by an earlier round can't pass
// the size check, which runs after the clock stops. A wrong count or size ends the whole process,
// as BestOf sees only a time.
double ExtractOnce(const std::string& target)
{
    std::remove(target.c_str());
    double start = NowSeconds();
    int extracted = ExtractDocument(ExtractSelectedNow);
    double t = NowSeconds() - start;
    if (extracted != 1 || (long long)std::filesystem::file_size(target) != kBytes) {
        std::fprintf(stderr, "extraction failed\n");
        std::exit(2);
    }
    return t;
}

double CopyOnce(const std::string& source, const std::string& target)
{
    std::remove(target.c_str());
    // Without --reflink=never, cp could share the source's blocks on some filesystems and copy no
    // data.
    return TimeCommand("cp --reflink=never '" + source + "' '" + target + "'");
}

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication, which picks its platform plugin when constructed; the 0 keeps a
    // value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::string dir = ScratchDir();
    StartBenchProgram("[KOV]\nSETTINGS=0\n");
    RegisterExtractDialogs();

    WriteRandomFile(dir + "/BIG.DAT", kBytes);
    if (!FileIntoNewFolder(dir.c_str(), "BIG.DAT")) return 2;
    std::filesystem::create_directory(dir + "/out");
    // The extraction writes here, so this directory must match the one in target below.
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s/out", dir.c_str());
    indexView.selectedIndex = 0;

    const std::string target = dir + "/out/BIG.DAT";
    const std::string copy = dir + "/COPY.DAT";
    // One untimed round of each, so first-use costs stay out of the figures.
    ExtractOnce(target);
    CopyOnce(dir + "/BIG.DAT", copy);
    double ours = BestOf(3, [&] { return ExtractOnce(target); });
    double peer = BestOf(3, [&] { return CopyOnce(dir + "/BIG.DAT", copy); });
    CloseFolder();
    std::filesystem::remove_all(dir);
    // With cp at 0.20 s, the limit for extraction is 0.30 s.
    return Verdict("extract a 256 MiB document", ours, peer, 1.5);
}
