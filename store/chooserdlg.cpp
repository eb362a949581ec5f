// The directory listing and the name handling that Open Folder and the Add
// file chooser share.
#include <cstdio>
#include <cstring>

#include "platform/user/user.h"
#include "resources/KOV.h"
#include "state/state.h"
#include "store/chooser.h"
#include "store/choosernames.h"
#include "store/storedlg.h"
#include "store/store.h"

namespace {

// Lists a pattern typed into the name field: its directory part becomes the
// directory listed and its name part the pattern. A pattern too long for the
// pattern's room is refused whole rather than cut, which would list other
// files than the ones asked for; a directory that cannot be listed is said
// so and leaves the chooser as it was, so that the list and the directory
// shown keep naming each other.
void ListTypedPattern(HWND dialog)
{
    char directory[HOST_PATH_ROOM];
    char pattern[HOST_PATH_ROOM];
    SplitPath(folderState.currentFileName, directory, sizeof directory, pattern, sizeof pattern);
    if (std::strlen(pattern) >= sizeof optionState.addFileSpec) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "?Pattern too long - %s", pattern);
        ShowQuestionBox(dialog, programState.messageText);
        SelectChooserName(dialog);
        return;
    }
    char savedDirectory[HOST_PATH_ROOM];
    char savedSpec[SPEC_ROOM];
    char savedExtension[SPEC_ROOM];
    std::memcpy(savedDirectory, chooserState.chooserDirectory, sizeof savedDirectory);
    std::memcpy(savedSpec, optionState.addFileSpec, sizeof savedSpec);
    std::memcpy(savedExtension, optionState.addDefaultExtension, sizeof savedExtension);
    std::snprintf(chooserState.chooserDirectory, sizeof chooserState.chooserDirectory, "%s", directory);
    std::memcpy(optionState.addFileSpec, pattern, std::strlen(pattern) + 1);
    AdoptSpecExtension(optionState.addFileSpec);
    if (!ListChooserDirectory(dialog)) {
        std::memcpy(chooserState.chooserDirectory, savedDirectory, sizeof savedDirectory);
        std::memcpy(optionState.addFileSpec, savedSpec, sizeof savedSpec);
        std::memcpy(optionState.addDefaultExtension, savedExtension, sizeof savedExtension);
        SetDlgItemText(dialog, IDC_OPEN_NAME, folderState.currentFileName);
        std::snprintf(programState.messageText, sizeof programState.messageText, "?Directory not found - %s",
                      directory);
        ShowQuestionBox(dialog, programState.messageText);
    }
    SelectChooserName(dialog);
}

}  // namespace

BOOL ListChooserDirectory(HWND dialog)
{
    char path[HOST_PATH_ROOM + SPEC_ROOM + 1];
    JoinPath(chooserState.chooserDirectory, optionState.addFileSpec, path, sizeof path);
    BOOL listed = DlgDirList(dialog, path, IDC_OPEN_LIST, IDC_OPEN_DIR, DDL_DIRECTORY | DDL_DRIVES);
    SetDlgItemText(dialog, IDC_OPEN_NAME, optionState.addFileSpec);
    return listed;
}

void ListFirstChooserDirectory(HWND dialog)
{
    if (ListChooserDirectory(dialog)) return;
    chooserState.chooserDirectory[0] = 0;
    ListChooserDirectory(dialog);
}

void SelectChooserName(HWND dialog)
{
    SendDlgItemMessage(dialog, IDC_OPEN_NAME, EM_SETSEL, 0, MAKELPARAM(0, 32767));
}

void TakeChooserSelection(HWND dialog)
{
    char work[HOST_PATH_ROOM + SPEC_ROOM];
    if (DlgDirSelectEx(dialog, work, HOST_PATH_ROOM, IDC_OPEN_LIST)) {
        std::strcat(work, optionState.addFileSpec);
    }
    SetDlgItemText(dialog, IDC_OPEN_NAME, work);
    SelectChooserName(dialog);
}

ChooserAccept AcceptChooserName(HWND dialog)
{
    char* name = folderState.currentFileName;
    GetDlgItemText(dialog, IDC_OPEN_NAME, name, HOST_PATH_ROOM);
    GetDlgItemText(dialog, IDC_OPEN_DIR, chooserState.chosenDirectory, HOST_PATH_ROOM);
    if (std::strpbrk(name, "*?")) {
        ListTypedPattern(dialog);
        return CHOOSER_LISTED;
    }
    if (name[0] == 0) {
        ShowQuestionBox(dialog, "No filename Specified.");
        return CHOOSER_NO_NAME;
    }
    if (!AppendDefaultExtension(name, HOST_PATH_ROOM, optionState.addDefaultExtension)) {
        std::snprintf(programState.messageText, sizeof programState.messageText, "?Name too long - %s", name);
        ShowQuestionBox(dialog, programState.messageText);
        SelectChooserName(dialog);
        return CHOOSER_LISTED;
    }
    std::snprintf(chooserState.chooserDirectory, sizeof chooserState.chooserDirectory, "%s", chooserState.chosenDirectory);
    return CHOOSER_ACCEPTED;
}
