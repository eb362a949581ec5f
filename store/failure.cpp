// The shared message text and the box for failures inside an operation.
#include <cstdio>

#include "platform/user/user.h"
#include "store/store.h"

char messageText[MESSAGE_TEXT_ROOM];

void FailureBox(int n)
{
    char text[MESSAGE_TEXT_ROOM + 32];
    std::snprintf(text, sizeof text, "Crash %s -  %d.", messageText, n);
    MessageBox(GetFocus(), text, nullptr, MB_ICONQUESTION);
}
