// kov check FOLDER: walks the whole folder file and reports every damage.
#include <cstdio>

#include "platform/user/user.h"
#include "tool/kov.h"

namespace {

void ReportDamage(const char* text) { std::fprintf(stderr, "%s\n", text); }

}  // namespace

int KovCheck(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-') return KovUsageError("check takes one FOLDER");
    // The check reads the file itself, not a loaded index, and never writes.
    DosStream* s = DosIsRegularFile(argv[0]) ? DosStreamOpen(argv[0], "rb") : nullptr;
    if (!s) {
        std::snprintf(program.messageText, sizeof program.messageText, "?Open failed for file %s", argv[0]);
        ShowQuestionBox(GetFocus(), program.messageText);
        return KOV_FAILED;
    }
    int damages = CheckFolder(s, argv[0], ReportDamage);
    DosStreamClose(s);
    if (damages > 0) return KOV_FAILED;
    std::printf("%s: no damage found\n", argv[0]);
    return KOV_OK;
}
