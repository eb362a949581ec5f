// What the readers of zipped XML share: the zip opened from memory, its
// parts read within the document's budget, the parts one part links to, and
// the elements told by their local names.
#pragma once

#include <zip.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "content/contentint.h"

struct ZipDoc {
    zip_t* archive = nullptr;
    ~ZipDoc()
    {
        if (archive) zip_discard(archive);
    }
};

// Reads entry `name` (at most `want` bytes when want > 0); answers 1 when
// it was read whole (or its first `want` bytes were).
int ReadEntry(ZipDoc* doc, const char* name, std::string* out, zip_uint64_t want);
int HasEntry(ZipDoc* doc, const std::string& name);

// Parses part `name`, read as far as the text cap, into `tree`: 1 when it
// was read, 0 when it is missing or damaged. *whole is false when the part
// was longer than the cap (the tree then holds what came before the cut).
int LoadPart(ZipDoc* doc, const std::string& name, const TextWork& work, pugi::xml_document* tree,
             bool* whole);

// AppendWithin for the character data of a part, which is UTF-8 only when
// its writer made it so: a byte that begins no character becomes U+FFFD.
int AppendXmlText(std::string* text, const char* piece, size_t length, const TextWork& work);
int AppendXmlText(std::string* text, const std::string& piece, const TextWork& work);

// "c" of "x:c" and of "c".
const char* LocalName(const pugi::xml_node& node);
bool IsLocal(const pugi::xml_node& node, const char* name);
// The first child element of that local name.
pugi::xml_node LocalChild(const pugi::xml_node& node, const char* name);

// The parts a part links to (its _rels/NAME.rels), each target made a name
// in the zip; links that leave the zip are left out.
struct PartLink {
    std::string id, type, target;
};
std::vector<PartLink> PartLinks(ZipDoc* doc, const std::string& part, const TextWork& work);
// The target of the first link whose type ends with `typeEnd` ("/styles"), "" for none.
std::string LinkedPart(const std::vector<PartLink>& links, const char* typeEnd);

// The number in "ppt/slides/slide12.xml"; 0 for none.
long PartNumber(const std::string& name);
// The entries named `prefix`N`.xml` (no folder below the prefix's), in the
// order of their numbers.
std::vector<std::string> NumberedParts(ZipDoc* doc, const char* prefix);

// Appends the text of a workbook (xl/workbook.xml): each sheet's name on a
// line of its own, then its rows, a line each, their cells' values (shared
// and inline strings, numbers, booleans, dates by their number format as
// YYYY-MM-DD) joined by tabs; without a workbook part, the shared strings
// one a line. Answers 1 when the workbook was read; sets *cut when the text
// cap stopped it.
int AppendWorkbookText(ZipDoc* doc, const TextWork& work, std::string* text, bool* cut);
