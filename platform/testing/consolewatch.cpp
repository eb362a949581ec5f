// The console backend's box hook, set for a test that watches the boxes.
#include "platform/testing/consolewatch.h"

#include "platform/console/seams.h"

void ConsoleWatchMessageBoxes(void (*watch)(const char* text))
{
    ConsoleSetBoxHook(watch);
}
