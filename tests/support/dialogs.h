// Helpers for tests that drive a dialog through the test driver.
#pragma once

#include "platform/testing.h"

// Saves the dialog as NAME.png in $QUORVANE_SHOTS when that is set, for a
// person to compare with its template.
void SaveShot(const TestDialog& d, const char* name);

// Replaces the field's text as a user would, also with nothing: the text is
// selected and typed over, or deleted.
void TypeOver(TestDialog& d, int id, const char* text);
