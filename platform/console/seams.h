// The seam of the console backend as the test library (platform/testing)
// sets it. Private to platform/.
#pragma once

// Called with each box's text as it is shown (null: none). A reset of the
// box log drops it.
typedef void (*ConsoleBoxHook)(const char* text);
void ConsoleSetBoxHook(ConsoleBoxHook hook);
