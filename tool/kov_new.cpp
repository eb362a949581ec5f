// kov new FOLDER: a new, empty folder, created as New Folder creates it.
#include <cstdio>

#include "platform/kernel/text.h"
#include "tool/kov.h"

// Makes a new folder file from the one FOLDER argument and prints the folder's name as UTF-8. The
// name travels through the shared folderState, not as an argument to CreateFolderFile.
const KovCommand kovNewCommand = {"new",
                                  KovNew,
                                  "FOLDER",
                                  "create an empty folder (\".KOV\" added to a name without \".\")",
                                  "",
                                  nullptr,
                                  0,
                                  "",
                                  KOV_HELP_COLUMN};

int KovNew(int argc, char** argv)
{
    // A result of 0 or more is a finished exit status; a negative one lets the command go on.
    int parsed = KovParseHelpOnly(argc, argv);
    if (parsed >= 0) return parsed;
    if (argc - optind != 1) return KovUsageError(argv[0], "new takes one FOLDER");
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", argv[optind]);
    // The extension must be in place before CreateFolderFile runs.
    AddFolderExtension(folderState.currentFileName, sizeof folderState.currentFileName);
    if (CreateFolderFile(0) != CREATE_FOLDER_OK) return KOV_FAILED;
    std::printf("%s\n", TextToUtf8(folderState.folderName).c_str());
    return KOV_OK;
}
