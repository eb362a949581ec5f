// The name handling that the two file choosers share: splitting a typed text
// into directory and name, adopting a pattern's extension and appending the
// default extension. Internal to store/.
#pragma once

// Splits `text` after its last ":" or "/": the directory part is everything
// up to and including it, the name part everything after it; with neither,
// the directory part is empty and the name part is the whole text. Each part
// is cut to its room less one.
void SplitPath(const char* text, char* directory, int directoryRoom, char* name, int nameRoom);

// Makes the pattern's extension (from its first "." to its end) the default
// extension optionState.addDefaultExtension, when it has one without "*" or "?" that
// fits its room; anything else changes nothing.
void AdoptSpecExtension(const char* pattern);

// Appends `extension` to `name` (held in `room` bytes) when the name holds no
// "." anywhere, also not in a directory part. Answers 1, or 0, changing
// nothing, when the name and the extension would not fit the room together.
int AppendDefaultExtension(char* name, int room, const char* extension);
