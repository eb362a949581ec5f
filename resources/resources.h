// The program's resources: the menu, the strings, the icon, the help cursor
// and the dialog templates, registered with the platform once at start-up.
#pragma once

// Registers every resource below; the start-up calls it before the window
// class is registered.
void RegisterResources();

void RegisterMenuResources();    // KOVMENU
void RegisterStringResources();  // 100, 300
void RegisterImageResources();   // KOVICO, HelpCursor
void RegisterShellDialogs();     // SETTINGS, ABOUTBOX
void RegisterStoreDialogs();     // NEWBOX, OPENBOX, DELBOX
void RegisterCaptureDialogs();   // ADD
void RegisterExtractDialogs();   // EXTRACT, MV
void RegisterSearchDialogs();    // SRCHBOX, VIEWBOX
void RegisterPrintDialogs();     // PRINT
