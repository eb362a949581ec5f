// File change notifications over QFileSystemWatcher. The file and the
// directory that holds it are both watched: a write shows on the file, and
// a file renamed over it (or the name removed and made anew) shows on the
// directory, after which the file watch moves to the file the name now
// stands for.
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <sys/stat.h>

#include <map>
#include <memory>

#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Which file the name stands for: none, or a device and inode.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity IdentityOf(const QString& path)
{
    FileIdentity identity;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return identity;
    identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode;
}

struct FileWatch {
    HANDLE handle = 0;
    HWND window = 0;
    UINT message = 0;
    QString path;
    FileIdentity identity;
    QFileSystemWatcher watcher;
    // A burst of writes posts one message once the event loop is free.
    QTimer notice;
};

std::map<HANDLE, std::unique_ptr<FileWatch>> watches;
HANDLE nextWatch = 1;

// The file watch follows the name to the file it stands for now.
void FollowName(FileWatch* w)
{
    w->identity = IdentityOf(w->path);
    w->watcher.removePath(w->path);
    if (w->identity.exists) w->watcher.addPath(w->path);
}

void Notice(FileWatch* w)
{
    if (!w->notice.isActive()) w->notice.start();
}

void FileChanged(FileWatch* w)
{
    if (!SameFile(IdentityOf(w->path), w->identity) || !w->watcher.files().contains(w->path)) FollowName(w);
    Notice(w);
}

// Any file of the directory may have changed; only the watched name counts.
void DirectoryChanged(FileWatch* w)
{
    if (SameFile(IdentityOf(w->path), w->identity)) return;
    FollowName(w);
    Notice(w);
}

void ConnectWatch(FileWatch* w)
{
    w->notice.setSingleShot(true);
    w->notice.setInterval(0);
    QObject::connect(&w->notice, &QTimer::timeout, [w] { PostMessage(w->window, w->message, 0, w->handle); });
    QObject::connect(&w->watcher, &QFileSystemWatcher::fileChanged, [w] { FileChanged(w); });
    QObject::connect(&w->watcher, &QFileSystemWatcher::directoryChanged, [w] { DirectoryChanged(w); });
}

}  // namespace

HANDLE ChangeNotifyRegister(HWND window, UINT message, LPCSTR path)
{
    if (!IsWindow(window) || !path || !path[0]) return 0;
    auto w = std::make_unique<FileWatch>();
    w->window = window;
    w->message = message;
    w->path = QFileInfo(QFile::decodeName(path)).absoluteFilePath();
    if (!w->watcher.addPath(QFileInfo(w->path).absolutePath())) return 0;
    FollowName(w.get());
    w->handle = nextWatch++;
    ConnectWatch(w.get());
    HANDLE handle = w->handle;
    watches[handle] = std::move(w);
    return handle;
}

BOOL ChangeNotifyDeregister(HANDLE watch)
{
    return watches.erase(watch) ? TRUE : FALSE;
}

void EndNotificationsOf(HWND window)
{
    for (auto w = watches.begin(); w != watches.end();) {
        if (w->second->window == window)
            w = watches.erase(w);
        else
            ++w;
    }
}
