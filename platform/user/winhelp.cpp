// WinHelp: the program's help files (HTML, named *.HLP) in a help viewer
// window of our own.
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/kernel/kernel.h"
#include "platform/user/helptext.h"
#include "platform/user/seams.h"
#include "platform/user/user.h"

namespace {

QPointer<QWidget> viewer;
QTextBrowser* browser = nullptr;

// The directory of the running program.
QString ProgramDirectory()
{
    char module[HOST_PATH_ROOM];
    GetModuleFileName(0, module, sizeof module);
    return QFileInfo(QString::fromLocal8Bit(module)).absolutePath();
}

// A help file is looked for where its name says, then by its bare name in
// the current directory (a bare name only), beside the executable (the build
// tree) and in the installed data directory relative to the executable.
// Empty when not found.
QString FindHelpFile(const char* file)
{
    QString name = QString::fromLocal8Bit(file);
    QFileInfo given(name);
    if (given.isFile()) return given.absoluteFilePath();
    QString program = ProgramDirectory();
    QStringList places = {program};
#ifdef QUORVANE_HELP_FROM_BIN
    places.append(program + QStringLiteral("/" QUORVANE_HELP_FROM_BIN));
#endif
    for (const QString& place : places) {
        QFileInfo candidate(place + "/" + given.fileName());
        if (candidate.isFile()) return candidate.absoluteFilePath();
    }
    return QString();
}

// Links inside a help file lead to its topics or to other help files; both
// are HTML whatever their extension says.
void FollowLink(const QUrl& link)
{
    QUrl target = browser->source().resolved(link);
    if (!target.isLocalFile()) return;
    browser->setSource(target, QTextDocument::HtmlResource);
    HelpTextMoved(browser, target.fragment());
}

void MakeViewer()
{
    viewer = new QWidget(nullptr, Qt::Window);
    viewer->setObjectName(QStringLiteral("WinHelp"));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->resize(560, 440);
    auto* layout = new QVBoxLayout(viewer);
    layout->setContentsMargins(0, 0, 0, 0);
    browser = new QTextBrowser(viewer);
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, FollowLink);
    QObject::connect(browser, &QTextBrowser::sourceChanged, viewer, [] {
        viewer->setWindowTitle(browser->documentTitle().isEmpty() ? QStringLiteral("Help")
                                                                  : browser->documentTitle());
    });
    layout->addWidget(browser);
    ExposeHelpText(browser);
    // Escape closes help, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), viewer);
    QObject::connect(escape, &QShortcut::activated, viewer, [] { viewer->close(); });
}

// Help asked for inside a dialog comes up over it and takes the mouse and
// keys until it is closed (on the original platform help was a program of
// its own); asked for from a main window it stays beside it.
void FitModality()
{
    QWidget* modal = QApplication::activeModalWidget();
    Qt::WindowModality wanted = modal && modal != viewer ? Qt::ApplicationModal : Qt::NonModal;
    if (viewer->windowModality() == wanted) return;
    viewer->hide();
    viewer->setWindowModality(wanted);
}

BOOL ShowHelp(const char* file, const QString& topic)
{
    if (!viewer) MakeViewer();
    QString path = FindHelpFile(file);
    if (path.isEmpty()) {
        browser->setSource(QUrl());
        browser->setPlainText(
            QStringLiteral("Cannot find the help file %1.").arg(QString::fromLocal8Bit(file)));
        viewer->setWindowTitle(QStringLiteral("Help"));
    } else {
        QUrl url = QUrl::fromLocalFile(path);
        if (!topic.isEmpty()) url.setFragment(topic);
        browser->setSource(url, QTextDocument::HtmlResource);
    }
    HelpTextMoved(browser, topic);
    FitModality();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return path.isEmpty() ? FALSE : TRUE;
}

}  // namespace

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, DWORD data)
{
    (void)window;
    if (userSeams.winHelp) return userSeams.winHelp(helpFile, command, data);
    switch (command) {
    case HELP_QUIT:
        if (viewer) viewer->close();
        return TRUE;
    case HELP_INDEX: return helpFile ? ShowHelp(helpFile, QString()) : FALSE;
    case HELP_CONTEXT: return helpFile ? ShowHelp(helpFile, QString::number(data)) : FALSE;
    default: return FALSE;
    }
}
