// kov: the command-line companion of Quorvane. It drives the program's own
// folder procedures for scripts and archives; messages are the program's
// texts on standard error.
#include "tool/kov.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "state/state.h"

namespace {

struct KovCommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* arguments;
    const char* summary;
};

// One line per subcommand.
const KovCommand commands[] = {
    {"new", KovNew, "FOLDER", "create an empty folder (\".KOV\" added to a name without \".\")"},
    {"list", KovList, "FOLDER [--columns COLUMNS]", "the header and one line per document"},
    {"add", KovAdd, "FOLDER FILE... [OPTIONS]", "file documents into the folder"},
    {"extract", KovExtract, "FOLDER ID [-o TARGET] [--drive DRIVE]", "copy a document out to a new file"},
    {"delete", KovDelete, "FOLDER ID", "mark a document deleted"},
    {"check", KovCheck, "FOLDER", "walk the whole folder file and report every damage"},
    {"search", KovSearch, "FOLDER STRING [--index] [--text] [--case]", "the documents that hold STRING"},
    {"view", KovView, "FOLDER ID [--width W]", "a document's text as the viewer shows it"},
    {"print", KovPrint, "FOLDER [--pdf FILE]", "print the index to the default printer or a PDF file"},
};

const char* const helpDetails =
    "\n"
    "list:\n"
    "  --columns COLUMNS  the columns to show: a list such as id,name,size,date,to,from,subject\n"
    "                     (or \"all\"), or a SETTINGS number; default the SETTINGS key of\n"
    "                     [KOV] in WIN.INI\n"
    "add (each FILE in turn; the first that cannot be filed stops the rest; the ID\n"
    "     of each filed document is printed with its file):\n"
    "  --to TEXT, --from TEXT   at most 19 characters are kept\n"
    "  --subject TEXT           at most 39 characters are kept\n"
    "  --date M/D/Y             the document date as typed (default: the file's\n"
    "                           modification date, year counted from 1900)\n"
    "  --external               record the file as lying on an External Volume\n"
    "                           (its volume label and directory) instead of copying it\n"
    "  --delete-added           delete each source file once it is filed\n"
    "  Only these two options decide; the SETTINGS key is not consulted for them.\n"
    "  A field or date that no option gives is read from the file, as the Add\n"
    "  Document dialog reads it.\n"
    "search (the hits in the folder's order, with the columns of SETTINGS):\n"
    "  --index        search the file name, To, From and Subject\n"
    "  --text         search the stored text\n"
    "  --case         match upper and lower case\n"
    "                 (default: these three options as SETTINGS has them)\n"
    "view:\n"
    "  --width W      the viewer's width in characters (default 80)\n"
    "print:\n"
    "  --pdf FILE     write the pages into FILE instead (default: the printer of the\n"
    "                 \"device\" key of [windows] in WIN.INI, else the host's default)\n"
    "extract:\n"
    "  -o TARGET      the file to create (default: the stored name, in the current\n"
    "                 directory); an existing file is never overwritten\n"
    "  --drive DRIVE  for an External Volume document: a drive letter looked up in\n"
    "                 [Drives] of WIN.INI, or the directory where the volume is\n"
    "                 mounted (default: drive A)\n"
    "\n"
    "Exit status: 0 done, 1 failed (the message says why), 2 bad usage.\n"
    "WIN.INI: $QUORVANE_WININI, else $XDG_CONFIG_HOME/quorvane/WIN.INI.\n";

void PrintHelp(FILE* to)
{
    std::fprintf(to, "usage: kov COMMAND FOLDER ...\n\n");
    for (const KovCommand& c : commands)
        std::fprintf(to, "  kov %s %s\n      %s\n", c.name, c.arguments, c.summary);
    std::fprintf(to, "%s", helpDetails);
}

}  // namespace

int KovUsageError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "kov: ");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\nTry 'kov --help'.\n");
    va_end(args);
    return KOV_USAGE;
}

int KovOpenFolder(const char* path, bool forWriting)
{
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", path);
    int opened = forWriting ? OpenFolderFile() : OpenFolderFileForReading();
    if (opened != 0) {
        std::snprintf(program.messageText, sizeof program.messageText, "?Open failed for file %s", path);
        ShowQuestionBox(GetFocus(), program.messageText);
        return 0;
    }
    return 1;
}

WORD KovParseId(const char* text)
{
    char* end = nullptr;
    long id = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || id < 1 || id > 0xFFFF) return 0;
    return (WORD)id;
}

HGLOBAL KovFindDocument(WORD id, int* position)
{
    HGLOBAL handle = folderState.docHead;
    for (int at = 1; handle; at++) {
        DocNode* node = (DocNode*)GlobalLock(handle);
        if (!node) break;
        WORD docId = node->docId;
        HGLOBAL next = node->next;
        GlobalUnlock(handle);
        if (docId == id) {
            *position = at;
            return handle;
        }
        handle = next;
    }
    std::snprintf(program.messageText, sizeof program.messageText, "?No document %u in %s", (unsigned)id,
                  folderState.folderName);
    ShowQuestionBox(GetFocus(), program.messageText);
    return 0;
}

const char* KovOptionValue(int argc, char** argv, int* i)
{
    if (*i + 1 >= argc) return nullptr;
    *i += 1;
    return argv[*i];
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintHelp(stderr);
        return KOV_USAGE;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintHelp(stdout);
        return KOV_OK;
    }
    for (const KovCommand& c : commands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        ReadProfile();
        int status = c.run(argc - 2, argv + 2);
        CloseFolder();
        return status;
    }
    return KovUsageError("unknown command '%s'", argv[1]);
}
