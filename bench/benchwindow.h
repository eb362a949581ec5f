// The program's state for a benchmark of its dialogs.
#pragma once

// The test driver answering the dialogs, a WIN.INI of the benchmark's own read
// as at start-up, and a plain main window to own the dialogs. The caller has
// made the QApplication.
void StartBenchProgram(const char* winIni);

// Creates the folder DIR/F.KOV, opens it, and files DIR/NAME into it; false
// when either fails.
bool FileIntoNewFolder(const char* dir, const char* name);
