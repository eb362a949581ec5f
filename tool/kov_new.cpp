// kov new FOLDER: a new, empty folder, created as New Folder creates it.
#include <cstdio>

#include "tool/kov.h"

int KovNew(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-') return KovUsageError("new takes one FOLDER");
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", argv[0]);
    AddFolderExtension(folderState.currentFileName, sizeof folderState.currentFileName);
    if (CreateFolderFile(0) != CREATE_FOLDER_OK) return KOV_FAILED;
    std::printf("%s\n", folderState.folderName);
    return KOV_OK;
}
