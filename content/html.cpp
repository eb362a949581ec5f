// HTML made text as a mail reader shows it, through libxml2's HTML parser:
// every entity, named or numeric, turned into its character; comments, the
// head, styles and scripts left out; blanks run together as a browser runs
// them; a block (a paragraph, a heading, an item, a table row, a line
// break) ending its line, and a table's cells apart by tabs.
//
// The parser is driven through its SAX interface: it builds no tree, so a
// part of any size or depth costs the memory of its open elements alone,
// and the reading stops where the text reaches its cap or the document's
// seconds run out.
#include <libxml/HTMLparser.h>

#include <climits>
#include <cstring>

#include "content/contentint.h"

namespace {

struct HtmlRead {
    xmlParserCtxtPtr parser;
    const TextWork* work;
    std::string* text;
    int hidden;   // depth inside elements a reader never shows
    int pre;      // depth inside <pre>, whose blanks and lines stand
    bool space;   // a blank is owed before the next word
    int outcome;  // 1 while whole, 0 at the text's cap, -1 when time ran out
};

bool Among(const xmlChar* name, const char* const* names, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (strcmp((const char*)name, names[i]) == 0) return true;
    return false;
}

bool Hidden(const xmlChar* name)
{
    static const char* const names[] = {"head", "title", "style", "script"};
    return Among(name, names, sizeof names / sizeof *names);
}

// The elements that begin and end a line of their own.
bool Block(const xmlChar* name)
{
    static const char* const names[] = {
        "address", "article", "aside",    "blockquote", "caption", "center", "dd",   "details", "dir",  "div",
        "dl",      "dt",      "fieldset", "figcaption", "figure",  "footer", "form", "h1",      "h2",   "h3",
        "h4",      "h5",      "h6",       "header",     "hr",      "legend", "li",   "main",    "menu", "nav",
        "ol",      "p",       "pre",      "section",    "summary", "table",  "tr",   "ul"};
    return Among(name, names, sizeof names / sizeof *names);
}

bool Cell(const xmlChar* name)
{
    return strcmp((const char*)name, "td") == 0 || strcmp((const char*)name, "th") == 0;
}

bool LineStart(const HtmlRead& r, const std::string& piece)
{
    if (!piece.empty()) return piece.back() == '\n';
    return r.text->empty() || r.text->back() == '\n';
}

void Stop(HtmlRead* r, int outcome)
{
    r->outcome = outcome;
    xmlStopParser(r->parser);
}

void Append(HtmlRead* r, const std::string& piece)
{
    if (r->outcome != 1) return;
    if (!AppendWithin(r->text, piece, *r->work))
        Stop(r, 0);
    else if (TextTimeUp(*r->work))
        Stop(r, -1);
}

// Ends the line the text is on, without the blanks at its end.
void EndLine(HtmlRead* r)
{
    r->space = false;
    while (!r->text->empty() && r->text->back() == ' ') r->text->pop_back();
    if (!LineStart(*r, std::string())) Append(r, "\n");
}

void OnStart(void* context, const xmlChar* name, const xmlChar**)
{
    HtmlRead* r = (HtmlRead*)context;
    if (Hidden(name)) r->hidden++;
    if (r->hidden) return;
    if (strcmp((const char*)name, "br") == 0) {
        r->space = false;
        Append(r, "\n");
    } else if (Block(name)) {
        EndLine(r);
        if (strcmp((const char*)name, "pre") == 0) r->pre++;
    } else if (Cell(name) && !LineStart(*r, std::string())) {
        r->space = false;
        Append(r, "\t");
    }
}

void OnEnd(void* context, const xmlChar* name)
{
    HtmlRead* r = (HtmlRead*)context;
    if (Hidden(name)) {
        if (r->hidden > 0) r->hidden--;
        return;
    }
    if (r->hidden || !Block(name)) return;
    EndLine(r);
    if (strcmp((const char*)name, "pre") == 0 && r->pre > 0) r->pre--;
}

bool Blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void OnCharacters(void* context, const xmlChar* chars, int length)
{
    HtmlRead* r = (HtmlRead*)context;
    if (r->hidden) return;
    std::string piece;
    for (int i = 0; i < length; i++) {
        unsigned char c = chars[i];
        if (r->pre) {
            if (c != '\r') piece.push_back((char)c);
            continue;
        }
        if (Blank(c)) {
            r->space = true;
            continue;
        }
        if (r->space && !LineStart(*r, piece)) piece.push_back(' ');
        r->space = false;
        // A no-break space is a blank of its own, never run together.
        if (c == 0xC2 && i + 1 < length && chars[i + 1] == 0xA0) {
            piece.push_back(' ');
            i++;
            continue;
        }
        piece.push_back((char)c);
    }
    Append(r, piece);
}

// Every complaint of the parser, even one it makes while it passes over a
// run of stray end tags without a word in between, is a moment to look at
// the clock.
void OnError(void* context, xmlErrorPtr)
{
    HtmlRead* r = (HtmlRead*)context;
    if (r->outcome == 1 && TextTimeUp(*r->work)) Stop(r, -1);
}

void SetHandlers(xmlSAXHandler* sax)
{
    memset(sax, 0, sizeof *sax);
    // The magic lets the parser hand its complaints to OnError.
    sax->initialized = XML_SAX2_MAGIC;
    sax->startElement = OnStart;
    sax->endElement = OnEnd;
    sax->characters = OnCharacters;
    sax->ignorableWhitespace = OnCharacters;
    sax->cdataBlock = OnCharacters;
    sax->serror = OnError;
}

}  // namespace

int AppendHtmlText(const std::string& html, const TextWork& work, std::string* text)
{
    htmlParserCtxtPtr parser = htmlNewParserCtxt();
    if (!parser) return 0;
    HtmlRead read{parser, &work, text, 0, 0, false, 1};
    SetHandlers(parser->sax);
    parser->userData = &read;
    // The part is UTF-8 already: a <meta> naming another charset is not
    // taken, nor is anything fetched.
    int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER |
                  HTML_PARSE_IGNORE_ENC;
    int size = html.size() > (size_t)INT_MAX ? INT_MAX : (int)html.size();
    if (size > 0) {
        // The handlers build no tree; one made all the same is let go.
        xmlDocPtr tree = htmlCtxtReadMemory(parser, html.data(), size, nullptr, "UTF-8", options);
        if (tree) xmlFreeDoc(tree);
    }
    htmlFreeParserCtxt(parser);
    if (read.outcome == 1) EndLine(&read);
    return read.outcome;
}
