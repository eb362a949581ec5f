// Menus: templates, menus loaded from them, the main window's menu bar with
// its pop-ups and its plain items, and the system menu whose Close can be
// greyed.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/user/menutemplate.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Keeps each menu as a table entry under its handle, with pop-ups as entries of their own that
// their parent item names. LoadMenu builds entries from a registered template, and AttachMenu
// later makes the Qt actions and stores them in the items. Until then an item's action is null and
// a change lives in its flags alone, which ApplyState carries over on attaching. Callbacks hold
// window handles, not pointers, so a command for a destroyed window finds no target.
struct MenuItem {
    UINT flags;
    int id;
    std::string text;
    HMENU popup;
    QAction* action;
};

struct Menu {
    std::vector<MenuItem> items;
    bool system = false;
    HWND window = 0;
};

// Pointers to the callers' own templates, which must therefore outlive their use here.
std::vector<const MENUTEMPLATE*> templates;
std::map<HMENU, Menu> menus;
HMENU nextMenu = 1;

// Pop-ups are built first, so that their handles can go into the parent's items. Starting from
// handle 1, a bar with two simple pop-ups gives them 1 and 2 and takes 3 itself.
HMENU Build(const MENUTEMPLATEITEM* items, int count)
{
    Menu menu;
    for (int i = 0; i < count; i++) {
        const MENUTEMPLATEITEM& item = items[i];
        HMENU popup = (item.flags & MF_POPUP) ? Build(item.popup, item.popupCount) : 0;
        menu.items.push_back(MenuItem{item.flags, item.id, item.text ? item.text : "", popup, nullptr});
    }
    // Handles stay within 1 to 0xFFFF. After the top value the search wraps to 1 and steps over
    // handles still in use, so zero can stand for no menu.
    while (nextMenu == 0 || nextMenu > 0xFFFF || menus.count(nextMenu))
        nextMenu = nextMenu >= 0xFFFF ? 1 : nextMenu + 1;
    HMENU handle = nextMenu++;
    menus[handle] = menu;
    return handle;
}

void ApplyState(QAction* action, UINT flags)
{
    action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
}

void FillPopup(QMenu* qmenu, HMENU handle, HWND hwnd)
{
    for (MenuItem& item : menus[handle].items) {
        if (item.flags & MF_SEPARATOR) {
            item.action = qmenu->addSeparator();
        } else if (item.flags & MF_POPUP) {
            QMenu* sub = qmenu->addMenu(TextFromBytes(item.text.c_str()));
            item.action = sub->menuAction();
            // Entries in a std::map stay put, so the item being filled remains valid through the
            // recursion.
            FillPopup(sub, item.popup, hwnd);
        } else {
            item.action = qmenu->addAction(TextFromBytes(item.text.c_str()));
            int id = item.id;
            QObject::connect(item.action, &QAction::triggered, item.action,
                             [hwnd, id]() { SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0); });
        }
        ApplyState(item.action, item.flags);
    }
}

// By position, the index counts this menu's own items, separators included. By command, the search
// goes depth first into pop-ups and skips separators and the pop-up items themselves. The owner is
// written only on success and is the menu that directly holds the item.
MenuItem* FindItem(HMENU handle, UINT item, UINT how, HMENU* owner)
{
    auto it = menus.find(handle);
    if (it == menus.end()) return nullptr;
    std::vector<MenuItem>& items = it->second.items;
    if (how & MF_BYPOSITION) {
        if (item >= items.size()) return nullptr;
        *owner = handle;
        return &items[item];
    }
    for (MenuItem& entry : items) {
        if (!(entry.flags & (MF_POPUP | MF_SEPARATOR)) && entry.id == static_cast<int>(item)) {
            *owner = handle;
            return &entry;
        }
        if (entry.flags & MF_POPUP)
            if (MenuItem* inner = FindItem(entry.popup, item, how, owner)) return inner;
    }
    return nullptr;
}

void DropMenu(HMENU handle)
{
    auto it = menus.find(handle);
    if (it == menus.end()) return;
    // The pop-up handles are copied out first, since erasing the entry destroys its items.
    std::vector<HMENU> popups;
    for (const MenuItem& item : it->second.items)
        if (item.popup) popups.push_back(item.popup);
    menus.erase(it);
    for (HMENU popup : popups) DropMenu(popup);
}

// The close box stands for the system menu's Close.
void ShowCloseBox(Window* w)
{
    if (!w->widget) return;
    // Qt hides a widget when its window flags change, so one that was visible has to be shown
    // again.
    bool visible = w->widget->isVisible();
    w->widget->setWindowFlag(Qt::WindowCloseButtonHint, !w->closeGrayed);
    if (visible) w->widget->show();
}

}  // namespace

void RegisterMenuTemplate(const MENUTEMPLATE* menu)
{
    if (!menu || !menu->name) return;
    // A second template of the same name takes the first one's place, so names stay unique in the
    // list. Menus already built are not touched.
    for (auto& existing : templates)
        if (strcasecmp(existing->name, menu->name) == 0) {
            existing = menu;
            return;
        }
    templates.push_back(menu);
}

HMENU LoadMenu(HINSTANCE, LPCSTR name)
{
    // A numeric resource id is not a string pointer and must not reach strcasecmp. Each successful
    // load builds a new menu with its own handle.
    if (!name || IS_INTRESOURCE(name)) return 0;
    for (const MENUTEMPLATE* menu : templates)
        if (strcasecmp(menu->name, name) == 0) return Build(menu->items, menu->count);
    return 0;
}

void AttachMenu(Window* w, HMENU handle)
{
    auto it = menus.find(handle);
    if (it == menus.end()) return;
    HWND hwnd = w->hwnd;
    w->menu = handle;
    it->second.window = hwnd;
    QMenuBar* bar = new QMenuBar(w->widget);
    // Keeps the bar inside the window instead of handing it to the desktop's own menu bar.
    bar->setNativeMenuBar(false);
    w->menuBar = bar;
    for (MenuItem& item : it->second.items) {
        // Separators on the bar are skipped, so their items keep a null action.
        if (item.flags & MF_SEPARATOR) continue;
        if (item.flags & MF_POPUP) {
            QMenu* popup = bar->addMenu(TextFromBytes(item.text.c_str()));
            item.action = popup->menuAction();
            // WM_INITMENU comes before the pop-up appears, which lets the program grey or check
            // items in time. It carries the bar's handle, not the pop-up's, and nested pop-ups
            // send none.
            QObject::connect(popup, &QMenu::aboutToShow, popup, [hwnd, handle]() {
                SendMessage(hwnd, WM_INITMENU, static_cast<WPARAM>(handle), 0);
            });
            FillPopup(popup, item.popup, hwnd);
        } else {
            // A command on the bar itself: choosing it opens the menu and
            // takes the command at once.
            item.action = bar->addAction(TextFromBytes(item.text.c_str()));
            int id = item.id;
            QObject::connect(item.action, &QAction::triggered, item.action, [bar, hwnd, handle, id]() {
                // The command's dialog may stay up long: the bar lets go of
                // the item first, or it stays drawn chosen meanwhile.
                bar->setActiveAction(nullptr);
                bar->update();
                SendMessage(hwnd, WM_INITMENU, static_cast<WPARAM>(handle), 0);
                // The WM_INITMENU handler may have destroyed the window.
                if (LookupWindow(hwnd)) SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0);
            });
        }
        ApplyState(item.action, item.flags);
    }
}

void DropMenusOf(Window* w)
{
    if (w->menu) DropMenu(w->menu);
    if (w->sysMenu) DropMenu(w->sysMenu);
    w->menu = 0;
    w->sysMenu = 0;
}

// Finds a command only once AttachMenu has given it an action. The pop-up answer stays null for a
// plain item on the bar, because a QMenuBar is not a QMenu.
bool FindMenuCommand(Window* w, int id, QAction** action, QWidget** popup)
{
    HMENU owner = 0;
    MenuItem* item = FindItem(w->menu, static_cast<UINT>(id), MF_BYCOMMAND, &owner);
    if (!item || !item->action) return false;
    *action = item->action;
    *popup = nullptr;
    for (QObject* object : item->action->associatedObjects())
        if (QMenu* menu = qobject_cast<QMenu*>(object)) *popup = menu;
    return true;
}

HMENU GetMenu(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    return w ? w->menu : 0;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind == WK_CONTROL) return 0;
    // Reverting discards the changed menu and brings the close box back. It answers 0; the next
    // call without revert builds a fresh menu.
    if (revert) {
        if (w->sysMenu) DropMenu(w->sysMenu);
        w->sysMenu = 0;
        w->closeGrayed = false;
        ShowCloseBox(w);
        return 0;
    }
    if (!w->sysMenu) {
        static const MENUTEMPLATEITEM kClose[] = {{MF_STRING, SC_CLOSE, "&Close", nullptr, 0}};
        w->sysMenu = Build(kClose, 1);
        // These two fields let EnableMenuItem get from the Close item back to the window whose
        // close box it governs.
        menus[w->sysMenu].system = true;
        menus[w->sysMenu].window = hwnd;
    }
    return w->sysMenu;
}

// Answers the item's former grey and disabled bits, 0 if it was enabled, or -1 if there is no such
// item. The enable argument also carries the lookup mode, so only its two state bits are stored.
int EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    HMENU owner = 0;
    MenuItem* entry = FindItem(menu, item, enable, &owner);
    if (!entry) return -1;
    int previous = static_cast<int>(entry->flags & (MF_GRAYED | MF_DISABLED));
    entry->flags =
        (entry->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    if (entry->action) entry->action->setEnabled(!(entry->flags & (MF_GRAYED | MF_DISABLED)));
    const Menu& holder = menus[owner];
    if (holder.system && entry->id == SC_CLOSE)
        if (Window* w = LookupWindow(holder.window)) {
            w->closeGrayed = (entry->flags & (MF_GRAYED | MF_DISABLED)) != 0;
            ShowCloseBox(w);
        }
    return previous;
}

void DrawMenuBar(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    if (w && w->menuBar) w->menuBar->update();
}
