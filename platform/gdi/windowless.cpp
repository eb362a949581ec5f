// The GUI application of a program that makes no windows: it draws offscreen
// between its start and its end.
#include <QGuiApplication>

#include "platform/gdi/gdi.h"

namespace {

int argc = 1;
char name[] = "kov";
char* argv[] = {name, nullptr};
QGuiApplication* application = nullptr;

}  // namespace

BOOL StartWindowlessGdi()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return TRUE;
    if (QCoreApplication::instance()) return FALSE;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QGuiApplication(argc, argv);
    return TRUE;
}

void EndWindowlessGdi()
{
    delete application;
    application = nullptr;
}
