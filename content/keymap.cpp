// The cache keys of a folder's documents, one file for each folder file
// beside the cache's entries: "keys-" and the hash of the file's identity.
// It holds that identity again, a count of records (each a document's ID,
// offset, size and head hash, and its 16-byte key) and an XXH3-64 checksum
// of all before it; a file that is not whole, or is of another identity,
// is taken as no map. It is written whole under a temporary name and
// renamed, as the entries are, and read only from a file of our own.
#include <unistd.h>
#include <xxhash.h>

#include <cstring>

#include "content/contentint.h"

namespace {

const char kMapMagic[8] = {'Q', 'V', 'K', 'E', 'Y', 'S', '1', '\n'};
const size_t kRecord = 4 * 8 + 16;
// The records of a folder of 65,535 documents, with room to spare.
const int64_t kMapLimit = 16 << 20;
std::atomic<unsigned long> mapCounter{0};

std::string MapName(const std::string& identity)
{
    return FolderCacheName("keys-", identity);
}

std::array<unsigned long long, 4> PlaceKey(const TextPlace& place)
{
    return {place.id, place.offset, place.size, place.head};
}

// Takes the records of a whole map of `identity` into `map`; false when
// the bytes are no such map.
bool ParseMap(const std::string& bytes, const std::string& identity, TextKeyMap* map)
{
    size_t at = 8 + 8 + identity.size() + 8;
    if (bytes.size() < at + 8 || memcmp(bytes.data(), kMapMagic, 8) != 0) return false;
    const unsigned char* p = (const unsigned char*)bytes.data();
    if (GetU64(p + 8) != identity.size() || bytes.compare(16, identity.size(), identity) != 0) return false;
    unsigned long long count = GetU64(p + 16 + identity.size());
    if (count > (bytes.size() - at - 8) / kRecord || at + count * kRecord + 8 != bytes.size()) return false;
    if (XXH3_64bits(bytes.data(), bytes.size() - 8) != GetU64(p + bytes.size() - 8)) return false;
    for (unsigned long long i = 0; i < count; i++, at += kRecord) {
        std::array<unsigned long long, 4> place = {GetU64(p + at), GetU64(p + at + 8), GetU64(p + at + 16),
                                                   GetU64(p + at + 24)};
        map->keys[place].assign(bytes, at + 32, 16);
    }
    return true;
}

}  // namespace

unsigned long long TextPlaceHead(const unsigned char* bytes, size_t size)
{
    return XXH3_64bits(bytes, size);
}

TextKeyMap LoadTextKeyMap(const std::string& identity, const TextOptions& options)
{
    TextKeyMap map;
    if (identity.empty() || options.cacheMiB <= 0) return map;
    map.identity = identity;
    map.dir = OpenCacheDirectory(options, false);
    if (map.dir < 0) return map;
    int64_t size = 0;
    int fd = DosOpenOwnFile(map.dir, MapName(identity).c_str(), kMapLimit, &size);
    if (fd < 0) return map;
    std::string bytes((size_t)size, '\0');
    if (DosReadOwnFile(fd, &bytes[0], bytes.size()) == 0 && !ParseMap(bytes, identity, &map)) {
        map.keys.clear();
        // Made again whole at the next save.
        map.changed = true;
    }
    DosCloseOwn(fd);
    return map;
}

const std::string* TextKeyAt(const TextKeyMap& map, const TextPlace& place)
{
    auto found = map.keys.find(PlaceKey(place));
    return found == map.keys.end() ? nullptr : &found->second;
}

void NoteTextKey(TextKeyMap* map, const TextPlace& place, const std::string& key)
{
    if (map->identity.empty() || key.size() != 16) return;
    std::string& kept = map->keys[PlaceKey(place)];
    if (kept == key) return;
    kept = key;
    map->changed = true;
}

namespace {

int WriteMap(const TextKeyMap& map, const TextOptions& options)
{
    std::string bytes(kMapMagic, 8);
    PutU64(&bytes, map.identity.size());
    bytes += map.identity;
    PutU64(&bytes, map.keys.size());
    for (const auto& record : map.keys) {
        for (unsigned long long v : record.first) PutU64(&bytes, v);
        bytes += record.second;
    }
    PutU64(&bytes, XXH3_64bits(bytes.data(), bytes.size()));
    if ((int64_t)bytes.size() > kMapLimit) return -1;
    // The directory is made by the first entry written, after the map
    // was loaded.
    int dir = map.dir >= 0 ? map.dir : OpenCacheDirectory(options, true);
    if (dir < 0) return -1;
    std::string name = MapName(map.identity);
    std::string temporary = ".tmp-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(mapCounter++);
    int placed = DosPlaceOwnFile(dir, temporary.c_str(), name.c_str(), bytes.data(), bytes.size());
    if (placed == 0) CountCacheGrowth(dir, (long long)bytes.size(), options);
    if (dir != map.dir) DosCloseOwn(dir);
    return placed;
}

}  // namespace

int SaveTextKeyMap(TextKeyMap* map, const TextOptions& options)
{
    int saved = 0;
    if (map->changed && !map->identity.empty() && options.cacheMiB > 0) saved = WriteMap(*map, options);
    map->changed = false;
    DosCloseOwn(map->dir);
    map->dir = -1;
    return saved;
}
