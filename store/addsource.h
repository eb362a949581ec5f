// The source of the document being added, settled by AddDocument before it
// writes anything and read by its data step. Internal to store/.
#pragma once

#include "store/store.h"

struct AddSource {
    char path[HOST_PATH_ROOM];        // the file as opened
    DosStream* stream;                // open for the copy, 0 otherwise
    DWORD size;                       // its length when it was opened
    WORD flags;                       // the new document's flags
    char volumeRef[VOLUME_REF_ROOM];  // for an External Volume document
    bool given;                       // the stream is the caller's, never closed here
};
extern AddSource addSource;

// Opens the source (and for an External Volume document finds its volume
// label and builds the VolumeRef). 1 when ready; 0 when refused, reported.
int OpenAddSource(WORD flags);
void CloseAddSource();

// What the data step of an add put into the folder: where its bytes (or its
// VolumeRef) begin and the document's size, for its IndexEntry and its node.
struct StoredData {
    DWORD dataPos;
    DWORD size;
};
// The data step over the opened source: the document's bytes and trailer, or
// its VolumeRef, appended at the end of the folder. 1 with *stored, or 0 on
// failure (already reported).
int StoreDocumentBytes(StoredData* stored);
int StoreVolumeRef(StoredData* stored);
