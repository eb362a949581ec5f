// Pages of text as a scanner gives them, made with ImageMagick for the tests
// that have the program read them by OCR.
#pragma once

#include <string>

// `text` (lines split by '\n') rendered at 300 dpi in 12-point DejaVu Sans
// into `path`: a grey PNG, or for a name ending ".tif" a 1-bit TIFF G4 as a
// fax program writes it. Answers "" when the page was made, else why it
// could not be (no ImageMagick, no OCR data for English), for a test to
// skip with.
std::string MakeScan(const std::string& path, const std::string& text);
