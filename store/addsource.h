// The source of the document being added, settled by AddDocument before it
// writes anything and read by its data step. Internal to store/.
#pragma once

#include "store/store.h"

struct AddSource {
    char path[HOST_PATH_ROOM];          // the file as opened
    DosStream* stream;                  // open for the copy, 0 otherwise
    DWORD size;                         // its length when it was opened
    WORD flags;                         // the new document's flags
    char volumeRef[VOLUME_REF_ROOM];    // for an External Volume document
};
extern AddSource addSource;

// Opens the source (and for an External Volume document finds its volume
// label and builds the VolumeRef). 1 when ready; 0 when refused, reported.
int OpenAddSource(WORD flags);
void CloseAddSource();
