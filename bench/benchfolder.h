// A folder of 65,535 one-byte documents for the benchmarks: the header, 512
// consecutive index blocks, then the documents' bytes.
#pragma once

#include <string>
#include <vector>

#define FULL_FOLDER_DOCS 65535

// Writes it to `path` and answers the positions of its blocks.
std::vector<long> WriteFullFolder(const std::string& path);
// The same layout holding the first `docs` of those documents.
std::vector<long> WriteFolderOf(const std::string& path, int docs);

// The time LoadIndex takes over that folder, opened "rb+" as the program
// opens it; the folder is closed again.
double TimeLoadIndex(const std::string& path);
