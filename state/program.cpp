// The program's own values, the index view's place and the help state, each
// with the reset that puts it back as it is before start-up.
#include <cstdio>
#include <cstdlib>

#include "state/state.h"

const WORD versionMajor = 2;
const WORD versionMinor = 17;
const WORD versionRelease = 1;

ProgramState programState;
IndexView indexView = {0, 0, 0, -1, 0, 0, 0, 0};
HelpState helpState;

void ResetProgramState()
{
    programState = ProgramState{};
}

void ResetIndexView()
{
    indexView = IndexView{0, 0, 0, -1, 0, 0, 0, 0};
}

void ResetHelpState()
{
    helpState = HelpState{};
}

void ResetState()
{
    ResetOptions();
    ResetChooserState();
    ResetProgramState();
    ResetIndexView();
    ResetHelpState();
    ResetHeldMessages();
    ClearStoreError();
}

void EndProgramOnFailure(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::exit(1);
}
