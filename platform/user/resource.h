// String, cursor and icon resources, registered by the resources at
// start-up and loaded by LoadString, LoadCursor and LoadIcon.
#pragma once

#include "platform/win.h"

// The text is used in place, not copied.
void RegisterString(UINT id, const char* text);

// A small picture drawn row by row, one character per pixel:
//   ' ' transparent, '#' black, '.' white, 'd' dark grey, 'l' light grey,
//   'r' 'g' 'b' 'c' 'm' 'y' bright red, green, blue, cyan, magenta, yellow,
//   'R' 'G' 'B' 'C' 'M' 'Y' their dark shades.
// Rows shorter than the widest are transparent to the right. A cursor's hot
// spot is at (hotX, hotY).
struct RESOURCEIMAGE {
    const char* name;
    int hotX, hotY;
    const char* const* rows;
    int count;
};

void RegisterCursorResource(const RESOURCEIMAGE* cursor);
void RegisterIconResource(const RESOURCEIMAGE* icon);
