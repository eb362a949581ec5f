// The records of kov list and kov search: the program's DocumentLines, or one
// row of fields per document as tab-separated values or JSON.
#include <cstdio>
#include <cstring>
#include <string>

#include "extract/extract.h"
#include "platform/kernel/text.h"
#include "state/state.h"
#include "tool/kov.h"

namespace {

const char* const fieldNames[] = {"id",   "name",    "size",    "date",     "to",
                                  "from", "subject", "deleted", "external", "source"};
const int DOC_FIELDS = 9;

// The fields a record has: the document's, and the source where asked for.
int FieldCount(const KovOutput* o)
{
    return o->source ? DOC_FIELDS + 1 : DOC_FIELDS;
}

// A stored text field without the NUL and the blanks that pad it.
size_t TrimmedLength(const char* field, size_t room)
{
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

void AppendJsonString(const std::string& text, std::string* out)
{
    out->push_back('"');
    for (char c : text) {
        unsigned char u = (unsigned char)c;
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(c);
        } else if (c == '\n') {
            out->append("\\n");
        } else if (c == '\t') {
            out->append("\\t");
        } else if (c == '\r') {
            out->append("\\r");
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out->append(escaped);
        } else {
            out->push_back(c);
        }
    }
    out->push_back('"');
}

void WriteRecord(const KovOutput* o, const std::string& record)
{
    std::fwrite(record.data(), 1, record.size(), stdout);
    if (o->format != KOV_JSON) std::fputc(o->nul ? 0 : '\n', stdout);
}

// The fields of a record, decoded.
struct Fields {
    std::string text[DOC_FIELDS + 1];
};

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
    if (o->source && source) AppendText(o, source, std::strlen(source), &f->text[DOC_FIELDS]);
    char number[16];
    std::snprintf(number, sizeof number, "%u", (unsigned)node->docId);
    f->text[0] = number;
    char name[REBUILT_NAME_ROOM];
    RebuildFileName(node->fileName, name, sizeof name);
    AppendText(o, name, std::strlen(name), &f->text[1]);
    std::snprintf(number, sizeof number, "%lu", (unsigned long)node->size);
    f->text[2] = number;
    char date[11];
    KovIsoDate(node->year, node->month, node->day, date);
    f->text[3] = date;
    AppendText(o, node->to, TrimmedLength(node->to, sizeof node->to), &f->text[4]);
    AppendText(o, node->from, TrimmedLength(node->from, sizeof node->from), &f->text[5]);
    AppendText(o, node->subject, TrimmedLength(node->subject, sizeof node->subject), &f->text[6]);
    f->text[7] = node->flags & FLAG_DELETED ? "1" : "0";
    f->text[8] = node->flags & FLAG_EXTERNAL ? "1" : "0";
}

bool firstRecord = true;

}  // namespace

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
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", full, month, day);
    std::memcpy(out, text, 11);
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
    std::string record;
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
    Fields f;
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
    for (int i = 0; i < FieldCount(o); i++) {
        record.append(i ? ", \"" : o->lines ? "{\"" : "  {\"");
        record.append(fieldNames[i]);
        record.append("\": ");
        bool number = i == 0 || i == 2;
        bool flag = i == 7 || i == 8;
        if (number)
            record.append(f.text[i]);
        else if (flag)
            record.append(f.text[i] == "1" ? "true" : "false");
        else
            AppendJsonString(f.text[i], &record);
    }
    record.push_back('}');
    if (o->lines) record.push_back('\n');
    WriteRecord(o, record);
}

void KovEndRecords(KovOutput* o)
{
    if (o->format == KOV_JSON && !o->lines) std::fputs(firstRecord ? "]\n" : "\n]\n", stdout);
}
