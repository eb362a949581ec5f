/*
 * Builds PDFs, Office and OpenDocument packages, mail messages and scanned pages, and hands each
 * back as a string of file bytes or as grey pixels. The PDF makers collect object bodies in a
 * PdfObjects, link them by number through Ref, and call Build last, when each byte offset can be
 * worked out. The zip makers all end in MakeZip, which writes a file into the given directory and
 * reads it back. For scans, RenderPdfPage turns a PDF into a GreyImage, and the Encode functions
 * copy that into a Leptonica PIX and write it out in the chosen format.
 */
#include "fixtures.h"

#include <leptonica/allheaders.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <stdlib.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <algorithm>
#include <sstream>

namespace {

// compressBound gives the worst-case size, so the buffer has room even for data that does not
// shrink. `room` goes in as the capacity and comes back as the length used, which is why the
// string is cut to it afterwards. The output has the zlib wrapper that FlateDecode expects.
std::string Deflate(const std::string& data)
{
    uLongf room = compressBound(data.size());
    std::string out(room, '\0');
    compress2((Bytef*)&out[0], &room, (const Bytef*)data.data(), data.size(), 9);
    out.resize(room);
    return out;
}

// /Length counts the bytes as stored, so it is taken after compression. The line break before
// endstream is not part of the data and is not counted.
std::string Stream(const std::string& dict, const std::string& data, bool flate)
{
    std::string d = flate ? Deflate(data) : data;
    return "<< " + dict + (flate ? " /Filter /FlateDecode" : "") + " /Length " + std::to_string(d.size()) +
           " >>\nstream\n" + d + "\nendstream";
}

// An object's number is its index in `bodies` plus one, because PDF keeps number 0 for the head of
// the free list. Objects are never removed, so a number once given out stays valid.
struct PdfObjects {
    std::vector<std::string> bodies;
    // Gives out a number before the body is known, so that pages can name their parent while the
    // parent still waits for its list of pages. The body stays empty until Set fills it, which
    // must happen before Build.
    int Reserve()
    {
        bodies.push_back("");
        return (int)bodies.size();
    }
    int Add(const std::string& body)
    {
        bodies.push_back(body);
        return (int)bodies.size();
    }
    // `id` must be a number that Reserve or Add returned on this same PdfObjects, since it is used
    // as an index directly.
    void Set(int id, const std::string& body)
    {
        bodies[id - 1] = body;
    }
    // Writes the objects in number order and notes where each one begins, since the
    // cross-reference table needs those byte offsets. Call it after the last Add or Set. An `info`
    // of 0 leaves /Info out of the trailer.
    std::string Build(int root, int info) const
    {
        // The comment line of bytes above 127 tells programs that move the file that it is binary.
        // The two header lines take 15 bytes, so object 1 begins at offset 15.
        std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < bodies.size(); i++) {
            offsets.push_back(pdf.size());
            pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
        }
        size_t xref = pdf.size();
        // The table has one entry more than there are objects, for number 0. With five objects the
        // line reads "0 6".
        pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t off : offsets) {
            char line[32];
            // A cross-reference entry must be exactly 20 bytes, so the space before the newline is
            // needed. Offset 15 becomes "0000000015 00000 n " and a line feed.
            snprintf(line, sizeof line, "%010zu 00000 n \n", off);
            pdf += line;
        }
        pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root " + std::to_string(root) +
               " 0 R";
        if (info) pdf += " /Info " + std::to_string(info) + " 0 R";
        pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return pdf;
    }
};

std::string Ref(int id)
{
    return std::to_string(id) + " 0 R";
}

// `top` is the baseline of the first line in points from the bottom of the page, and T* moves down
// by the leading of 28. For "a" and "b" on two lines and a top of 740 the result is "BT /F1 24 Tf
// 28 TL 36 740 Td (a) Tj T* (b) Tj ET". The page that uses it must have a font resource named F1.
std::string TextContent(const std::string& lines, int top)
{
    std::string content = "BT /F1 24 Tf 28 TL 36 " + std::to_string(top) + " Td";
    std::istringstream in(lines);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // Td has already placed the first line, so only the later ones move down. An empty line in
        // between still gets its T* and leaves a gap.
        content += first ? " " : " T* ";
        content += PdfLiteral(line) + " Tj";
        first = false;
    }
    return content + " ET";
}

// Quotes pass through unchanged, which is fine in element text but means a value bound for a
// quoted attribute must not contain a double quote.
std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace

// Parentheses and backslashes get a backslash in front, as a bare one could end the string early
// or start an escape. All other bytes go in as they are.
std::string PdfLiteral(const std::string& bytes)
{
    std::string out = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + ")";
}

// Decodes the UTF-8 to code points first, then writes each as one or two UTF-16 units of four hex
// digits. The input must be well-formed, as continuation bytes are taken on trust from the lead
// byte. The euro sign, E2 82 AC, gives 2, then 0x82, then 0x20AC, so the result is "<FEFF20AC>".
std::string PdfUtf16(const std::string& utf8)
{
    std::vector<unsigned long> points;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        // The lead byte alone tells the length of the sequence, and the mask on the next line
        // strips its length bits.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned long p = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n; k++) p = (p << 6) | ((unsigned char)utf8[i + k] & 0x3F);
        points.push_back(p);
        i += n;
    }
    std::string hex = "<FEFF";
    char buf[16];
    for (unsigned long p : points) {
        if (p >= 0x10000) {
            // Code points past 0xFFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600, whose
            // upper ten bits are 0x3D and lower ten 0x200, giving D83D and DE00. The high half is
            // appended here and the low half by the line shared with the other branch.
            p -= 0x10000;
            snprintf(buf, sizeof buf, "%04lX", 0xD800 + (p >> 10));
            hex += buf;
            snprintf(buf, sizeof buf, "%04lX", 0xDC00 + (p & 0x3FF));
        } else {
            snprintf(buf, sizeof buf, "%04lX", p);
        }
        hex += buf;
    }
    return hex + ">";
}

// The German title, "not this one", stands before the x-default one, so a reader that just takes
// the first entry gets the wrong title. The given creator comes first in its ordered list, with a
// second one after it.
std::string XmpPacket(const std::string& title, const std::string& creator)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"de\">Nicht dieser</rdf:li>"
           "<rdf:li xml:lang=\"x-default\">" +
           XmlEscape(title) +
           "</rdf:li></rdf:Alt></dc:title>"
           "<dc:creator><rdf:Seq><rdf:li>" +
           XmlEscape(creator) +
           "</rdf:li><rdf:li>Second Author</rdf:li></rdf:Seq></dc:creator>"
           "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// `had_` tells a TZ that was unset from one that was set but empty, so that the destructor can
// bring back either state. The environment belongs to the whole process, so other threads see the
// change too.
ScopedZone::ScopedZone(const char* tz) : had_(getenv("TZ") != nullptr)
{
    // Copied before setenv runs, because the pointer from getenv may not hold its old value
    // afterwards.
    if (had_) old_ = getenv("TZ");
    setenv("TZ", tz, 1);
    // Makes the C library take up the new TZ now, as not every time function rereads it.
    tzset();
}

// Zones that are nested must end in reverse order, as scopes do, or an outer one's value would be
// put back too early.
ScopedZone::~ScopedZone()
{
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

std::string XmpCreateDate(const std::string& date, bool asAttribute)
{
    std::string description = "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
    // The attribute form closes the description tag at once, while the element form leaves it open
    // for the child and then closes it.
    description += asAttribute
                       ? " xmp:CreateDate=\"" + XmlEscape(date) + "\"/>"
                       : "><xmp:CreateDate>" + XmlEscape(date) + "</xmp:CreateDate></rdf:Description>";
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
           description + "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Lays out the text pages first and the image pages after them. Numbers 1 and 2 are reserved for
// the catalog and the page tree, since each page names its parent before the list of pages is
// complete.
std::string MakePdf(const PdfSpec& spec)
{
    PdfObjects o;
    int catalog = o.Reserve();
    int pages = o.Reserve();
    int font = o.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::vector<int> kids;
    for (const std::string& lines : spec.pageLines) {
        // With the first baseline at 740 and steps of 28, the 27th line stands at 12 points and
        // later ones fall below the page.
        int content = o.Add(Stream("", TextContent(lines, 740), true));
        kids.push_back(o.Add("<< /Type /Page /Parent " + Ref(pages) +
                             " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + Ref(font) +
                             " >> >> /Contents " + Ref(content) + " >>"));
    }
    // Without pixels no image page is made, whatever `imagePages` says. With them, there must be
    // imageWidth times imageHeight bytes, the size that the image dictionary declares.
    if (!spec.imagePixels.empty()) {
        std::string pixels(spec.imagePixels.begin(), spec.imagePixels.end());
        int image = o.Add(Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(spec.imageWidth) +
                                     " /Height " + std::to_string(spec.imageHeight) +
                                     " /ColorSpace /DeviceGray /BitsPerComponent 8",
                                 pixels, true));
        // Converts pixels at 300 dpi to points at 72 per inch: a width of 2550 pixels gives 612
        // points.
        double w = spec.imageWidth * 72.0 / 300, h = spec.imageHeight * 72.0 / 300;
        char draw[128];
        // PDF draws an image into a square of one unit, so the matrix stretches that square over
        // the whole page.
        snprintf(draw, sizeof draw, "q %.2f 0 0 %.2f 0 0 cm /Im1 Do Q", w, h);
        int content = o.Add(Stream("", draw, true));
        char box[64];
        snprintf(box, sizeof box, "[0 0 %.2f %.2f]", w, h);
        // The pages share one image object and one content stream, so more pages add only small
        // page objects.
        for (int i = 0; i < spec.imagePages; i++)
            kids.push_back(o.Add("<< /Type /Page /Parent " + Ref(pages) + " /MediaBox " + box +
                                 " /Resources << /XObject << /Im1 " + Ref(image) + " >> >> /Contents " +
                                 Ref(content) + " >>"));
    }
    std::string kidList;
    for (int k : kids) kidList += Ref(k) + " ";
    o.Set(pages, "<< /Type /Pages /Kids [" + kidList + "] /Count " + std::to_string(kids.size()) + " >>");
    std::string catalogBody = "<< /Type /Catalog /Pages " + Ref(pages);
    // The packet is stored without compression, so its text stands readable in the file.
    if (!spec.xmp.empty())
        catalogBody += " /Metadata " + Ref(o.Add(Stream("/Type /Metadata /Subtype /XML", spec.xmp, false)));
    o.Set(catalog, catalogBody + " >>");
    int info = 0;
    // The title, author and date go in unescaped because they are already PDF string tokens, as
    // PdfLiteral and PdfUtf16 return. If all three are empty, `info` stays 0 and the file has no
    // information dictionary.
    if (!spec.infoTitle.empty() || !spec.infoAuthor.empty() || !spec.infoCreationDate.empty()) {
        std::string body = "<<";
        if (!spec.infoTitle.empty()) body += " /Title " + spec.infoTitle;
        if (!spec.infoAuthor.empty()) body += " /Author " + spec.infoAuthor;
        if (!spec.infoCreationDate.empty()) body += " /CreationDate " + spec.infoCreationDate;
        info = o.Add(body + " /Producer (the test) >>");
    }
    return o.Build(catalog, info);
}

// `content` must be ready PDF operators, as nothing here escapes or positions it. PDF allows only
// multiples of 90 for /Rotate.
std::string PdfOfContent(const std::string& content, double width, double height, int rotate)
{
    PdfObjects o;
    int catalog = o.Reserve();
    int pages = o.Reserve();
    int font = o.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    int stream = o.Add(Stream("", content, true));
    char box[80];
    snprintf(box, sizeof box, "[0 0 %.2f %.2f]", width, height);
    int page =
        o.Add("<< /Type /Page /Parent " + Ref(pages) + " /Rotate " + std::to_string(rotate) + " /MediaBox " +
              box + " /Resources << /Font << /F1 " + Ref(font) + " >> >> /Contents " + Ref(stream) + " >>");
    o.Set(pages, "<< /Type /Pages /Kids [" + Ref(page) + "] /Count 1 >>");
    o.Set(catalog, "<< /Type /Catalog /Pages " + Ref(pages) + " >>");
    return o.Build(catalog, 0);
}

// The answer is also empty when qpdf ends with any status but 0. Both plain.pdf and locked.pdf are
// written into `dir`, so a later call with the same directory replaces them.
std::string EncryptPdf(const std::string& pdf, const std::string& dir)
{
    if (system("command -v qpdf >/dev/null 2>&1") != 0) return std::string();
    WriteFile(dir + "/plain.pdf", pdf);
    std::string cmd =
        "qpdf --encrypt secret owner 256 -- '" + dir + "/plain.pdf' '" + dir + "/locked.pdf' 2>/dev/null";
    if (system(cmd.c_str()) != 0) return std::string();
    return ReadFile(dir + "/locked.pdf");
}

// Each call writes the same made.zip in `dir`, replacing the one before it. An empty answer means
// that the archive could not be opened or written.
std::string MakeZip(const std::vector<ZipPart>& parts, const std::string& dir)
{
    std::string path = dir + "/made.zip";
    remove(path.c_str());
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) return std::string();
    for (const ZipPart& p : parts) {
        // The last argument, 0, leaves the bytes owned by `parts`. libzip reads them only in
        // zip_close, so they must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(za, p.bytes.data(), p.bytes.size(), 0);
        zip_int64_t index = zip_file_add(za, p.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (p.stored) zip_set_file_compression(za, (zip_uint64_t)index, ZIP_CM_STORE, 0);
    }
    // The archive is written here, not while entries are added. A failed zip_close does not free
    // the handle, so zip_discard has to.
    if (zip_close(za) != 0) {
        zip_discard(za);
        return std::string();
    }
    return ReadFile(path);
}

// A run that is exactly one tab becomes a w:tab element, and any other run becomes bold text.
// xml:space="preserve" keeps spaces at the ends of a run, which matter when a sentence is split
// over several. Empty properties are left out altogether.
std::string MakeDocx(const std::vector<std::vector<std::string>>& paragraphs, const std::string& title,
                     const std::string& subject, const std::string& creator, const std::string& dir)
{
    std::string body;
    for (const auto& runs : paragraphs) {
        body += "<w:p>";
        for (const std::string& run : runs) {
            if (run == "\t")
                body += "<w:r><w:tab/></w:r>";
            else
                body += "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">" + XmlEscape(run) +
                        "</w:t></w:r>";
        }
        body += "</w:p>";
    }
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body>" +
        body + "<w:sectPr/></w:body></w:document>";
    std::string core =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
    if (!title.empty()) core += "<dc:title>" + XmlEscape(title) + "</dc:title>";
    if (!subject.empty()) core += "<dc:subject>" + XmlEscape(subject) + "</dc:subject>";
    if (!creator.empty()) core += "<dc:creator>" + XmlEscape(creator) + "</dc:creator>";
    core += "</cp:coreProperties>";
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    // The content types entry goes first, and the test for damaged files depends on that: once the
    // file is cut in half, the first entry is what names the format.
    return MakeZip({{"[Content_Types].xml", types, false},
                    {"_rels/.rels", "<Relationships/>", false},
                    {"word/document.xml", document, false},
                    {"docProps/core.xml", core, false}},
                   dir);
}

// `bodyXml` is inserted as it is, so it must be well-formed and can use only the office and text
// prefixes declared here. The other values are escaped, and left out when empty.
std::string MakeOdt(const std::string& bodyXml, const std::string& title, const std::string& subject,
                    const std::string& initialCreator, const std::string& creator, const std::string& dir)
{
    std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:text>" +
        bodyXml +
        "</office:text></office:body>"
        "</office:document-content>";
    std::string meta =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\"><office:meta>";
    if (!title.empty()) meta += "<dc:title>" + XmlEscape(title) + "</dc:title>";
    if (!subject.empty()) meta += "<dc:subject>" + XmlEscape(subject) + "</dc:subject>";
    if (!creator.empty()) meta += "<dc:creator>" + XmlEscape(creator) + "</dc:creator>";
    if (!initialCreator.empty())
        meta += "<meta:initial-creator>" + XmlEscape(initialCreator) + "</meta:initial-creator>";
    meta += "</office:meta></office:document-meta>";
    // ODF wants mimetype first and uncompressed, so that the type can be read as plain bytes near
    // the start of the file.
    return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text", true},
                    {"META-INF/manifest.xml", "<manifest:manifest/>", false},
                    {"content.xml", content, false},
                    {"meta.xml", meta, false}},
                   dir);
}

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits, with "="
// for digits that have no input. "Ma" is 0x4D6100, whose digits 19, 22 and 4 give "TWE=".
std::string Base64(const std::string& in)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16;
        if (i + 1 < in.size()) v |= (unsigned char)in[i + 1] << 8;
        if (i + 2 < in.size()) v |= (unsigned char)in[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? alphabet[v & 63] : '=';
        // A full line is 76 characters and its CR LF makes 78, so the remainder is 76 just when a
        // line fills up. That is after 57 input bytes, and the break comes even if the input ends
        // there.
        if (out.size() % 78 == 76) out += "\r\n";
    }
    return out;
}

// The CR LF after the headers makes the blank line that ends them, so `headers` must end with its
// own. The one after the body lets a boundary that follows start on a new line.
std::string MimePart(const std::string& headers, const std::string& body)
{
    return headers + "\r\n" + body + "\r\n";
}

std::string Multipart(const std::string& subtype, const std::vector<std::string>& parts)
{
    // The counter lives as long as the process, so a multipart nested in another has a different
    // boundary. It also means that two calls with the same parts give different bytes.
    static int boundaries = 0;
    std::string boundary = "=_part" + std::to_string(++boundaries);
    std::string body = "This is a multi-part message in MIME format.\r\n";
    // No line break is added before a delimiter, so each part must end with CR LF, as those from
    // MimePart do.
    for (const std::string& part : parts) body += "--" + boundary + "\r\n" + part;
    body += "--" + boundary + "--\r\n";
    return MimePart("Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n", body);
}

// The file name goes into both headers as given, without escaping or encoding.
std::string Attachment(const std::string& contentType, const std::string& fileName, const std::string& bytes)
{
    return MimePart(
        "Content-Type: " + contentType + "; name=\"" + fileName +
            "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
            fileName + "\"\r\n",
        Base64(bytes));
}

// No blank line is written before `part`: its headers carry on the message's own, and its blank
// line ends them all.
std::string MailMessage(const std::string& subject, const std::string& part)
{
    return "From: Green Gardens <office@gardens.example>\r\nTo: Anna Berg <anna@example.org>\r\nSubject: " +
           subject + "\r\nDate: Mon, 4 Jan 2027 09:00:00 +0100\r\nMIME-Version: 1.0\r\n" + part;
}

// The page is 540 by 100 points, about 2250 by 417 pixels. The text starts 36 points from the
// left, which leaves 504 points before the edge cuts it off.
GreyImage RenderTextImage(const std::string& line)
{
    PdfObjects o;
    int catalog = o.Reserve();
    int pages = o.Reserve();
    int font = o.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    int content = o.Add(Stream("", TextContent(line, 40), true));
    int page = o.Add("<< /Type /Page /Parent " + Ref(pages) +
                     " /MediaBox [0 0 540 100] /Resources << /Font << /F1 " + Ref(font) +
                     " >> >> /Contents " + Ref(content) + " >>");
    o.Set(pages, "<< /Type /Pages /Kids [" + Ref(page) + "] /Count 1 >>");
    o.Set(catalog, "<< /Type /Catalog /Pages " + Ref(pages) + " >>");
    return RenderPdfPage(o.Build(catalog, 0));
}

GreyImage RenderPdfPage(const std::string& pdf)
{
    // Poppler reads from this buffer without copying it, so `pdf` must outlive `doc`. The page is
    // declared after the document and so is destroyed before it.
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(pdf.data(), (int)pdf.size()));
    std::unique_ptr<poppler::page> p(doc->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    poppler::image image = renderer.render_page(p.get(), 300, 300);
    GreyImage out;
    out.width = image.width();
    out.height = image.height();
    for (int y = 0; y < out.height; y++) {
        // Rows of the rendered image may be padded, so only `width` bytes of each are copied. That
        // packs the pixels tightly, which ToPix relies on when it indexes by y * width + x.
        const unsigned char* row = (const unsigned char*)image.const_data() + y * image.bytes_per_row();
        out.pixels.insert(out.pixels.end(), row, row + out.width);
    }
    return out;
}

namespace {

// The caller owns the PIX and must free it with pixDestroy.
PIX* ToPix(const GreyImage& image, int dpi = 300)
{
    PIX* pix = pixCreate(image.width, image.height, 8);
    l_uint32* data = pixGetData(pix);
    int wpl = pixGetWpl(pix);
    for (int y = 0; y < image.height; y++) {
        l_uint32* line = data + y * wpl;
        // Leptonica keeps pixels in 32-bit words, so on a little-endian machine the bytes of a row
        // are not in memory order. The macro finds the right byte, where a plain memcpy would
        // shuffle the pixels.
        for (int x = 0; x < image.width; x++) SET_DATA_BYTE(line, x, image.pixels[y * image.width + x]);
    }
    pixSetResolution(pix, dpi, dpi);
    return pix;
}

// Leptonica allocates the output buffer, so it is copied into the string and then released with
// lept_free. `pix` still belongs to the caller.
std::string Encode(PIX* pix, int format)
{
    l_uint8* data = nullptr;
    size_t size = 0;
    pixWriteMem(&data, &size, pix, format);
    std::string out((const char*)data, size);
    lept_free(data);
    return out;
}

}  // namespace

std::string EncodeImage(const GreyImage& image, int format, int dpi)
{
    PIX* pix = ToPix(image, dpi);
    std::string out = Encode(pix, format);
    pixDestroy(&pix);
    return out;
}

std::string EncodePng(const GreyImage& image)
{
    PIX* pix = ToPix(image);
    std::string out = Encode(pix, IFF_PNG);
    pixDestroy(&pix);
    return out;
}

std::string EncodeJpeg(const GreyImage& image)
{
    PIX* pix = ToPix(image);
    std::string out = Encode(pix, IFF_JFIF_JPEG);
    pixDestroy(&pix);
    return out;
}

// G4 codes only 1-bit images, so the grey is thresholded first: 127 turns black and 128 white.
std::string EncodeTiffG4(const GreyImage& image)
{
    PIX* grey = ToPix(image);
    PIX* bits = pixThresholdToBinary(grey, 128);
    pixSetResolution(bits, 300, 300);
    std::string out = Encode(bits, IFF_TIFF_G4);
    pixDestroy(&bits);
    pixDestroy(&grey);
    return out;
}

std::string EncodeTiffG4Pages(const std::vector<GreyImage>& pages)
{
    PIXA* pixa = pixaCreate(0);
    for (const GreyImage& page : pages) {
        PIX* grey = ToPix(page);
        PIX* bits = pixThresholdToBinary(grey, 128);
        pixSetResolution(bits, 300, 300);
        // L_INSERT hands `bits` over to the array, which frees it in pixaDestroy. Destroying it
        // here as well would free it twice.
        pixaAddPix(pixa, bits, L_INSERT);
        pixDestroy(&grey);
    }
    l_uint8* data = nullptr;
    size_t size = 0;
    pixaWriteMemMultipageTiff(&data, &size, pixa);
    std::string out((const char*)data, size);
    lept_free(data);
    pixaDestroy(&pixa);
    return out;
}

std::string BlankTiffG4(int width, int height)
{
    // pixCreate clears the pixels, and 0 is white in a 1-bit image.
    PIX* bits = pixCreate(width, height, 1);
    pixSetResolution(bits, 300, 300);
    std::string out = Encode(bits, IFF_TIFF_G4);
    pixDestroy(&bits);
    return out;
}

// Sorting lets tests compare the names without depending on the order in which DirEntries gives
// them.
std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> names = DirEntries(dir);
    std::sort(names.begin(), names.end());
    return names;
}
