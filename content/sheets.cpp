// The text of a spreadsheet of Office Open XML: its sheets in the order of
// the workbook, each named, their cells' values as the sheet shows them.
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "content/zipxml.h"

namespace {

// What a number format shows of a cell's number.
enum FormatShows { SHOWS_NUMBER = 0, SHOWS_DATE = 1, SHOWS_TIME = 2, SHOWS_SECONDS = 4 };

// The builtin formats: 14 to 17 dates, 18 to 21 times of day, 22 both.
int BuiltinFormat(long id)
{
    if (id >= 14 && id <= 17) return SHOWS_DATE;
    if (id == 18 || id == 20) return SHOWS_TIME;
    if (id == 19 || id == 21) return SHOWS_TIME | SHOWS_SECONDS;
    if (id == 22) return SHOWS_DATE | SHOWS_TIME;
    return SHOWS_NUMBER;
}

// What a format code shows, by the letters of its first section outside
// quotes, escapes and brackets: y and d a date, h and s a time; m a month,
// or minutes right after an h or before an s.
int CustomFormat(const std::string& code)
{
    std::string letters;
    for (size_t i = 0; i < code.size() && code[i] != ';'; i++) {
        char c = (char)tolower((unsigned char)code[i]);
        if (c == '"') {
            size_t close = code.find('"', i + 1);
            i = close == std::string::npos ? code.size() : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            i++;
        } else if (c == '[') {
            size_t close = code.find(']', i + 1);
            i = close == std::string::npos ? code.size() : close;
        } else if (strncasecmp(code.c_str() + i, "am/pm", 5) == 0) {
            i += 4;
        } else if (strncasecmp(code.c_str() + i, "a/p", 3) == 0) {
            i += 2;
        } else if (strchr("ymdhs", c)) {
            if (letters.empty() || letters.back() != c) letters += c;
        }
    }
    int shows = SHOWS_NUMBER;
    for (size_t i = 0; i < letters.size(); i++) {
        char c = letters[i];
        bool minutes = c == 'm' && ((i > 0 && letters[i - 1] == 'h') ||
                                    (i + 1 < letters.size() && letters[i + 1] == 's'));
        if (c == 'y' || c == 'd' || (c == 'm' && !minutes)) shows |= SHOWS_DATE;
        if (c == 'h' || minutes) shows |= SHOWS_TIME;
        if (c == 's') shows |= SHOWS_TIME | SHOWS_SECONDS;
    }
    return shows;
}

struct Workbook {
    std::vector<std::string> strings;  // the shared strings
    std::vector<int> styles;           // what each cell style's format shows
    bool from1904 = false;             // its dates count from 1904
};

// The text of a string item (<si>, <is>): its runs' text, without the
// phonetic guides of East Asian text.
std::string ItemText(const pugi::xml_node& item)
{
    std::string text;
    for (pugi::xml_node part : item.children()) {
        if (IsLocal(part, "t")) text += part.text().get();
        if (IsLocal(part, "r")) text += LocalChild(part, "t").text().get();
    }
    return text;
}

void ReadSharedStrings(ZipDoc* doc, const std::string& part, const TextWork& work, Workbook* book, bool* cut)
{
    pugi::xml_document tree;
    bool whole = true;
    if (!LoadPart(doc, part, work, &tree, &whole)) return;
    if (!whole) *cut = true;
    for (pugi::xml_node item : LocalChild(tree, "sst").children())
        if (IsLocal(item, "si")) book->strings.push_back(ItemText(item));
}

void ReadStyles(ZipDoc* doc, const std::string& part, const TextWork& work, Workbook* book)
{
    pugi::xml_document tree;
    bool whole = true;
    if (!LoadPart(doc, part, work, &tree, &whole)) return;
    pugi::xml_node sheet = LocalChild(tree, "styleSheet");
    std::map<long, int> custom;
    for (pugi::xml_node format : LocalChild(sheet, "numFmts").children())
        if (IsLocal(format, "numFmt"))
            custom[format.attribute("numFmtId").as_llong(-1)] =
                CustomFormat(format.attribute("formatCode").value());
    for (pugi::xml_node style : LocalChild(sheet, "cellXfs").children()) {
        if (!IsLocal(style, "xf")) continue;
        long id = style.attribute("numFmtId").as_llong(0);
        auto own = custom.find(id);
        book->styles.push_back(own != custom.end() ? own->second : BuiltinFormat(id));
    }
}

// Days since 1970-01-01 as a civil date.
void CivilDate(long long days, long long* year, unsigned* month, unsigned* day)
{
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned dayOfEra = (unsigned)(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned m = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * m + 2) / 5 + 1;
    *month = m < 10 ? m + 3 : m - 9;
    *year = (long long)yearOfEra + era * 400 + (*month <= 2);
}

// A serial date of the workbook as YYYY-MM-DD, HH:MM[:SS] or both. Serial 1
// of the 1900 system is 1900-01-01, and its 60 the 29 February 1900 that
// spreadsheets have always counted.
std::string DateText(double serial, int shows, bool from1904)
{
    long long whole = (long long)std::floor(serial);
    int seconds = (int)std::lround((serial - (double)whole) * 86400);
    if (seconds >= 86400) whole++, seconds -= 86400;
    char date[48] = "", time[16] = "";
    if (shows & SHOWS_DATE) {
        long long year;
        unsigned month, day;
        CivilDate(from1904 ? whole - 24107 : whole < 60 ? whole - 25568 : whole - 25569, &year, &month, &day);
        if (!from1904 && whole == 60) year = 1900, month = 2, day = 29;
        snprintf(date, sizeof date, "%04lld-%02u-%02u", year, month, day);
    }
    if (shows & SHOWS_TIME) {
        if (shows & SHOWS_SECONDS)
            snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60,
                     seconds % 60);
        else
            snprintf(time, sizeof time, "%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60);
    }
    return std::string(date) + (date[0] && time[0] ? " " : "") + time;
}

// A cell's number as its format shows it: a date or a time, or the number
// with at most 15 significant digits (as spreadsheets show them).
std::string NumberText(const std::string& value, int shows, bool from1904)
{
    double number = 0;
    const char* end = value.data() + value.size();
    if (value.empty() || std::from_chars(value.data(), end, number).ptr != end || !std::isfinite(number))
        return value;
    // Dates from 1900 (or 1904) to the end of 9999.
    if (shows != SHOWS_NUMBER && number >= 0 && number < 2958466) return DateText(number, shows, from1904);
    char text[64];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, number, std::chars_format::general, 15);
    return std::string(text, r.ptr);
}

// What one cell shows, by its type: a shared or inline string, a boolean,
// a formula's string, an error, or a number.
std::string CellValue(const pugi::xml_node& cell, const Workbook& book)
{
    std::string type = cell.attribute("t").value();
    if (type == "inlineStr") return ItemText(LocalChild(cell, "is"));
    std::string value = LocalChild(cell, "v").text().get();
    if (type == "s") {
        unsigned long long index = LocalChild(cell, "v").text().as_ullong(~0ull);
        return index < book.strings.size() ? book.strings[index] : std::string();
    }
    if (type == "b") return value == "1" || value == "true" ? "TRUE" : "FALSE";
    if (type == "str" || type == "e" || type == "d") return value;
    unsigned long long style = cell.attribute("s").as_ullong(0);
    int shows = style < book.styles.size() ? book.styles[style] : SHOWS_NUMBER;
    return NumberText(value, shows, book.from1904);
}

// One sheet: its name, then a line for each row of cells that show
// something, their values joined by tabs (a value's own line breaks become
// blanks).
void AppendSheet(ZipDoc* doc, const std::string& name, const std::string& part, const Workbook& book,
                 const TextWork& work, std::string* text, bool* cut)
{
    if (!name.empty() && (!AppendXmlText(text, name, work) || !AppendWithin(text, "\n", 1, work))) {
        *cut = true;
        return;
    }
    pugi::xml_document tree;
    bool whole = true;
    if (part.empty() || !LoadPart(doc, part, work, &tree, &whole)) return;
    if (!whole) *cut = true;
    pugi::xml_node rows = LocalChild(LocalChild(tree, "worksheet"), "sheetData");
    for (pugi::xml_node row : rows.children()) {
        if (!IsLocal(row, "row")) continue;
        std::string line;
        for (pugi::xml_node cell : row.children()) {
            if (!IsLocal(cell, "c")) continue;
            std::string value = CellValue(cell, book);
            if (value.empty()) continue;
            std::replace(value.begin(), value.end(), '\n', ' ');
            if (!line.empty()) line += '\t';
            line += value;
            if (line.size() > work.textCap) break;
        }
        if (line.empty()) continue;
        line += '\n';
        if (!AppendXmlText(text, line, work)) {
            *cut = true;
            return;
        }
    }
}

struct Sheet {
    std::string name, part;
};

// The link a sheet names, its attribute "id" of the relationships'
// namespace ("r:id" as most write it).
std::string LinkId(const pugi::xml_node& sheet)
{
    for (pugi::xml_attribute a : sheet.attributes()) {
        const char* colon = strchr(a.name(), ':');
        if (colon && !strcmp(colon, ":id")) return a.value();
    }
    return std::string();
}

// The sheets in the workbook's order, each with its part; worksheets the
// workbook does not name come after them, by their numbers.
std::vector<Sheet> WorkbookSheets(ZipDoc* doc, const pugi::xml_node& workbook,
                                  const std::vector<PartLink>& links)
{
    std::map<std::string, std::string> targets;
    for (const PartLink& link : links) targets.insert({link.id, link.target});
    std::vector<Sheet> sheets;
    std::set<std::string> named;
    for (pugi::xml_node sheet : LocalChild(workbook, "sheets").children()) {
        if (!IsLocal(sheet, "sheet")) continue;
        auto target = targets.find(LinkId(sheet));
        // Without its link, a sheet's part is taken to be numbered as it stands.
        std::string part = target != targets.end()
                               ? target->second
                               : "xl/worksheets/sheet" + std::to_string(sheets.size() + 1) + ".xml";
        if (!HasEntry(doc, part)) part.clear();
        sheets.push_back({sheet.attribute("name").value(), part});
        named.insert(part);
    }
    for (const std::string& part : NumberedParts(doc, "xl/worksheets/sheet"))
        if (!named.count(part)) sheets.push_back({std::string(), part});
    return sheets;
}

// A spreadsheet without its workbook part still shows its shared strings,
// one a line.
int AppendStringsAlone(ZipDoc* doc, const TextWork& work, std::string* text, bool* cut)
{
    Workbook book;
    ReadSharedStrings(doc, "xl/sharedStrings.xml", work, &book, cut);
    for (std::string& s : book.strings) {
        std::replace(s.begin(), s.end(), '\n', ' ');
        if (!AppendXmlText(text, s + "\n", work)) {
            *cut = true;
            break;
        }
    }
    return !book.strings.empty();
}

}  // namespace

int AppendWorkbookText(ZipDoc* doc, const TextWork& work, std::string* text, bool* cut)
{
    const std::string part = "xl/workbook.xml";
    pugi::xml_document tree;
    bool whole = true;
    if (!LoadPart(doc, part, work, &tree, &whole)) return AppendStringsAlone(doc, work, text, cut);
    pugi::xml_node workbook = LocalChild(tree, "workbook");
    std::vector<PartLink> links = PartLinks(doc, part, work);
    Workbook book;
    book.from1904 = LocalChild(workbook, "workbookPr").attribute("date1904").as_bool(false);
    std::string strings = LinkedPart(links, "/sharedStrings");
    ReadSharedStrings(doc, strings.empty() ? "xl/sharedStrings.xml" : strings, work, &book, cut);
    std::string styles = LinkedPart(links, "/styles");
    ReadStyles(doc, styles.empty() ? "xl/styles.xml" : styles, work, &book);
    for (const Sheet& sheet : WorkbookSheets(doc, workbook, links)) {
        if (*cut || TextTimeUp(work)) break;
        AppendSheet(doc, sheet.name, sheet.part, book, work, text, cut);
    }
    return 1;
}
