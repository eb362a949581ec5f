// The process entry: makes the Qt application, takes the command line and
// the show state, finds a previous instance and calls the program's WinMain.
#include <QApplication>

#include <string>
#include <vector>

#include "platform/user/instance.h"
#include "platform/user/user.h"

namespace {

// The whole command line after the program's name is the folder's path.
std::string CommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    HINSTANCE previous = TakeInstanceLock();
    std::string line = CommandLine(argc, argv);
    std::vector<char> cmdLine(line.begin(), line.end());
    cmdLine.push_back('\0');
    return WinMain(1, previous, cmdLine.data(), SW_SHOWNORMAL);
}
