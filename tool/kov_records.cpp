// The records of kov list and kov search: the program's DocumentLines, or one
// row of fields per document as tab-separated values or JSON.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "extract/extract.h"
#include "platform/kernel/text.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

const char* const fieldNames[] = {"id",   "name",    "size",    "date",     "to",
                                  "from", "subject", "deleted", "external", "source"};
const int DOC_FIELDS = 9;
// The same names as JSON keys, each after the separator in front of it.
const std::string_view jsonKeys[] = {"\"id\": ",      ", \"name\": ",     ", \"size\": ",
                                     ", \"date\": ",    ", \"to\": ",       ", \"from\": ",
                                     ", \"subject\": ", ", \"deleted\": ",  ", \"external\": ",
                                     ", \"source\": "};

// The fields a record has: the document's, and the source where asked for.
int FieldCount(const KovOutput* o)
{
    return o->source ? DOC_FIELDS + 1 : DOC_FIELDS;
}

// A stored text field without the NUL and the blanks that pad it.
size_t TrimmedLength(const char* field, size_t room)
{
    // A field filled to its last byte may have no NUL, so the search stops at `room`. A field of
    // blanks alone gives 0.
    size_t length = strnlen(field, room);
    while (length > 0 && field[length - 1] == ' ') length--;
    return length;
}

// A decoded line as a terminal may show it: each control character, C0 or C1,
// as "?", as ls shows them.
void AppendShown(const std::string& text, std::string* out)
{
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        if (c < 0x20 || c == 0x7F) {
            // A C1 character takes two bytes in UTF-8, so both give way to a single "?": C2 85
            // becomes "?", while C2 A9 passes whole.
            out->push_back('?');
        } else if (c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] < 0xA0) {
            out->push_back('?');
            i++;
        } else {
            out->push_back((char)c);
        }
    }
}

// Tabs, line breaks and "\" escaped as C writes them, every other control
// character (C0, DEL, C1) as \xHH of its code, so that no field reaches a
// terminal raw.
void AppendTsv(const std::string& text, std::string* out)
{
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        unsigned code = c;
        bool control = c < 0x20 || c == 0x7F;
        // A C1 character is U+0080 to U+009F: 0xC2 and one byte below 0xA0.
        if (c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] < 0xA0) {
            code = (unsigned char)text[++i];
            control = true;
        }
        // For a C1 character `code` is its second byte, 0x80 to 0x9F, which matches no case here
        // and so reaches the hex form: C2 85 is written as \x85, and ESC as \x1b.
        switch (code) {
        case '\t': out->append("\\t"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '\\': out->append("\\\\"); break;
        default:
            if (control) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
                out->append(escaped);
            } else {
                out->push_back((char)c);
            }
        }
    }
}

// A JSON string: the runs that need no escape appended whole.
void AppendJsonString(const std::string& text, std::string* out)
{
    out->push_back('"');
    size_t run = 0;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char u = (unsigned char)text[i];
        if (u >= 0x20 && u != 0x7F && u != '"' && u != '\\') continue;
        out->append(text, run, i - run);
        run = i + 1;
        if (u == '"' || u == '\\') {
            out->push_back('\\');
            out->push_back((char)u);
        } else if (u == '\n') {
            out->append("\\n");
        } else if (u == '\t') {
            out->append("\\t");
        } else if (u == '\r') {
            out->append("\\r");
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out->append(escaped);
        }
    }
    out->append(text, run, text.size() - run);
    out->push_back('"');
}

void AppendNumber(unsigned long value, std::string* out)
{
    char digits[24];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out->append(digits, (size_t)(r.ptr - digits));
}

void WriteRecord(const KovOutput* o, const std::string& record)
{
    std::fwrite(record.data(), 1, record.size(), stdout);
    // JSON records bring their own separators; the other formats end in a newline, or in a NUL
    // with --null.
    if (o->format != KOV_JSON) std::fputc(o->nul ? 0 : '\n', stdout);
}

// The fields of a record, decoded. One set serves every record, so that a
// long listing does not allocate them afresh for each document.
struct Fields {
    std::string text[DOC_FIELDS + 1];
};
Fields fields;
std::string recordText;  // the record being written

// A stored text as kov writes it: UTF-8 by the text layer's one rule, or
// the bytes themselves with --raw.
void AppendText(const KovOutput* o, const char* bytes, size_t length, std::string* out)
{
    if (o->raw)
        out->append(bytes, length);
    else
        TextToUtf8(bytes, length, out);
}

void FillFields(const KovOutput* o, const DocNode* node, const char* source, Fields* f)
{
    for (std::string& text : f->text) text.clear();
    if (o->source && source) AppendText(o, source, std::strlen(source), &f->text[DOC_FIELDS]);
    AppendNumber(node->docId, &f->text[0]);
    char name[REBUILT_NAME_ROOM];
    RebuildFileName(node->fileName, name, sizeof name);
    AppendText(o, name, std::strlen(name), &f->text[1]);
    AppendNumber(node->size, &f->text[2]);
    char date[11];
    KovIsoDate(node->year, node->month, node->day, date);
    f->text[3].assign(date, strnlen(date, sizeof date));
    AppendText(o, node->to, TrimmedLength(node->to, sizeof node->to), &f->text[4]);
    AppendText(o, node->from, TrimmedLength(node->from, sizeof node->from), &f->text[5]);
    AppendText(o, node->subject, TrimmedLength(node->subject, sizeof node->subject), &f->text[6]);
    f->text[7] = node->flags & FLAG_DELETED ? "1" : "0";
    f->text[8] = node->flags & FLAG_EXTERNAL ? "1" : "0";
}

// True until the first JSON record of a list is built; one flag for the process, so two JSON lists
// cannot be written interleaved.
bool firstRecord = true;

}  // namespace

void KovAppendJsonString(const std::string& text, std::string* out)
{
    AppendJsonString(text, out);
}

// Returns 1 on an exact, case-sensitive match. On 0 `*format` keeps its earlier value.
int KovParseFormat(const char* text, KovFormat* format)
{
    if (std::strcmp(text, "columns") == 0)
        *format = KOV_COLUMNS;
    else if (std::strcmp(text, "tsv") == 0)
        *format = KOV_TSV;
    else if (std::strcmp(text, "json") == 0)
        *format = KOV_JSON;
    else
        return 0;
    return 1;
}

// Returns 0 when the option was taken, -1 when it is not a record option and the caller must
// handle it, or else the status of a usage error.
int KovRecordOption(char** argv, int c, KovOutput* out)
{
    switch (c) {
    case KOV_OPT_FORMAT:
        if (KovParseFormat(optarg, &out->format)) return 0;
        return KovUsageError(argv[0], "--format takes columns, tsv or json");
    case 'z': out->nul = true; return 0;
    case KOV_OPT_RAW: out->raw = true; return 0;
    default: return -1;
    }
}

// Called after all options are read, since --format may come after --null or --raw. No clash is -1
// because the caller returns any status from 0 up.
int KovRecordOptionsClash(char** argv, const KovOutput* out)
{
    if (out->nul && out->format == KOV_JSON)
        return KovUsageError(argv[0], "--null does not go with --format=json");
    if (out->raw && out->format == KOV_JSON)
        return KovUsageError(argv[0], "--raw does not go with --format=json");
    return -1;
}

void KovIsoDate(int year, int month, int day, char* out)
{
    static const int monthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    out[0] = 0;
    if (year < 0 || year > 255 || month < 1 || month > 12 || day < 1) return;
    int full = 1900 + year;
    bool leap = (full % 4 == 0 && full % 100 != 0) || full % 400 == 0;
    int days = month == 2 && !leap ? 28 : monthDays[month - 1];
    if (day > days) return;
    // Written digit by digit: a listing writes one for every document.
    const int digits[8] = {full / 1000, full / 100 % 10, full / 10 % 10, full % 10,
                           month / 10,  month % 10,      day / 10,       day % 10};
    const int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 8; i++) out[at[i]] = (char)('0' + digits[i]);
    out[4] = out[7] = '-';
    out[10] = 0;
}

void KovBeginRecords(KovOutput* o)
{
    firstRecord = true;
    if (o->format == KOV_JSON) {
        if (!o->lines) std::fputc('[', stdout);
        return;
    }
    std::string header;
    if (o->format == KOV_TSV) {
        for (int i = 0; i < FieldCount(o); i++) {
            if (i) header.push_back('\t');
            header.append(fieldNames[i]);
        }
    } else {
        char line[DOC_LINE_ROOM];
        BuildHeaderLine(o->columns, line);
        header = line;
        if (o->source) header.append(" Source");
    }
    WriteRecord(o, header);
}

void KovPrintRecord(KovOutput* o, const DocNode* node, const char* source)
{
    std::string& record = recordText;
    record.clear();
    if (o->format == KOV_COLUMNS) {
        char line[DOC_LINE_ROOM];
        int length = BuildDocumentLine(node, o->columns, line);
        std::string decoded;
        AppendText(o, line, (size_t)length, &decoded);
        if (o->source && source) {
            decoded.push_back(' ');
            AppendText(o, source, std::strlen(source), &decoded);
        }
        if (o->raw)
            record = decoded;
        else
            AppendShown(decoded, &record);
        WriteRecord(o, record);
        return;
    }
    Fields& f = fields;
    FillFields(o, node, source, &f);
    if (o->format == KOV_TSV) {
        for (int i = 0; i < FieldCount(o); i++) {
            if (i) record.push_back('\t');
            AppendTsv(f.text[i], &record);
        }
        WriteRecord(o, record);
        return;
    }
    if (!o->lines) record.append(firstRecord ? "\n" : ",\n");
    firstRecord = false;
    record.append(o->lines ? "{" : "  {");
    for (int i = 0; i < FieldCount(o); i++) {
        record.append(jsonKeys[i]);
        bool number = i == 0 || i == 2;
        bool flag = i == 7 || i == 8;
        if (number)
            record.append(f.text[i]);
        else if (flag)
            record.append(node->flags & (i == 7 ? FLAG_DELETED : FLAG_EXTERNAL) ? "true" : "false");
        else
            AppendJsonString(f.text[i], &record);
    }
    record.push_back('}');
    if (o->lines) record.push_back('\n');
    WriteRecord(o, record);
}

void KovEndRecords(KovOutput* o)
{
    // An array without records closes on the same line as "[]"; otherwise the last record still
    // lacks its newline, which is written before the bracket.
    if (o->format == KOV_JSON && !o->lines) std::fputs(firstRecord ? "]\n" : "\n]\n", stdout);
}
