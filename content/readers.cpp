// Loading the readers' library on its first use.
#include "content/readers.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

std::once_flag loadOnce;
std::atomic<const ContentReaders*> loaded{nullptr};
std::string loadProblem;

#ifdef QUORVANE_READERS_LINKED
extern "C" const ContentReaders* QuorvaneContentReaders();

void Load()
{
    loaded = QuorvaneContentReaders();
}
#else
// The places of the library, in the order tried: where the installed
// programs find it from their own directory, beside a program in the build
// tree, and last wherever the host's loader looks (the tests' run path).
std::vector<std::string> LibraryPlaces()
{
    std::string dir = ProgramDirectory();
    std::vector<std::string> places;
    if (!dir.empty()) {
#ifdef QUORVANE_READERS_FROM_BIN
        places.push_back(dir + QUORVANE_READERS_FROM_BIN "/" CONTENT_READERS_LIBRARY);
#endif
        places.push_back(dir + CONTENT_READERS_LIBRARY);
    }
    places.push_back(CONTENT_READERS_LIBRARY);
    return places;
}

void Load()
{
    HINSTANCE library = 0;
    std::string firstProblem;
    for (const std::string& place : LibraryPlaces()) {
        // A place without the file is passed over quietly; a file that is
        // there but cannot be loaded is the reason told.
        if (place.find('/') != std::string::npos && access(place.c_str(), F_OK) != 0) continue;
        library = LoadLibrary(place.c_str());
        if (library) break;
        if (firstProblem.empty() && LoadLibraryProblem()) firstProblem = LoadLibraryProblem();
    }
    if (!library) {
        loadProblem = "the document readers are not installed (" +
                      (firstProblem.empty() ? std::string(CONTENT_READERS_LIBRARY) : firstProblem) + ")";
        return;
    }
    ContentReadersEntry entry = (ContentReadersEntry)GetProcAddress(library, CONTENT_READERS_ENTRY);
    const ContentReaders* readers = entry ? entry() : nullptr;
    if (!readers || readers->version != CONTENT_READERS_VERSION || readers->size != sizeof(ContentReaders)) {
        loadProblem = "the document readers installed belong to another version of the program";
        return;
    }
    loaded = readers;
}
#endif

}  // namespace

const ContentReaders* LoadContentReaders(std::string* reason)
{
    std::call_once(loadOnce, Load);
    const ContentReaders* readers = loaded.load();
    if (!readers && reason) *reason = loadProblem;
    return readers;
}

const ContentReaders* LoadedContentReaders()
{
    return loaded.load();
}
