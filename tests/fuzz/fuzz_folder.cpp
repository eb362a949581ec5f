// Fuzz target: a folder file of any bytes is loaded, checked and added to.
// The loader and the check agree (what the loader calls damage, the check
// reports); a folder with damage refuses the add and stays byte for byte as
// it was; a sound folder stays sound after an add.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/console.h"
#include "state/state.h"
#include "store/store.h"
#include "tests/fuzz/fuzzfiles.h"

namespace {

int damages;
void Count(const char*)
{
    damages++;
}

const std::string& ScratchDirectory()
{
    ConsoleSetQuiet(true);
    return FuzzScratchDirectory();
}

int Check(const std::string& path)
{
    damages = 0;
    DosStream* s = DosStreamOpen(path.c_str(), "rb");
    if (!s) abort();
    CheckFolder(s, "F.KOV", Count);
    DosStreamClose(s);
    return damages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dir = ScratchDirectory();
    const std::string folder = dir + "/F.KOV";
    FuzzWriteFile(folder, data, size);
    FuzzWriteFile(dir + "/S.TXT", "a new document\n", 15);
    int found = Check(folder);
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "%s", folder.c_str());
    if (OpenFolderFile() != 0) return 0;  // no folder header: not opened at all
    if (folderState.damaged && found == 0) abort();
    const std::string before = FuzzReadFile(folder);
    std::snprintf(chooserState.chosenDirectory, sizeof chooserState.chosenDirectory, "%s", dir.c_str());
    std::snprintf(folderState.currentFileName, sizeof folderState.currentFileName, "S.TXT");
    std::memset(&pendingAdd, 0, sizeof pendingAdd);
    optionState.SettingsFlags = 0;
    int added = AddDocument();
    CloseFolder();
    if (found > 0) {
        if (added == 0 || FuzzReadFile(folder) != before) abort();
    } else if (added == 0 && Check(folder) != 0) {
        abort();
    }
    return 0;
}
