/*
 * Renders text to an image by running ImageMagick's convert, after checking that both convert and
 * the English OCR data are present.
 */
#include "tests/support/scans.h"

#include <glob.h>
#include <stdlib.h>

#include "platform/kernel/spawn.h"

namespace {

bool HaveEnglishOcrData()
{
    const char* prefix = getenv("TESSDATA_PREFIX");
    std::string pattern = prefix && prefix[0] ? std::string(prefix) + "/eng.traineddata"
                                              : "/usr/share/tesseract-ocr/*/tessdata/eng.traineddata";
    glob_t found;
    bool have = glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return have;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    // The size test comes first because a name shorter than the tail would make the unsigned
    // subtraction wrap: "a.t" against ".tif" gives 3 - 4.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string MakeScan(const std::string& path, const std::string& text)
{
    if (SpawnFindProgram("convert").empty()) return "no ImageMagick convert here";
    if (!HaveEnglishOcrData()) return "no Tesseract data for English here";
    SpawnOptions o;
    o.args = {"convert", "-density", "300", "-pointsize", "12", "-font", "DejaVu-Sans", "label:" + text};
    // convert writes to its last argument, so the fax options must go in before the path.
    if (EndsWith(path, ".tif")) o.args.insert(o.args.end(), {"-monochrome", "-compress", "Group4"});
    o.args.push_back(path);
    o.timeoutMs = 60000;
    SpawnResult r = Spawn(o);
    if (r.status != 0) return "convert could not make the page: " + r.errors;
    return "";
}
