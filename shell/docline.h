// The DocumentLine: one document as one fixed-width line, and its header.
#pragma once

#include "platform/win.h"
#include "store/store.h"

// Room enough for any line: seven columns, dates of any 16-bit value.
#define DOC_LINE_ROOM 192

// The header of the columns in `flags` into `out`; answers the line width
// (the sum of the present columns' header widths, 124 with all seven).
int BuildHeaderLine(WORD flags, char* out);
// The line width alone.
int lineWidth(WORD flags);
// The DocumentLine of `node` for the columns in `flags`; answers its length.
int BuildDocumentLine(const DocNode* node, WORD flags, char* out);
