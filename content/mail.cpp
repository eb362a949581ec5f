// Internet mail through GMime: the main header fields (their encoded words
// decoded) and the words of the parts a mail reader shows, each part's
// transfer encoding undone (base64, quoted-printable) and its charset
// turned into UTF-8; then, in the order they lie, each forwarded message (a
// message/rfc822 part) the same way and each attached file that a reader
// here knows, its text under a line that names it.
#include <gmime/gmime.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// The bytes of one leaf part, its transfer encoding undone.
std::string PartBytes(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return std::string();
    GMimeStream* mem = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    std::string raw(bytes ? (const char*)bytes->data : "", bytes ? bytes->len : 0);
    g_object_unref(mem);
    return raw;
}

// The text of a part's bytes by its charset.
std::string DecodedText(GMimePart* part, const std::string& raw)
{
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    return WithLineFeeds(ToUtf8(raw, SourceCharset(charset)));
}

// GMime reads a header's raw bytes by the fallback charsets, but still
// hands on some that are no UTF-8 (after a stray CR, for one): those are
// read as Windows-1252, as a body without a charset is.
void AppendHeader(std::string* out, const char* name, const char* value)
{
    if (!value || !*value) return;
    *out += name;
    *out += ": ";
    *out += ToUtf8(value, std::string());
    out->push_back('\n');
}

void AppendAddresses(std::string* out, const char* name, InternetAddressList* list)
{
    if (!list || internet_address_list_length(list) == 0) return;
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    AppendHeader(out, name, text);
    g_free(text);
}

// How deep parts may lie, counting each multipart and each forwarded
// message they are in; deeper ones are passed over and the text says so.
const int kMailDepth = 100;

// A part read after the words of the message that holds it: a forwarded
// message, or an attached file (a GMimePart), with the depth it lies at.
struct LaterPart {
    GMimeObject* part;
    int depth;
};

// What one message holds of its own: the words of the parts a mail reader
// shows, in the order they lie, and the parts read after them.
struct MessageParts {
    std::string body;
    std::vector<LaterPart> later;
};

// Where a part lies: its depth, whether a mail reader shows it (it is not
// in an alternative passed over), and whether it is in a multipart/related,
// whose pictures belong to its HTML.
struct PartPlace {
    int depth;
    bool shown;
    bool related;
};

// The reading of one mail: its budget, the readers of its attachments, and
// what was left out.
struct MailRead {
    const TextWork* work;
    const TextOptions* options;
    ContentKindRoutine kindOf;
    bool cut;                        // the text reached its cap
    bool timeUp;                     // the document's seconds ran out
    bool tooDeep;                    // a part lay deeper than kMailDepth
    bool ocr;                        // an attachment was read by OCR
    std::vector<std::string> notes;  // of attachments cut short or not read
};

// HTML made text; the reading stops at the cap or when time runs out.
std::string HtmlText(const std::string& html, MailRead* read)
{
    std::string text;
    int whole = AppendHtmlText(html, *read->work, &text);
    if (whole == 0) read->cut = true;
    if (whole < 0) read->timeUp = true;
    return text;
}

// Appends what fits under the cap. Once the text is cut no more parts are
// read, but what was read of this message still is its text.
void AppendText(std::string* into, const std::string& piece, MailRead* read)
{
    if (!AppendWithin(into, piece, *read->work)) read->cut = true;
}

// `text` on a line of its own after what `into` holds.
void AppendLine(std::string* into, const std::string& text, MailRead* read)
{
    if (!into->empty() && into->back() != '\n') AppendText(into, "\n", read);
    AppendText(into, text, read);
}

bool IsType(GMimeObject* part, const char* type, const char* subtype)
{
    GMimeContentType* contentType = g_mime_object_get_content_type(part);
    return contentType && g_mime_content_type_is_type(contentType, type, subtype);
}

// A file sent with the message rather than words of it: a part marked as
// an attachment, or one that is not text.
bool IsAttachment(GMimeObject* part)
{
    return GMIME_IS_PART(part) && (g_mime_part_is_attachment(GMIME_PART(part)) || !IsType(part, "text", "*"));
}

// How plain the words a part shows are: 0 for plain text, 1 for HTML, 2
// for any other text, -1 for none. A multipart is as plain as what it
// shows: an alternative its plainest part, any other its first part that
// shows words (the HTML that its pictures go with).
int Plainness(GMimeObject* part, int depth)
{
    if (depth > kMailDepth) return -1;
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(part);
        bool alternative = IsType(part, "multipart", "alternative");
        int best = -1;
        int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; i++) {
            int rank = Plainness(g_mime_multipart_get_part(multipart, i), depth + 1);
            if (rank >= 0 && !alternative) return rank;
            if (rank >= 0 && (best < 0 || rank < best)) best = rank;
        }
        return best;
    }
    if (!GMIME_IS_PART(part) || IsAttachment(part)) return -1;
    if (IsType(part, "text", "plain")) return 0;
    if (IsType(part, "text", "html")) return 1;
    return IsType(part, "text", "*") ? 2 : -1;
}

// The alternative a mail reader shows as text: the plainest, the first of
// equals; -1 when none shows words.
int PlainestAlternative(GMimeMultipart* alternatives, int depth)
{
    int chosen = -1, best = 0;
    int count = g_mime_multipart_get_count(alternatives);
    for (int i = 0; i < count; i++) {
        int rank = Plainness(g_mime_multipart_get_part(alternatives, i), depth + 1);
        if (rank >= 0 && (chosen < 0 || rank < best)) {
            chosen = i;
            best = rank;
        }
    }
    return chosen;
}

// The words of a text part: an HTML part made text, any other as it stands.
std::string TextPartWords(GMimePart* part, const std::string& raw, MailRead* read)
{
    std::string text = DecodedText(part, raw);
    return IsType(GMIME_OBJECT(part), "text", "html") ? HtmlText(text, read) : text;
}

// Walks the parts below `part`: the words of those shown go to the body,
// forwarded messages and attached files (wherever they lie) are read later.
void CollectParts(GMimeObject* part, PartPlace place, MessageParts* parts, MailRead* read)
{
    if (read->cut || read->timeUp) return;
    if (place.depth > kMailDepth) {
        read->tooDeep = true;
        return;
    }
    if (GMIME_IS_MULTIPART(part)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(part);
        int chosen =
            IsType(part, "multipart", "alternative") ? PlainestAlternative(multipart, place.depth) : -1;
        bool related = IsType(part, "multipart", "related");
        int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; i++) {
            PartPlace below{place.depth + 1, place.shown && (chosen < 0 || i == chosen), related};
            CollectParts(g_mime_multipart_get_part(multipart, i), below, parts, read);
        }
        return;
    }
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        if (message) parts->later.push_back(LaterPart{GMIME_OBJECT(message), place.depth + 1});
        return;
    }
    if (!GMIME_IS_PART(part)) return;
    if (!IsAttachment(part)) {
        if (place.shown) {
            GMimePart* leaf = GMIME_PART(part);
            AppendLine(&parts->body, TextPartWords(leaf, PartBytes(leaf), read), read);
        }
        return;
    }
    // A picture of the HTML beside it is no file of its own.
    if (place.related && !g_mime_part_is_attachment(GMIME_PART(part))) return;
    parts->later.push_back(LaterPart{part, place.depth});
}

// The name a mail reader gives an attached file: its file name, else its
// type.
std::string AttachmentName(GMimePart* part)
{
    const char* fileName = g_mime_part_get_filename(part);
    std::string name;
    if (fileName && *fileName) {
        name = ToUtf8(fileName, std::string());
    } else {
        GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part));
        char* mimeType = type ? g_mime_content_type_get_mime_type(type) : nullptr;
        name = mimeType ? mimeType : "attachment";
        g_free(mimeType);
    }
    char room[256];
    CopyField(room, sizeof room, name);
    return room;
}

// Appends the words of an attached file under the line that names it, on
// lines of their own, without the blank lines at their end.
void AppendNamed(std::string* text, const std::string& nameLine, const std::string& words, MailRead* read)
{
    size_t end = words.find_last_not_of(" \t\r\n\f\v");
    if (end == std::string::npos) return;
    AppendText(text, nameLine + words.substr(0, end + 1) + "\n", read);
}

// True when the reader of an attachment stopped at `note`, a bound of the
// whole mail's.
bool StoppedAt(const DocumentText& made, const std::string& note)
{
    return made.status == TEXT_MADE ? made.note == note : made.reason == TooLargeReason(note);
}

// An attached document of a kind the readers know, read by its reader
// within what the mail's budget has left: the text's room, its seconds.
void AppendDocument(const std::string& bytes, ContentKind kind, const std::string& name,
                    const std::string& nameLine, std::string* text, MailRead* read)
{
    size_t used = text->size() + nameLine.size();
    if (used >= read->work->textCap) {
        read->cut = true;
        return;
    }
    TextWork within = *read->work;
    within.textCap -= used;
    DocumentText made{TEXT_BYTES, kind, std::string(), std::string(), std::string(), 0, 0, std::string()};
    MakeTextWithin((const unsigned char*)bytes.data(), bytes.size(), kind, read->kindOf, *read->options,
                   within, &made);
    if (made.ocr) read->ocr = true;
    if (StoppedAt(made, SizeNote(within))) read->cut = true;
    if (StoppedAt(made, SecondsNote(within))) read->timeUp = true;
    if (made.status == TEXT_FAILED && !read->cut && !read->timeUp)
        read->notes.push_back(name + " not read: " + made.reason);
    if (made.status != TEXT_MADE) return;
    if (!made.note.empty() && !read->cut && !read->timeUp) read->notes.push_back(name + ": " + made.note);
    AppendNamed(text, nameLine, made.text, read);
}

// An attached file: a document of a kind the readers know by its content,
// else a text file (or a mail saved as a file) by its words.
void AppendAttachment(GMimePart* part, std::string* text, MailRead* read)
{
    std::string bytes = PartBytes(part);
    ContentKind kind = read->kindOf((const unsigned char*)bytes.data(), bytes.size());
    std::string name = AttachmentName(part);
    std::string nameLine = "\n--- " + name + " ---\n";
    if (kind != KIND_OTHER && kind != KIND_MAIL)
        AppendDocument(bytes, kind, name, nameLine, text, read);
    else if (kind == KIND_MAIL || IsType(GMIME_OBJECT(part), "text", "*"))
        AppendNamed(text, nameLine, TextPartWords(part, bytes, read), read);
}

// A message's main headers and words, then each message it forwards (a
// blank line before it) and each file it carries, in the order they lie.
void AppendMessageText(GMimeMessage* message, int depth, std::string* text, MailRead* read)
{
    if (depth > kMailDepth) {
        read->tooDeep = true;
        return;
    }
    std::string head;
    AppendAddresses(&head, "From", g_mime_message_get_from(message));
    AppendAddresses(&head, "To", g_mime_message_get_to(message));
    AppendAddresses(&head, "Cc", g_mime_message_get_cc(message));
    AppendHeader(&head, "Subject", g_mime_message_get_subject(message));
    AppendHeader(&head, "Date", g_mime_object_get_header(GMIME_OBJECT(message), "Date"));
    if (!head.empty()) head.push_back('\n');
    MessageParts parts;
    GMimeObject* body = g_mime_message_get_mime_part(message);
    if (body) CollectParts(body, PartPlace{depth + 1, true, false}, &parts, read);
    AppendLine(text, head + parts.body, read);
    if (!text->empty() && text->back() != '\n') AppendText(text, "\n", read);
    for (const LaterPart& later : parts.later) {
        if (read->cut || read->timeUp) return;
        if (TextTimeUp(*read->work)) {
            read->timeUp = true;
            return;
        }
        if (GMIME_IS_MESSAGE(later.part)) {
            AppendText(text, "\n", read);
            AppendMessageText(GMIME_MESSAGE(later.part), later.depth, text, read);
        } else {
            AppendAttachment(GMIME_PART(later.part), text, read);
        }
    }
}

// The note of a mail: the bound it was cut at, the attachments cut short
// or not read, the parts too deep; "" when it is whole.
std::string MailNote(const MailRead& read)
{
    std::vector<std::string> notes;
    if (read.cut || read.timeUp) notes.push_back(read.cut ? SizeNote(*read.work) : SecondsNote(*read.work));
    notes.insert(notes.end(), read.notes.begin(), read.notes.end());
    if (read.tooDeep)
        notes.push_back("parts nested more than " + std::to_string(kMailDepth) + " deep not read");
    std::string note;
    for (const std::string& n : notes) note += (note.empty() ? "" : "; ") + n;
    return note;
}

// The text of a parsed message, or TEXT_BYTES for one without MIME headers.
void ReadMessage(GMimeMessage* message, MailRead* read, DocumentText* out)
{
    // A message without MIME headers is plain text as it stands (a memo with
    // To, From and Subject lines, an old mail): its stored bytes are its text,
    // shown and searched as they are.
    GMimeObject* object = GMIME_OBJECT(message);
    if (!g_mime_object_get_header(object, "MIME-Version") &&
        !g_mime_object_get_header(object, "Content-Type") &&
        !g_mime_object_get_header(object, "Content-Transfer-Encoding")) {
        out->status = TEXT_BYTES;
        return;
    }
    AppendMessageText(message, 0, &out->text, read);
    out->ocr = read->ocr;
    if (read->cut || read->timeUp) {
        CutText(out, read->cut ? SizeNote(*read->work) : SecondsNote(*read->work));
        if (out->status == TEXT_MADE) out->note = MailNote(*read);
        return;
    }
    out->status = TEXT_MADE;
    out->note = MailNote(*read);
}

}  // namespace

void MakeMailText(const unsigned char* bytes, size_t size, ContentKindRoutine kindOf,
                  const TextOptions& options, const TextWork& work, DocumentText* out)
{
    InitGMime();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer((const char*)bytes, size);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    // Header bytes that are neither an encoded word nor UTF-8 are read as
    // Windows-1252, as the bodies are. The options are kept until the
    // message is released, whatever of them GMime holds on to.
    GMimeParserOptions* parsing = g_mime_parser_options_new();
    const char* fallback[] = {"UTF-8", "WINDOWS-1252", nullptr};
    g_mime_parser_options_set_fallback_charsets(parsing, fallback);
    GMimeMessage* message = g_mime_parser_construct_message(parser, parsing);
    g_object_unref(parser);
    if (message) {
        MailRead read{&work, &options, kindOf, false, false, false, false, {}};
        ReadMessage(message, &read, out);
        g_object_unref(message);
    } else {
        FailText(out, TEXT_FAILURE_DAMAGED, "damaged");
    }
    g_mime_parser_options_free(parsing);
}
