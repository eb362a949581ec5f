// Internet mail through GMime: the main header fields (their encoded words
// decoded) and every text part's body, its transfer encoding undone
// (base64, quoted-printable) and its charset turned into UTF-8.
#include <gmime/gmime.h>

#include <cstring>
#include <mutex>

#include "content/contentint.h"

namespace {

void InitGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A charset label as mail programs write it; the ones that name a subset of
// Windows-1252 are read as Windows-1252, which is what their senders meant.
std::string SourceCharset(const char* label)
{
    if (!label || !*label) return std::string();
    std::string l;
    for (const char* p = label; *p; p++) l.push_back((char)tolower((unsigned char)*p));
    if (l == "us-ascii" || l == "ascii" || l == "iso-8859-1" || l == "latin1" || l == "iso_8859-1")
        return "WINDOWS-1252";
    return label;
}

std::string ToUtf8(const std::string& raw, const std::string& charset)
{
    std::string from = charset;
    if (from.empty()) {
        if (g_utf8_validate(raw.data(), (gssize)raw.size(), nullptr)) return raw;
        from = "WINDOWS-1252";
    } else if (g_ascii_strcasecmp(from.c_str(), "utf-8") == 0 ||
               g_ascii_strcasecmp(from.c_str(), "utf8") == 0) {
        if (g_utf8_validate(raw.data(), (gssize)raw.size(), nullptr)) return raw;
        from = "WINDOWS-1252";
    }
    gsize written = 0;
    gchar* out = g_convert_with_fallback(raw.data(), (gssize)raw.size(), "UTF-8", from.c_str(),
                                         "\xEF\xBF\xBD", nullptr, &written, nullptr);
    if (!out) {
        // An unknown charset: the bytes as Windows-1252, so nothing is lost.
        out = g_convert_with_fallback(raw.data(), (gssize)raw.size(), "UTF-8", "WINDOWS-1252", "\xEF\xBF\xBD",
                                      nullptr, &written, nullptr);
    }
    if (!out) return std::string();
    std::string text(out, written);
    g_free(out);
    return text;
}

// Mail ends its lines with CR LF; the text ends them with LF alone.
std::string WithLineFeeds(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') out.push_back(text[i]);
    return out;
}

// The body of one leaf part, decoded.
std::string PartText(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return std::string();
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    std::string raw(bytes ? (const char*)bytes->data : "", bytes ? bytes->len : 0);
    g_object_unref(mem);
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    return WithLineFeeds(ToUtf8(raw, SourceCharset(charset)));
}

// HTML reduced to its words: tags dropped, a block ending a line, the few
// entities mail writers use most turned into their characters.
std::string HtmlWords(const std::string& html)
{
    static const struct {
        const char* name;
        const char* text;
    } entities[] = {{"&nbsp;", " "}, {"&amp;", "&"},   {"&lt;", "<"},
                    {"&gt;", ">"},   {"&quot;", "\""}, {"&#39;", "'"}};
    std::string out;
    size_t i = 0;
    while (i < html.size()) {
        char c = html[i];
        if (c == '<') {
            size_t e = html.find('>', i);
            if (e == std::string::npos) break;
            std::string tag = html.substr(i + 1, e - i - 1);
            for (char& t : tag) t = (char)tolower((unsigned char)t);
            if (tag.compare(0, 5, "style") == 0 || tag.compare(0, 6, "script") == 0) {
                std::string close = "</" + tag.substr(0, tag[1] == 't' ? 5 : 6);
                size_t end = html.find(close, e);
                e = end == std::string::npos ? html.size() - 1 : html.find('>', end);
                if (e == std::string::npos) break;
            } else if (tag == "br" || tag == "br/" || tag == "/p" || tag == "/div" || tag == "/tr" ||
                       tag == "/li" || tag.compare(0, 2, "/h") == 0) {
                out.push_back('\n');
            }
            i = e + 1;
            continue;
        }
        if (c == '&') {
            bool done = false;
            for (const auto& en : entities) {
                size_t n = strlen(en.name);
                if (html.compare(i, n, en.name) == 0) {
                    out += en.text;
                    i += n;
                    done = true;
                    break;
                }
            }
            if (done) continue;
        }
        out.push_back(c);
        i++;
    }
    return out;
}

struct Bodies {
    std::string plain;
    std::string html;
    const TextWork* work;
    bool cut;
};

void CollectPart(GMimeObject*, GMimeObject* part, gpointer data)
{
    if (!GMIME_IS_PART(part)) return;
    GMimeContentType* type = g_mime_object_get_content_type(part);
    if (!type || !g_mime_content_type_is_type(type, "text", "*")) return;
    Bodies* bodies = (Bodies*)data;
    if (bodies->cut) return;
    std::string text = PartText(GMIME_PART(part));
    std::string& into = g_mime_content_type_is_type(type, "text", "html") ? bodies->html : bodies->plain;
    if (!into.empty() && into.back() != '\n') into.push_back('\n');
    if (!AppendWithin(&into, text, *bodies->work)) bodies->cut = true;
}

void AppendHeader(std::string* out, const char* name, const char* value)
{
    if (!value || !*value) return;
    *out += name;
    *out += ": ";
    *out += value;
    out->push_back('\n');
}

void AppendAddresses(std::string* out, const char* name, InternetAddressList* list)
{
    if (!list || internet_address_list_length(list) == 0) return;
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    AppendHeader(out, name, text);
    g_free(text);
}

}  // namespace

void MakeMailText(const unsigned char* bytes, size_t size, const TextOptions& options, DocumentText* out)
{
    TextWork work = StartTextWork(options);
    InitGMime();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer((const char*)bytes, size);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (!message) {
        out->status = TEXT_FAILED;
        out->reason = "damaged";
        return;
    }
    // A message without MIME headers is plain text as it stands (a memo with
    // To, From and Subject lines, an old mail): its stored bytes are its text,
    // shown and searched as they are.
    GMimeObject* object = GMIME_OBJECT(message);
    if (!g_mime_object_get_header(object, "MIME-Version") &&
        !g_mime_object_get_header(object, "Content-Type") &&
        !g_mime_object_get_header(object, "Content-Transfer-Encoding")) {
        g_object_unref(message);
        out->status = TEXT_BYTES;
        return;
    }
    std::string text;
    AppendAddresses(&text, "From", g_mime_message_get_from(message));
    AppendAddresses(&text, "To", g_mime_message_get_to(message));
    AppendAddresses(&text, "Cc", g_mime_message_get_cc(message));
    AppendHeader(&text, "Subject", g_mime_message_get_subject(message));
    AppendHeader(&text, "Date", g_mime_object_get_header(GMIME_OBJECT(message), "Date"));
    if (!text.empty()) text.push_back('\n');
    Bodies bodies{std::string(), std::string(), &work, false};
    g_mime_message_foreach(message, CollectPart, &bodies);
    g_object_unref(message);
    // A message that says the same in plain text and HTML is read once; one
    // that has only HTML is read from its HTML.
    bool whole = AppendWithin(&text, bodies.plain.empty() ? HtmlWords(bodies.html) : bodies.plain, work);
    if (whole && !text.empty() && text.back() != '\n') whole = AppendWithin(&text, "\n", 1, work);
    out->text = std::move(text);
    if (!whole || bodies.cut) {
        CutText(out, SizeNote(work));
        return;
    }
    out->status = TEXT_MADE;
}
