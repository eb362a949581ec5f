// One helper per kind of message box, each with its text as the program
// shows it.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/user/user.h"
#include "state/state.h"

// Formats failure texts and shows them through one question box. The two crash boxes read
// program.messageText, which their caller must fill first; the disk-error and create-failure
// helpers overwrite it themselves.
void ShowQuestionBox(HWND owner, const char* text)
{
    MessageBox(owner, text, nullptr, MB_ICONQUESTION);
}

void FailureBox(int n)
{
    // A separate buffer, since snprintf must not write over the messageText it reads; the 32 extra
    // bytes hold the fixed words and any int.
    char text[MESSAGE_TEXT_ROOM + 32];
    std::snprintf(text, sizeof text, "Crash %s -  %d.", program.messageText, n);
    ShowQuestionBox(GetFocus(), text);
}

void FailureBoxWithReason(int n, int error)
{
    char text[MESSAGE_TEXT_ROOM + 160];
    std::snprintf(text, sizeof text, "Crash %s -  %d.\n%s", program.messageText, n, std::strerror(error));
    ShowQuestionBox(GetFocus(), text);
}

void ShowDiskError(int spot)
{
    std::snprintf(program.messageText, sizeof program.messageText, "?Disk Error");
    // Spot 1 shows "Crash ?Disk Error -  1."
    FailureBox(spot);
}

void ShowCreateFailure(HWND owner, DosCreateResult result, const char* name)
{
    // Saved first, because the formatting calls below may change errno.
    const int reason = errno;
    char* text = program.messageText;
    const size_t room = sizeof program.messageText;
    if (result == DOS_CREATE_EXISTS) {
        std::snprintf(text, room, "?Open Failed, File already exits - %s", name);
    } else if (result == DOS_CREATE_TOO_MANY) {
        std::snprintf(text, room, "?Open Failed, Too Many open files");
    } else {
        std::snprintf(text, room, "?Open Failed for file - %s", name);
    }
    // Under the program's text, the system's reason.
    size_t used = std::strlen(text);
    // If the text already fills the buffer, used is room - 1 and only the terminator fits, so the
    // reason is dropped.
    std::snprintf(text + used, room - used, "\n%s", std::strerror(reason));
    ShowQuestionBox(owner, text);
}
