// Office Open XML and OpenDocument files: zips of XML parts, opened with
// libzip from memory and read with pugixml. Properties come from
// docProps/core.xml or meta.xml, text from the parts that hold paragraphs:
// a document's body, headers and notes, a presentation's slides (their
// tables a line a row, cells joined by tabs) each followed by its notes, an
// OpenDocument spreadsheet's sheets by name with their cells' values.
// Workbooks of Office Open XML are read in sheets.cpp.
#include "content/zipxml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

std::atomic<unsigned long> contentZipOpens{0};

namespace {

// No part of a document is read past this size: a zip that unpacks to more
// is taken for damaged (or hostile) rather than filling the memory.
const zip_uint64_t kPartLimit = 256ull << 20;

int OpenZip(const unsigned char* bytes, size_t size, ZipDoc* doc)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes, size, 0, &error);
    if (!src) {
        zip_error_fini(&error);
        return 0;
    }
    doc->archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!doc->archive) zip_source_free(src);
    zip_error_fini(&error);
    return doc->archive != nullptr;
}

bool Named(const pugi::xml_node& node, const char* name)
{
    return strcmp(node.name(), name) == 0;
}

// The text of an element: its character data and that of its children.
class CharacterData : public pugi::xml_tree_walker {
public:
    std::string text;
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
        return true;
    }
};

std::string ElementText(pugi::xml_node node)
{
    CharacterData data;
    node.traverse(data);
    return data.text;
}

// The first element named `name` anywhere below `root`, in document order.
pugi::xml_node FindElement(const pugi::xml_node& root, const char* name)
{
    return root.find_node([name](const pugi::xml_node& n) { return Named(n, name); });
}

std::string ElementValue(const pugi::xml_node& root, const char* name)
{
    pugi::xml_node n = FindElement(root, name);
    return n ? ElementText(n) : std::string();
}

bool Blank(const std::string& s)
{
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Which elements carry what in a document's XML.
struct Vocabulary {
    const char* paragraphs[4];  // each begins a new line
    const char* runs[3];        // whose character data is text (OOXML)
    bool anyText;               // all character data is text (ODF)
    const char* row;            // a table's row: a line of its cells
    const char* cells[2];       // a row's cells, joined by tabs
};

const Vocabulary kOoxml = {
    {"w:p", "a:p", nullptr, nullptr}, {"w:t", "a:t", nullptr}, false, "a:tr", {"a:tc", nullptr}};
const Vocabulary kOdf = {{"text:p", "text:h", nullptr, nullptr},
                         {nullptr, nullptr, nullptr},
                         true,
                         "table:table-row",
                         {"table:table-cell", "table:covered-table-cell"}};

bool InList(const char* name, const char* const* list, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (list[i] && strcmp(name, list[i]) == 0) return true;
    return false;
}

// Tables within tables deeper than this are read as paragraphs.
const int kTableDepth = 8;
// No cell or row is repeated more often than this.
const long kMostRepeats = 1 << 20;

// One walk over a part's tree, into `text`.
struct Walk {
    const Vocabulary* vocab;
    TextWork work;
    std::string* text;
    bool cut;
    int tableDepth;
    bool notes;  // a notes page: its slide number is left out
};

void Add(Walk* w, const char* piece, size_t length)
{
    if (!AppendXmlText(w->text, piece, length, w->work)) w->cut = true;
}

void Add(Walk* w, const std::string& piece)
{
    Add(w, piece.data(), piece.size());
}

void BeginLine(Walk* w)
{
    if (!w->text->empty() && w->text->back() != '\n') Add(w, "\n", 1);
}

void WalkTree(Walk* w, const pugi::xml_node& root);

// What a cell shows when it holds no paragraph: the value of a
// spreadsheet's cell, in the words a reader types it ("TRUE", 2024-03-15).
std::string OdfCellValue(const pugi::xml_node& cell)
{
    std::string type = cell.attribute("office:value-type").value();
    if (type == "boolean")
        return strcmp(cell.attribute("office:boolean-value").value(), "true") ? "FALSE" : "TRUE";
    if (type == "date") {
        std::string date = cell.attribute("office:date-value").value();
        size_t t = date.find("T00:00:00");
        return t != std::string::npos && t + 9 == date.size() ? date.substr(0, t) : date;
    }
    if (type == "string") return cell.attribute("office:string-value").value();
    if (type == "time") return cell.attribute("office:time-value").value();
    return cell.attribute("office:value").value();
}

// The text of one cell on one line: its paragraphs joined by blanks.
std::string CellText(Walk* w, const pugi::xml_node& cell)
{
    std::string text;
    Walk inner = *w;
    inner.text = &text;
    inner.tableDepth++;
    inner.work.textCap = w->work.textCap > w->text->size() ? w->work.textCap - w->text->size() : 0;
    if (w->vocab->anyText && !cell.child("text:p") && !cell.child("text:h") &&
        cell.attribute("office:value-type"))
        Add(&inner, OdfCellValue(cell));
    else
        WalkTree(&inner, cell);
    if (inner.cut) w->cut = true;
    size_t end = text.find_last_not_of(" \t\r\n");
    text.resize(end == std::string::npos ? 0 : end + 1);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

long Repeats(const pugi::xml_node& node, const char* attribute)
{
    return std::max(1L, std::min(kMostRepeats, (long)node.attribute(attribute).as_llong(1)));
}

// A table's row as a line: the cells that show something, joined by tabs
// (a cell repeated shows its text as often); a row repeated is so many lines.
void AppendRow(Walk* w, const pugi::xml_node& row)
{
    std::string line;
    for (pugi::xml_node cell = row.first_child(); cell && !w->cut && line.size() <= w->work.textCap;
         cell = cell.next_sibling()) {
        if (!InList(cell.name(), w->vocab->cells, 2)) continue;
        std::string text = CellText(w, cell);
        for (long r = Repeats(cell, "table:number-columns-repeated"); r > 0 && !text.empty(); r--) {
            if (!line.empty()) line += '\t';
            line += text;
            if (line.size() > w->work.textCap) break;
        }
    }
    if (line.empty()) return;
    line += '\n';
    BeginLine(w);
    for (long r = Repeats(row, "table:number-rows-repeated"); r > 0 && !w->cut; r--) Add(w, line);
}

// The kind of placeholder a slide's shape is ("sldNum", "body"), "" for none.
const char* PlaceholderType(const pugi::xml_node& shape)
{
    return shape.child("p:nvSpPr").child("p:nvPr").child("p:ph").attribute("type").value();
}

// Takes in one element (its name a line, a tab, a break or blanks); answers
// whether its children are to be walked.
bool EnterElement(Walk* w, const pugi::xml_node& node)
{
    const char* name = node.name();
    if (w->vocab->row && !strcmp(name, w->vocab->row) && w->tableDepth < kTableDepth) {
        AppendRow(w, node);
        return false;
    }
    if (InList(name, w->vocab->paragraphs, 4)) {
        BeginLine(w);
    } else if (!strcmp(name, "w:tab") || !strcmp(name, "text:tab")) {
        Add(w, "\t", 1);
    } else if (!strcmp(name, "w:br") || !strcmp(name, "w:cr") || !strcmp(name, "a:br") ||
               !strcmp(name, "text:line-break")) {
        Add(w, "\n", 1);
    } else if (!strcmp(name, "text:s")) {
        int count = node.attribute("text:c").as_int(1);
        Add(w, std::string((size_t)std::max(1, std::min(count, 1000)), ' '));
    } else if (!strcmp(name, "table:table") && !strcmp(node.parent().name(), "office:spreadsheet")) {
        // A sheet begins with its name.
        BeginLine(w);
        Add(w, node.attribute("table:name").value());
        BeginLine(w);
    } else if (w->notes && !strcmp(name, "p:sp") && !strcmp(PlaceholderType(node), "sldNum")) {
        return false;
    }
    return true;
}

bool Enter(Walk* w, const pugi::xml_node& node)
{
    if (node.type() == pugi::node_element) return EnterElement(w, node);
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        if (w->vocab->anyText || InList(node.parent().name(), w->vocab->runs, 3))
            Add(w, node.value(), strlen(node.value()));
    }
    return true;
}

// Walks the children of `root` in document order without recursion, so a
// deeply nested part cannot exhaust the stack; it stops once the text
// passes its cap, so a part of many repeated spaces or one long run is cut
// as it is read.
void WalkTree(Walk* w, const pugi::xml_node& root)
{
    pugi::xml_node node = root.first_child();
    while (node && !w->cut) {
        if (Enter(w, node) && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        if (node == root) break;
        node = node.next_sibling();
    }
}

// A part whose text is read, and how.
struct TextPart {
    std::string name;
    bool notes;
};

// Adds the text of part `name`; answers 1 when it was read, 0 when it could
// not be, and sets *cut when the text cap stopped it. A part of more XML
// than the cap holds is read as far as the cap.
int AppendPartText(ZipDoc* doc, const TextPart& part, const Vocabulary& vocab, const TextWork& work,
                   std::string* text, bool* cut)
{
    pugi::xml_document tree;
    bool whole = true;
    if (!LoadPart(doc, part.name, work, &tree, &whole)) return 0;
    Walk walk = {&vocab, work, text, false, 0, part.notes};
    WalkTree(&walk, tree);
    if (!walk.cut) BeginLine(&walk);
    if (walk.cut || !whole) *cut = true;
    return 1;
}

// The slides in their order, each followed by its notes page; notes pages
// no slide links to come after them all.
void AddSlides(ZipDoc* doc, const TextWork& work, std::vector<TextPart>* parts)
{
    std::vector<std::string> notes = NumberedParts(doc, "ppt/notesSlides/notesSlide");
    std::map<std::string, bool> taken;
    for (const std::string& name : notes) taken[name] = false;
    for (const std::string& slide : NumberedParts(doc, "ppt/slides/slide")) {
        parts->push_back({slide, false});
        auto own = taken.find(LinkedPart(PartLinks(doc, slide, work), "/notesSlide"));
        if (own == taken.end() || own->second) continue;
        own->second = true;
        parts->push_back({own->first, true});
    }
    for (const std::string& name : notes)
        if (!taken[name]) parts->push_back({name, true});
}

std::vector<TextPart> OoxmlTextParts(ZipDoc* doc, const TextWork& work)
{
    std::vector<TextPart> parts;
    if (HasEntry(doc, "word/document.xml")) parts.push_back({"word/document.xml", false});
    AddSlides(doc, work, &parts);
    std::vector<std::string> rest;
    zip_int64_t n = zip_get_num_entries(doc->archive, 0);
    for (zip_int64_t i = 0; i < n; i++) {
        const char* c = zip_get_name(doc->archive, (zip_uint64_t)i, 0);
        if (!c) continue;
        std::string name = c;
        auto starts = [&](const char* p) { return name.compare(0, strlen(p), p) == 0; };
        bool xml = name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
        if (xml && (starts("word/header") || starts("word/footer") || name == "word/footnotes.xml" ||
                    name == "word/endnotes.xml"))
            rest.push_back(name);
    }
    std::sort(rest.begin(), rest.end());
    for (const std::string& name : rest) parts.push_back({name, false});
    return parts;
}

}  // namespace

int ReadEntry(ZipDoc* doc, const char* name, std::string* out, zip_uint64_t want)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(doc->archive, name, 0, &st) != 0) return 0;
    if (!out) return 1;
    zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (want == 0 && size > kPartLimit) return 0;
    zip_file_t* f = zip_fopen(doc->archive, name, 0);
    if (!f) return 0;
    out->clear();
    zip_uint64_t limit = want ? want : kPartLimit;
    char buf[65536];
    int ok = 1;
    while (out->size() < limit) {
        zip_uint64_t room = std::min<zip_uint64_t>(sizeof buf, limit - out->size());
        zip_int64_t n = zip_fread(f, buf, room);
        if (n < 0) {
            ok = 0;
            break;
        }
        if (n == 0) break;
        out->append(buf, (size_t)n);
    }
    if (ok && want == 0 && out->size() >= limit) ok = 0;
    zip_fclose(f);
    return ok;
}

int HasEntry(ZipDoc* doc, const std::string& name)
{
    return zip_name_locate(doc->archive, name.c_str(), 0) >= 0;
}

int LoadPart(ZipDoc* doc, const std::string& name, const TextWork& work, pugi::xml_document* tree,
             bool* whole)
{
    std::string xml;
    if (!ReadEntry(doc, name.c_str(), &xml, work.textCap)) return 0;
    *whole = xml.size() < work.textCap;
    // Whitespace-only character data matters in <w:t xml:space="preserve">.
    // A part cut short keeps the tree read up to the cut.
    pugi::xml_parse_result parsed =
        tree->load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    return parsed || !*whole;
}

int AppendXmlText(std::string* text, const char* piece, size_t length, const TextWork& work)
{
    if (IsWellFormedUtf8(piece, length)) return AppendWithin(text, piece, length, work);
    return AppendWithin(text, WellFormedUtf8(piece, length), work);
}

int AppendXmlText(std::string* text, const std::string& piece, const TextWork& work)
{
    return AppendXmlText(text, piece.data(), piece.size(), work);
}

const char* LocalName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsLocal(const pugi::xml_node& node, const char* name)
{
    return node.type() == pugi::node_element && strcmp(LocalName(node), name) == 0;
}

pugi::xml_node LocalChild(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (IsLocal(child, name)) return child;
    return pugi::xml_node();
}

namespace {

// `target` seen from the folder of `part`: "../notesSlides/n1.xml" of
// "ppt/slides/s1.xml" is "ppt/notesSlides/n1.xml"; "/xl/a.xml" is "xl/a.xml".
std::string LinkTarget(const std::string& part, const std::string& target)
{
    std::string path = target[0] == '/' ? std::string() : part.substr(0, part.rfind('/') + 1);
    size_t at = target[0] == '/' ? 1 : 0;
    while (at < target.size()) {
        size_t end = target.find('/', at);
        if (end == std::string::npos) end = target.size();
        std::string step = target.substr(at, end - at);
        if (step == "..") {
            size_t cut = path.size() > 1 ? path.rfind('/', path.size() - 2) : std::string::npos;
            path.resize(cut == std::string::npos ? 0 : cut + 1);
        } else if (step != "." && !step.empty()) {
            path += step + (end < target.size() ? "/" : "");
        }
        at = end + 1;
    }
    return path;
}

}  // namespace

std::vector<PartLink> PartLinks(ZipDoc* doc, const std::string& part, const TextWork& work)
{
    size_t slash = part.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    pugi::xml_document tree;
    bool whole = true;
    std::vector<PartLink> links;
    if (!LoadPart(doc, folder + "_rels/" + file + ".rels", work, &tree, &whole)) return links;
    for (pugi::xml_node link : LocalChild(tree, "Relationships").children()) {
        std::string target = link.attribute("Target").value();
        if (!IsLocal(link, "Relationship") || target.empty() ||
            !strcmp(link.attribute("TargetMode").value(), "External"))
            continue;
        links.push_back(
            {link.attribute("Id").value(), link.attribute("Type").value(), LinkTarget(part, target)});
    }
    return links;
}

std::string LinkedPart(const std::vector<PartLink>& links, const char* typeEnd)
{
    size_t n = strlen(typeEnd);
    for (const PartLink& link : links)
        if (link.type.size() >= n && link.type.compare(link.type.size() - n, n, typeEnd) == 0)
            return link.target;
    return std::string();
}

long PartNumber(const std::string& name)
{
    size_t e = name.rfind('.');
    size_t b = e;
    while (b > 0 && isdigit((unsigned char)name[b - 1])) b--;
    return b < e ? atol(name.c_str() + b) : 0;
}

std::vector<std::string> NumberedParts(ZipDoc* doc, const char* prefix)
{
    std::vector<std::string> parts;
    size_t n = strlen(prefix);
    zip_int64_t count = zip_get_num_entries(doc->archive, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        const char* c = zip_get_name(doc->archive, (zip_uint64_t)i, 0);
        if (!c) continue;
        std::string name = c;
        if (name.size() > n + 4 && name.compare(0, n, prefix) == 0 &&
            name.find('/', n) == std::string::npos && name.compare(name.size() - 4, 4, ".xml") == 0)
            parts.push_back(name);
    }
    std::stable_sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) {
        return PartNumber(a) < PartNumber(b);
    });
    return parts;
}

namespace {

// Whatever stops the reading of the properties is damage to the document.
int Damaged(int* failure, std::string* reason)
{
    *failure = TEXT_FAILURE_DAMAGED;
    *reason = "damaged";
    return 0;
}

}  // namespace

int ReadZipFields(const unsigned char* bytes, size_t size, ContentKind kind, std::string* title,
                  std::string* author, int* failure, std::string* reason)
{
    ZipDoc doc;
    if (!OpenZip(bytes, size, &doc)) return Damaged(failure, reason);
    std::string xml;
    const char* part = kind == KIND_ODF ? "meta.xml" : "docProps/core.xml";
    if (!ReadEntry(&doc, part, &xml, 0)) {
        // A document without properties is sound; a part that is listed but
        // cannot be unpacked is not.
        zip_stat_t st;
        if (zip_stat(doc.archive, part, 0, &st) == 0) return Damaged(failure, reason);
        return 1;
    }
    pugi::xml_document tree;
    if (!tree.load_buffer(xml.data(), xml.size())) return Damaged(failure, reason);
    *title = ElementValue(tree, "dc:title");
    if (Blank(*title)) *title = ElementValue(tree, "dc:subject");
    if (kind == KIND_ODF) *author = ElementValue(tree, "meta:initial-creator");
    if (Blank(*author)) *author = ElementValue(tree, "dc:creator");
    *title = WellFormedUtf8(title->data(), title->size());
    *author = WellFormedUtf8(author->data(), author->size());
    return 1;
}

void MakeZipText(const unsigned char* bytes, size_t size, ContentKind kind, const TextWork& work,
                 DocumentText* out)
{
    contentZipOpens++;
    ZipDoc doc;
    if (!OpenZip(bytes, size, &doc)) {
        FailText(out, TEXT_FAILURE_DAMAGED, "damaged");
        return;
    }
    std::vector<TextPart> parts;
    if (kind == KIND_ODF)
        parts.push_back({"content.xml", false});
    else
        parts = OoxmlTextParts(&doc, work);
    const Vocabulary& vocab = kind == KIND_ODF ? kOdf : kOoxml;
    int read = 0;
    bool cut = false;
    bool workbook =
        kind == KIND_OOXML && (HasEntry(&doc, "xl/workbook.xml") || HasEntry(&doc, "xl/sharedStrings.xml"));
    if (workbook) read += AppendWorkbookText(&doc, work, &out->text, &cut);
    for (size_t i = 0; i < parts.size() && !cut; i++) {
        read += AppendPartText(&doc, parts[i], vocab, work, &out->text, &cut);
        if (!cut && TextTimeUp(work)) {
            CutText(out, SecondsNote(work));
            return;
        }
    }
    if (cut) {
        CutText(out, SizeNote(work));
        return;
    }
    if (read == 0 && (!parts.empty() || workbook)) {
        FailText(out, TEXT_FAILURE_DAMAGED, "damaged");
        return;
    }
    out->status = TEXT_MADE;
}
