// The main window's menu, KOVMENU: the File pop-up, three commands on the
// bar itself, the Search pop-up and the Help pop-up. No item is ever greyed or checked.
#include "platform/user/menutemplate.h"
#include "resources/KOV.h"
#include "resources/resources.h"

namespace {

// Builds a two-level menu from constant tables. The pop-up arrays come first because the bar's
// entries point to them, and the bar in turn hangs on the template that RegisterMenuResources
// hands over. The letter after & is the access key and is unique within each level, which is why
// Exit uses x and About uses b.
const MENUTEMPLATEITEM fileItems[] = {
    {MF_STRING, IDM_NEWFOLDER, "&New Folder ...", nullptr, 0},
    {MF_STRING, IDM_OPENFOLDER, "&Open Folder...", nullptr, 0},
    {MF_STRING, IDM_CLOSEFOLDER, "&Close Folder", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, IDM_PRINT, "&Print", nullptr, 0},
    {MF_STRING, IDM_SETTINGS, "&Settings ...", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, IDM_DELETE, "&Delete...", nullptr, 0},
    {MF_SEPARATOR, 0, nullptr, nullptr, 0},
    {MF_STRING, IDM_EXIT, "E&xit", nullptr, 0},
    {MF_STRING, IDM_ABOUT, "A&bout KOV...", nullptr, 0},
};

// The described search and the word search beside it.
const MENUTEMPLATEITEM searchItems[] = {
    {MF_STRING, IDM_SEARCH, "&Search...", nullptr, 0},
    {MF_STRING, IDM_FINDWORDS, "Find &Words...\tCtrl+F", nullptr, 0},
};

const MENUTEMPLATEITEM helpItems[] = {
    {MF_STRING, IDM_HELPINDEX, "&Index", nullptr, 0},
    {MF_STRING, IDM_USINGHELP, "Using &Help", nullptr, 0},
};

const MENUTEMPLATEITEM barItems[] = {
    {MF_POPUP, 0, "&File", fileItems, sizeof fileItems / sizeof fileItems[0]},
    {MF_STRING, IDM_VIEW, "&View", nullptr, 0},
    {MF_POPUP, 0, "&Search", searchItems, sizeof searchItems / sizeof searchItems[0]},
    {MF_STRING, IDM_ADD, "&Add", nullptr, 0},
    {MF_STRING, IDM_EXTRACT, "&Extract", nullptr, 0},
    {MF_POPUP, 0, "&Help", helpItems, sizeof helpItems / sizeof helpItems[0]},
};

const MENUTEMPLATE kovMenu = {"KOVMENU", barItems, sizeof barItems / sizeof barItems[0]};

}  // namespace

void RegisterMenuResources()
{
    RegisterMenuTemplate(&kovMenu);
}
