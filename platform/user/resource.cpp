// Resources: strings, cursors and icons registered by the program's
// resources, the system's cursors and icons, and the cursor on show.
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>

#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/user/resource.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Turns registered resource data and system ids into handles for the rest of the layer.
// Registration only stores pointers; the pictures are drawn at the first load, and the result is
// kept in a table under a new handle. Later loads of the same name or id find that entry and
// answer the same handle. Setting a cursor goes on to Qt's application-wide override cursor, and
// the file-level state remembers both the current handle and whether an override stands.
std::map<UINT, const char*> strings;
std::vector<const RESOURCEIMAGE*> cursorResources;
std::vector<const RESOURCEIMAGE*> iconResources;

struct CursorRec {
    std::string name;  // a resource's name, or empty for a system cursor
    // 0 for a cursor made from a named resource, so a search by system id passes it over.
    int systemId = 0;
    QCursor cursor;
};

struct IconRec {
    std::string name;
    int systemId = 0;
    QPixmap pixmap;
};

std::map<HCURSOR, CursorRec> cursors;
// Counts from 1, since 0 is the answer for a failed load.
HCURSOR nextCursor = 1;
std::map<HICON, IconRec> icons;
HICON nextIcon = 1;
HCURSOR current = 0;
// True while this code has one cursor on Qt's override stack; it decides between set, change and
// restore.
bool overriding = false;

const int kArrowId = 32512;

// Any character outside the table, a space included, gives a fully transparent pixel.
QRgb PaletteColour(char c)
{
    switch (c) {
    case '#': return qRgb(0, 0, 0);
    case '.': return qRgb(255, 255, 255);
    case 'd': return qRgb(128, 128, 128);
    case 'l': return qRgb(192, 192, 192);
    case 'r': return qRgb(255, 0, 0);
    case 'g': return qRgb(0, 255, 0);
    case 'b': return qRgb(0, 0, 255);
    case 'c': return qRgb(0, 255, 255);
    case 'm': return qRgb(255, 0, 255);
    case 'y': return qRgb(255, 255, 0);
    case 'R': return qRgb(128, 0, 0);
    case 'G': return qRgb(0, 128, 0);
    case 'B': return qRgb(0, 0, 128);
    case 'C': return qRgb(0, 128, 128);
    case 'M': return qRgb(128, 0, 128);
    case 'Y': return qRgb(128, 128, 0);
    default: return qRgba(0, 0, 0, 0);
    }
}

// The widest row sets the width: rows "#" and "#.#" give a 3 by 2 image whose first row keeps two
// transparent pixels. An empty resource still gives a 1 by 1 image.
QImage ImageOf(const RESOURCEIMAGE* resource)
{
    int width = 1;
    for (int row = 0; row < resource->count; row++)
        width = std::max(width, static_cast<int>(std::strlen(resource->rows[row])));
    QImage image(width, std::max(1, resource->count), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and the loop below writes none beyond the end of a
    // short row.
    image.fill(Qt::transparent);
    for (int row = 0; row < resource->count; row++)
        for (int x = 0; resource->rows[row][x]; x++)
            image.setPixel(x, row, PaletteColour(resource->rows[row][x]));
    return image;
}

const RESOURCEIMAGE* FindImage(const std::vector<const RESOURCEIMAGE*>& list, LPCSTR name)
{
    for (const RESOURCEIMAGE* resource : list)
        if (strcasecmp(resource->name, name) == 0) return resource;
    return nullptr;
}

// Keeps names unique without regard to case, so a later registration takes the place of an earlier
// one. The list holds the pointer itself, so the resource must outlive it. A handle already loaded
// under that name keeps its old picture.
void Replace(std::vector<const RESOURCEIMAGE*>* list, const RESOURCEIMAGE* resource)
{
    if (!resource || !resource->name) return;
    for (auto& existing : *list)
        if (strcasecmp(existing->name, resource->name) == 0) {
            existing = resource;
            return;
        }
    list->push_back(resource);
}

// Makes the record on first use; an id outside the five cases answers 0 and adds nothing.
HCURSOR SystemCursor(int id)
{
    Qt::CursorShape shape;
    switch (id) {
    case 32512: shape = Qt::ArrowCursor; break;
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    case 32516: shape = Qt::UpArrowCursor; break;
    default: return 0;
    }
    for (auto& entry : cursors)
        if (entry.second.systemId == id) return entry.first;
    HCURSOR handle = nextCursor++;
    cursors[handle] = CursorRec{std::string(), id, QCursor(shape)};
    return handle;
}

// Keeps at most one override on Qt's stack: the first cursor other than the arrow pushes it, later
// ones change it, and the arrow pops it.
void ShowCursor(HCURSOR cursor)
{
    if (!qApp) return;
    auto it = cursors.find(cursor);
    // The arrow gives every widget its own cursor back (the I-beam of an
    // edit field); any other cursor stands over the whole program.
    if (it != cursors.end() && it->second.systemId == kArrowId) {
        if (overriding) QGuiApplication::restoreOverrideCursor();
        overriding = false;
        return;
    }
    // A handle not in the table, 0 among them, hides the pointer.
    QCursor shown = it != cursors.end() ? it->second.cursor : QCursor(Qt::BlankCursor);
    if (overriding)
        QGuiApplication::changeOverrideCursor(shown);
    else
        QGuiApplication::setOverrideCursor(shown);
    overriding = true;
}

}  // namespace

void RegisterString(UINT id, const char* text)
{
    strings[id] = text;
}

void RegisterCursorResource(const RESOURCEIMAGE* cursor)
{
    Replace(&cursorResources, cursor);
}

void RegisterIconResource(const RESOURCEIMAGE* icon)
{
    Replace(&iconResources, icon);
}

// Cuts the text to fit: with room 5, "Hello!" has count 6, is cut to 4, and the buffer gets "Hell"
// and its terminator. A missing or null text leaves an empty string.
int LoadString(HINSTANCE, UINT id, LPSTR buffer, int room)
{
    if (!buffer || room <= 0) return 0;
    auto it = strings.find(id);
    if (it == strings.end() || !it->second) {
        buffer[0] = 0;
        return 0;
    }
    int count = static_cast<int>(std::strlen(it->second));
    if (count > room - 1) count = room - 1;
    std::memcpy(buffer, it->second, count);
    buffer[count] = 0;
    return count;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name)
{
    if (!name) return 0;
    // Must come before any text comparison: such a name is a number in pointer form and cannot be
    // read as a string.
    if (IS_INTRESOURCE(name)) return SystemCursor(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
    const RESOURCEIMAGE* resource = FindImage(cursorResources, name);
    if (!resource) return 0;
    for (auto& entry : cursors)
        if (strcasecmp(entry.second.name.c_str(), resource->name) == 0) return entry.first;
    HCURSOR handle = nextCursor++;
    cursors[handle] = CursorRec{
        resource->name, 0, QCursor(QPixmap::fromImage(ImageOf(resource)), resource->hotX, resource->hotY)};
    return handle;
}

HCURSOR ArrowCursor()
{
    return SystemCursor(kArrowId);
}

// Records the handle even when no application object exists yet and nothing can be shown. Before
// the first call the previous cursor counts as the arrow.
HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = current ? current : ArrowCursor();
    current = cursor;
    ShowCursor(cursor);
    return previous;
}

HCURSOR CurrentCursor()
{
    return current ? current : ArrowCursor();
}

// Going through SetCursor updates the current handle and also lifts any override.
void ResetCursor()
{
    SetCursor(ArrowCursor());
}

HICON LoadIcon(HINSTANCE, LPCSTR name)
{
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) {
        int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
        QStyle::StandardPixmap standard;
        switch (id) {
        case 32512: standard = QStyle::SP_DesktopIcon; break;
        case 32513: standard = QStyle::SP_MessageBoxCritical; break;
        case 32514: standard = QStyle::SP_MessageBoxQuestion; break;
        case 32515: standard = QStyle::SP_MessageBoxWarning; break;
        case 32516: standard = QStyle::SP_MessageBoxInformation; break;
        default: return 0;
        }
        // Icons are cached like cursors, so the style is asked for each standard picture only
        // once.
        for (auto& entry : icons)
            if (entry.second.systemId == id) return entry.first;
        HICON handle = nextIcon++;
        icons[handle] =
            IconRec{std::string(), id, QApplication::style()->standardIcon(standard).pixmap(32, 32)};
        return handle;
    }
    const RESOURCEIMAGE* resource = FindImage(iconResources, name);
    if (!resource) return 0;
    for (auto& entry : icons)
        if (strcasecmp(entry.second.name.c_str(), resource->name) == 0) return entry.first;
    HICON handle = nextIcon++;
    icons[handle] = IconRec{resource->name, 0, QPixmap::fromImage(ImageOf(resource))};
    return handle;
}

// An unknown handle gives a null pixmap.
QPixmap IconPixmap(HICON icon)
{
    auto it = icons.find(icon);
    return it == icons.end() ? QPixmap() : it->second.pixmap;
}
