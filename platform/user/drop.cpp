// Files dropped on a main window (SHELL): the local files of a Qt drop
// become an HDROP that the window receives with WM_DROPFILES.
#include <QMimeData>
#include <QUrl>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

std::map<HDROP, std::vector<std::string>> drops;
HDROP nextDrop = 1;

std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    // The path's own bytes, from its percent-encoded form: a name that is not
    // UTF-8 (caf%E9.txt) still names its file.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.push_back(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
    return files;
}

}  // namespace

bool AcceptsDrop(Window* w, const QMimeData* data)
{
    return w->acceptFiles && !w->disabled && !LocalFiles(data).empty();
}

void DropFiles(Window* w, const QMimeData* data)
{
    std::vector<std::string> files = LocalFiles(data);
    if (files.empty()) return;
    // The handle travels in the 16-bit wParam.
    while (nextDrop == 0 || nextDrop > 0xFFFF || drops.count(nextDrop))
        nextDrop = nextDrop >= 0xFFFF ? 1 : nextDrop + 1;
    HDROP drop = nextDrop++;
    drops[drop] = files;
    PostMessage(w->hwnd, WM_DROPFILES, static_cast<WPARAM>(drop), 0);
}

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind != WK_MAIN) return;
    w->acceptFiles = accept != FALSE;
    if (w->client) w->client->setAcceptDrops(w->acceptFiles);
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT room)
{
    auto it = drops.find(drop);
    if (it == drops.end()) return 0;
    const std::vector<std::string>& files = it->second;
    if (index == 0xFFFF) return static_cast<UINT>(files.size());
    if (index >= files.size()) return 0;
    const std::string& path = files[index];
    if (!buffer) return static_cast<UINT>(path.size() > 0xFFFF ? 0xFFFF : path.size());
    return static_cast<UINT>(CopyTextOut(QByteArray::fromStdString(path), buffer, room));
}

void DragFinish(HDROP drop)
{
    drops.erase(drop);
}

void DropAllDrops()
{
    drops.clear();
}
