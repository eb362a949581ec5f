// Folder files written byte by byte by the tests, so that what the program
// shows is checked against a file it did not write itself.
#pragma once

#include <string>
#include <vector>

#include "platform/win.h"

// One document as the folder file holds it.
struct FolderDocument {
    std::string to, from, subject;
    std::string fileName;  // the stored 12 characters, blank-padded, no dot
    std::string bytes;     // the stored bytes; for an External Volume document its VolumeRef text
    WORD flags;
};

// The documents 1 to count: "To k", "From k", "Subject k", "DOCk    TXT",
// holding "Document k\n".
std::vector<FolderDocument> NumberedDocuments(int count);

// The bytes of a folder of these documents, in blocks of 128 slots, created
// 3/5/93 and each dated 3/5/93.
std::string FolderFileBytes(const std::vector<FolderDocument>& docs);
