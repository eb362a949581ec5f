// Folders of text documents for the word index's benchmarks: some 200
// words each, drawn from a vocabulary with a skew, as a language draws them.
#pragma once

#include <string>

// Writes `count` such files into `src` (made) and files them with `kov`
// into the new folder `folder`. Answers the bytes of their text, -1 when
// they could not be written or filed.
long long FileWordDocuments(const std::string& kov, const std::string& src, const std::string& folder, int count);
