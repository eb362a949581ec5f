// The console backend of the USER calls that logic without windows makes.
// Message boxes go to standard error and are kept in a log that tests read.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

struct ConsoleMessageBox {
    HWND owner;
    std::string text;
    std::string caption;  // "Error" for a null caption
    UINT style;
};

// Every box shown since the last reset, oldest first.
const std::vector<ConsoleMessageBox>& ConsoleMessageBoxes();
void ConsoleResetMessageBoxes();
// When quiet, boxes are logged but not printed (tests).
void ConsoleSetQuiet(bool quiet);
