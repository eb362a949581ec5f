// What tests set in the console backend of USER (platform_testing_console).
#pragma once

// Called with each box's text as it is shown, for a test that looks at the
// world as the user would find it while the box is up (nullptr: none). A
// reset of the box log drops it.
void ConsoleWatchMessageBoxes(void (*watch)(const char* text));
