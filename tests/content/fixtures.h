// Documents made by the tests themselves: PDFs written object by object
// with compressed content streams, Office and OpenDocument zips written
// with libzip, pages of text rendered at 300 dpi and saved as PNG or TIFF G4.
#pragma once

#include <string>
#include <vector>

#include "content/content.h"
#include "tests/support/files.h"

// ---- PDF ------------------------------------------------------------------
// A PDF string literal of raw bytes (PDFDocEncoding), escaped.
std::string PdfLiteral(const std::string& bytes);
// A PDF hex string of UTF-16BE with its byte order mark, from UTF-8.
std::string PdfUtf16(const std::string& utf8);

// The local time zone set to `tz` (a POSIX TZ) while it lives.
class ScopedZone {
public:
    explicit ScopedZone(const char* tz);
    ~ScopedZone();
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::string old_;
    bool had_;
};

struct PdfSpec {
    std::vector<std::string> pageLines;  // one text page per entry; lines split by '\n'
    std::string infoTitle;               // PDF string tokens, "" for none
    std::string infoAuthor;
    std::string infoCreationDate;  // a PDF string token too: PdfLiteral("D:20240312101500+01'00'")
    std::string xmp;               // an XMP packet, "" for none
    // A page that is only an image: 8-bit grey pixels at 300 dpi.
    std::vector<unsigned char> imagePixels;
    int imageWidth = 0, imageHeight = 0;
    int imagePages = 1;  // pages that each show that one image
};
std::string MakePdf(const PdfSpec& spec);

// A PDF of one page of width x height points whose content stream is
// `content`, with Helvetica as /F1, shown turned by `rotate` degrees.
std::string PdfOfContent(const std::string& content, double width, double height, int rotate = 0);

// An XMP packet with dc:title and dc:creator.
std::string XmpPacket(const std::string& title, const std::string& creator);
// An XMP packet with xmp:CreateDate `date`, as an element or as an
// attribute of its description.
std::string XmpCreateDate(const std::string& date, bool asAttribute);

// Encrypts a PDF with a user password through qpdf; answers "" when qpdf is
// not there.
std::string EncryptPdf(const std::string& pdf, const std::string& dir);

// ---- Zips -----------------------------------------------------------------
struct ZipPart {
    std::string name;
    std::string bytes;
    bool stored;  // kept uncompressed, as ODF's mimetype must be
};
std::string MakeZip(const std::vector<ZipPart>& parts, const std::string& dir);

// A .docx of paragraphs (each a vector of runs), with core properties.
std::string MakeDocx(const std::vector<std::vector<std::string>>& paragraphs, const std::string& title,
                     const std::string& subject, const std::string& creator, const std::string& dir);
// An .odt whose content.xml body is `bodyXml`, with meta.xml properties.
std::string MakeOdt(const std::string& bodyXml, const std::string& title, const std::string& subject,
                    const std::string& initialCreator, const std::string& creator, const std::string& dir);

// ---- Mail -----------------------------------------------------------------
// Base64 in lines of 76, as mail writes it.
std::string Base64(const std::string& in);
// A MIME part: its header lines, each ended by CR LF, and its body.
std::string MimePart(const std::string& headers, const std::string& body);
// A multipart of `subtype` ("mixed", "alternative", "related") around the
// parts, each with a boundary of its own.
std::string Multipart(const std::string& subtype, const std::vector<std::string>& parts);
// A file attached as mail writers attach it: base64, named in its
// Content-Disposition.
std::string Attachment(const std::string& contentType, const std::string& fileName, const std::string& bytes);
// A message from Green Gardens to Anna Berg with `subject`, whose body is
// `part`.
std::string MailMessage(const std::string& subject, const std::string& part);

// ---- Scans ----------------------------------------------------------------
struct GreyImage {
    std::vector<unsigned char> pixels;  // width * height, one byte each
    int width = 0, height = 0;
};
// A line of text rendered at 300 dpi (Helvetica, 24 points).
GreyImage RenderTextImage(const std::string& line);
// The first page of a PDF rendered at 300 dpi.
GreyImage RenderPdfPage(const std::string& pdf);
// In a format of Leptonica's (IFF_GIF, IFF_BMP ...) at `dpi`, 0 for none.
std::string EncodeImage(const GreyImage& image, int format, int dpi);
std::string EncodePng(const GreyImage& image);
std::string EncodeTiffG4(const GreyImage& image);
std::string EncodeJpeg(const GreyImage& image);
// Pages of 1 bit, G4, in one TIFF.
std::string EncodeTiffG4Pages(const std::vector<GreyImage>& pages);
// A blank 1-bit page of width x height, G4 in a TIFF.
std::string BlankTiffG4(int width, int height);

// ---- Helpers --------------------------------------------------------------
// The cache directory's entries, sorted.
std::vector<std::string> ListDir(const std::string& dir);

inline DocumentText TextOf(const std::string& bytes, const TextOptions& options)
{
    return MakeDocumentText((const unsigned char*)bytes.data(), bytes.size(),
                            ContentKindOf((const unsigned char*)bytes.data(), bytes.size()), options);
}
inline DocumentText CachedTextOf(const std::string& bytes, const TextOptions& options)
{
    return CachedDocumentText((const unsigned char*)bytes.data(), bytes.size(), options);
}
