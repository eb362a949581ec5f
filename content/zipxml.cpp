// Office Open XML and OpenDocument files: zips of XML parts, opened with
// libzip from memory and read with pugixml. Properties come from
// docProps/core.xml or meta.xml, text from the parts that hold paragraphs.
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <vector>

#include "content/contentint.h"

std::atomic<unsigned long> contentZipOpens{0};

namespace {

// No part of a document is read past this size: a zip that unpacks to more
// is taken for damaged (or hostile) rather than filling the memory.
const zip_uint64_t kPartLimit = 256ull << 20;

struct ZipDoc {
    zip_t* archive = nullptr;
    ~ZipDoc()
    {
        if (archive) zip_discard(archive);
    }
};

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

// Reads entry `name` (at most `want` bytes when want > 0); answers 1 when
// it was read whole (or its first `want` bytes were).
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
};

const Vocabulary kOoxml = {{"w:p", "a:p", "si", nullptr}, {"w:t", "a:t", "t"}, false};
const Vocabulary kOdf = {{"text:p", "text:h", nullptr, nullptr}, {nullptr, nullptr, nullptr}, true};

bool InList(const char* name, const char* const* list, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (list[i] && strcmp(name, list[i]) == 0) return true;
    return false;
}

// Walks the tree without recursion, so a deeply nested part cannot exhaust
// the stack; it stops once the text passes its cap, so a part of many
// repeated spaces or one long run is cut as it is read.
class TextWalker : public pugi::xml_tree_walker {
public:
    TextWalker(const Vocabulary& v, const TextWork& w, std::string* out) : vocab(v), work(w), text(out) {}
    bool cut = false;
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_element) {
            const char* name = node.name();
            if (InList(name, vocab.paragraphs, 4)) {
                if (!text->empty() && text->back() != '\n') Add("\n", 1);
            } else if (!strcmp(name, "w:tab") || !strcmp(name, "text:tab")) {
                Add("\t", 1);
            } else if (!strcmp(name, "w:br") || !strcmp(name, "w:cr") || !strcmp(name, "a:br") ||
                       !strcmp(name, "text:line-break")) {
                Add("\n", 1);
            } else if (!strcmp(name, "text:s")) {
                int count = node.attribute("text:c").as_int(1);
                Add(std::string((size_t)std::max(1, std::min(count, 1000)), ' '));
            }
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            pugi::xml_node parent = node.parent();
            if (vocab.anyText || InList(parent.name(), vocab.runs, 3)) Add(node.value(), strlen(node.value()));
        }
        return !cut;
    }

private:
    void Add(const char* piece, size_t length)
    {
        if (!AppendWithin(text, piece, length, work)) cut = true;
    }
    void Add(const std::string& piece)
    {
        Add(piece.data(), piece.size());
    }
    const Vocabulary& vocab;
    const TextWork& work;
    std::string* text;
};

// Adds the text of part `name`; answers 1 when it was read, 0 when it could
// not be, and sets *cut when the text cap stopped it. A part of more XML
// than the cap holds is read as far as the cap.
int AppendPartText(ZipDoc* doc, const std::string& name, const Vocabulary& vocab, const TextWork& work,
                   std::string* text, bool* cut)
{
    std::string xml;
    if (!ReadEntry(doc, name.c_str(), &xml, work.textCap)) return 0;
    bool whole = xml.size() < work.textCap;
    pugi::xml_document tree;
    // Whitespace-only character data matters in <w:t xml:space="preserve">.
    // A part cut short keeps the tree read up to the cut.
    pugi::xml_parse_result parsed =
        tree.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!parsed && whole) return 0;
    xml = std::string();
    TextWalker walker(vocab, work, text);
    tree.traverse(walker);
    if (!walker.cut && !text->empty() && text->back() != '\n' && !AppendWithin(text, "\n", 1, work))
        walker.cut = true;
    if (walker.cut || !whole) *cut = true;
    return 1;
}

// The number in "ppt/slides/slide12.xml", so slides come in their order.
long PartNumber(const std::string& name)
{
    size_t e = name.rfind('.');
    size_t b = e;
    while (b > 0 && isdigit((unsigned char)name[b - 1])) b--;
    return b < e ? atol(name.c_str() + b) : 0;
}

std::vector<std::string> OoxmlTextParts(ZipDoc* doc)
{
    std::vector<std::string> main, slides, rest;
    zip_int64_t n = zip_get_num_entries(doc->archive, 0);
    for (zip_int64_t i = 0; i < n; i++) {
        const char* c = zip_get_name(doc->archive, (zip_uint64_t)i, 0);
        if (!c) continue;
        std::string name = c;
        auto starts = [&](const char* p) { return name.compare(0, strlen(p), p) == 0; };
        bool xml = name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
        if (!xml) continue;
        if (name == "word/document.xml" || name == "xl/sharedStrings.xml")
            main.push_back(name);
        else if (starts("ppt/slides/slide") && name.find('/', 11) == std::string::npos)
            slides.push_back(name);
        else if (starts("word/header") || starts("word/footer") || name == "word/footnotes.xml" ||
                 name == "word/endnotes.xml")
            rest.push_back(name);
    }
    std::sort(slides.begin(), slides.end(),
              [](const std::string& a, const std::string& b) { return PartNumber(a) < PartNumber(b); });
    std::sort(rest.begin(), rest.end());
    main.insert(main.end(), slides.begin(), slides.end());
    main.insert(main.end(), rest.begin(), rest.end());
    return main;
}

}  // namespace

int ReadZipFields(const unsigned char* bytes, size_t size, ContentKind kind, std::string* title,
                  std::string* author, std::string* reason)
{
    ZipDoc doc;
    if (!OpenZip(bytes, size, &doc)) {
        *reason = "damaged";
        return 0;
    }
    std::string xml;
    const char* part = kind == KIND_ODF ? "meta.xml" : "docProps/core.xml";
    if (!ReadEntry(&doc, part, &xml, 0)) {
        // A document without properties is sound; a part that is listed but
        // cannot be unpacked is not.
        zip_stat_t st;
        if (zip_stat(doc.archive, part, 0, &st) == 0) {
            *reason = "damaged";
            return 0;
        }
        return 1;
    }
    pugi::xml_document tree;
    if (!tree.load_buffer(xml.data(), xml.size())) {
        *reason = "damaged";
        return 0;
    }
    *title = ElementValue(tree, "dc:title");
    if (Blank(*title)) *title = ElementValue(tree, "dc:subject");
    if (kind == KIND_ODF) *author = ElementValue(tree, "meta:initial-creator");
    if (Blank(*author)) *author = ElementValue(tree, "dc:creator");
    return 1;
}

void MakeZipText(const unsigned char* bytes, size_t size, ContentKind kind, const TextOptions& options,
                 DocumentText* out)
{
    TextWork work = StartTextWork(options);
    contentZipOpens++;
    ZipDoc doc;
    if (!OpenZip(bytes, size, &doc)) {
        out->status = TEXT_FAILED;
        out->reason = "damaged";
        return;
    }
    std::vector<std::string> parts;
    if (kind == KIND_ODF)
        parts.push_back("content.xml");
    else
        parts = OoxmlTextParts(&doc);
    const Vocabulary& vocab = kind == KIND_ODF ? kOdf : kOoxml;
    int read = 0;
    bool cut = false;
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
    if (read == 0 && !parts.empty()) {
        out->status = TEXT_FAILED;
        out->reason = "damaged";
        out->text.clear();
        return;
    }
    out->status = TEXT_MADE;
}
