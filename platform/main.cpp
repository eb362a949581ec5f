// The process entry: answers --help and --version, takes the one folder the
// command line may name (a path, or a file:// URL as a file manager hands it
// over), makes the Qt application, finds a previous instance and calls the
// program's WinMain.
#include <QApplication>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/instance.h"
#include "platform/user/printqueue.h"
#include "platform/user/user.h"

namespace {

const char usage[] =
    "Usage: quorvane [FOLDER]\n"
    "File, find, view, extract and print documents kept in a folder file.\n"
    "\n"
    "FOLDER is a folder file (.KOV) to open, as a path or a file:// URL; without\n"
    "one, the folder of the last session opens.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

const int EXIT_USAGE = 2;

int UsageError(const char* problem, const char* argument)
{
    std::fprintf(stderr, "%squorvane: %s '%s'\n", usage, problem, argument);
    return EXIT_USAGE;
}

// The folder an argument names: a file:// URL becomes its decoded local
// path; anything else is a path as it stands.
std::string FolderOf(const char* argument)
{
    if (std::strncmp(argument, "file:", 5) != 0) return argument;
    QUrl url(QString::fromLocal8Bit(argument));
    if (!url.isLocalFile()) return argument;
    return url.toLocalFile().toLocal8Bit().toStdString();
}

// --help and --version are answered before anything else, so that they
// need no display. Answers -1 to go on, else the exit status.
int AnswerInformation(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quorvane %s\n", QUORVANE_VERSION);
            return 0;
        }
    }
    return -1;
}

// Qt's own options that take a value, so that their values are not taken
// for folders before Qt has removed them.
bool TakesValue(const char* option)
{
    static const char* const withValue[] = {
        "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",     "-qwindowgeometry",
        "-qwindowicon", "-qwindowtitle",       "-style",         "-stylesheet", "-session",
        "-display",     "-geometry",           "-name",          "-title",      "-qmljsdebugger"};
    for (const char* known : withValue)
        if (std::strcmp(option, known) == 0 || (option[0] == '-' && std::strcmp(option + 1, known) == 0))
            return true;
    return false;
}

// More than one folder is refused before the application is made, so that
// the refusal needs no display either.
int RefuseSecondFolder(int argc, char** argv)
{
    int named = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--") == 0) {
            named += argc - i - 1;
            if (named > 1) return UsageError("one folder at a time, not also", argv[argc - 1]);
            break;
        }
        if (argv[i][0] == '-') {
            if (TakesValue(argv[i])) i++;
            continue;
        }
        if (++named > 1) return UsageError("one folder at a time, not also", argv[i]);
    }
    return 0;
}

// The folder named after Qt has taken its own options: at most one, "--"
// ending the options. Answers 0 with *folder set, else the exit status.
int TakeFolder(int argc, char** argv, std::string* folder)
{
    bool optionsEnded = false;
    int named = 0;
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument[0] == '-' && argument[1] != 0)
            return UsageError("unknown option", argument);
        if (++named > 1) return UsageError("one folder at a time, not also", argument);
        *folder = FolderOf(argument);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int answered = AnswerInformation(argc, argv);
    if (answered >= 0) return answered;
    int refused = RefuseSecondFolder(argc, argv);
    if (refused) return refused;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    std::string folder;
    refused = TakeFolder(argc, argv, &folder);
    if (refused) return refused;
    UseHostPrintQueues();
    HINSTANCE previous = TakeInstanceLock();
    std::vector<char> cmdLine(folder.begin(), folder.end());
    cmdLine.push_back('\0');
    int status = WinMain(1, previous, cmdLine.data(), SW_SHOWNORMAL);
    RunProgramEnd();
    return status;
}
