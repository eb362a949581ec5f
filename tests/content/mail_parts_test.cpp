// Which parts of a mail give its text, as mail readers show them: one
// alternative of a multipart/alternative, the plainest; every text part of
// a multipart/mixed or multipart/related, in the order they lie.
#include <gtest/gtest.h>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

// Builds whole mails in memory from nested MIME parts, runs each through TextOf once and checks
// the text by fragments: the wanted ones in their order, the unwanted ones nowhere. Parts that
// compete with each other carry different words, so the text itself tells which one was chosen.
// These two header blocks serve the ordinary parts; a case that needs another type, charset or
// transfer encoding passes its own block to MimePart. Each block ends its lines with CRLF.
const std::string kPlain = "Content-Type: text/plain; charset=utf-8\r\n";
const std::string kHtml = "Content-Type: text/html; charset=utf-8\r\n";

// The words go in as they stand and no transfer encoding is declared, so they must already be
// UTF-8 to agree with the header.
std::string Plain(const std::string& words)
{
    return MimePart(kPlain, words);
}

// The markup is not escaped here, so an entity in a case reaches the reader under test: &#77;onday
// has to come out as Monday.
std::string Html(const std::string& html)
{
    return MimePart(kHtml, html);
}

// A picture the HTML shows, as mail writers put it beside the HTML.
std::string InlinePicture()
{
    // Only the eight-byte PNG signature is real. The decoded bytes hold the letters PNG, so a case
    // that lists PNG as absent notices if they leak into the text.
    return MimePart(
        "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <logo@gardens>\r\n",
        Base64("\x89PNG\r\n\x1a\n not really a picture"));
}

struct PartsCase {
    const char* name;
    std::string mail;
    std::vector<std::string> inOrder;  // found, each after the one before
    // Must not occur anywhere in the text; an empty list checks the order alone.
    std::vector<std::string> absent;
};

// Googletest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of its bytes.
void PrintTo(const PartsCase& c, std::ostream* os)
{
    *os << c.name;
}

class MailParts : public ContentDirTest, public ::testing::WithParamInterface<PartsCase> {};

// The text is searched for fragments and not compared whole, so a case need not spell out the
// header lines, such as the subject, that come with the parts.
TEST_P(MailParts, GiveTheTextAReaderShows)
{
    const PartsCase& c = GetParam();
    DocumentText t = TextOf(c.mail, options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    ExpectInOrderAndAbsent(t.text, c.inOrder, c.absent);
    // A part passed over for a better alternative is no loss to report, so the note stays empty.
    EXPECT_EQ(t.note, "");
}

// In the first case quoted-printable turns =A1 into the byte A1, which Latin-1 reads as an
// inverted exclamation mark and UTF-8 writes as C2 A1. The two offer cases hold the same parts in
// opposite order, so a reader that took simply the first or the last alternative would fail one of
// them. In the signed mail the choice is made inside the alternative alone: the signature beside
// it in the mixed part still follows the plain body.
INSTANTIATE_TEST_SUITE_P(
    Structures, MailParts,
    ::testing::Values(
        PartsCase{"mixed: a plain part, then an HTML part in quoted-printable Latin-1",
                  MailMessage("Note",
                              Multipart("mixed", {Plain("See the note below."),
                                                  MimePart("Content-Type: text/html; charset=iso-8859-1\r\n"
                                                           "Content-Transfer-Encoding: quoted-printable\r\n",
                                                           "<html><body><p>=A1This is a Quoted Printable "
                                                           "encoded message!</p></body></html>")})),
                  {"Subject: Note\n", "See the note below.\n",
                   "\xc2\xa1This is a Quoted Printable encoded message!\n"},
                  {"=A1", "<p>"}},
        PartsCase{
            "mixed: every text part in order, HTML and plain alike",
            MailMessage("Parts", Multipart("mixed", {Html("<p>first &amp; HTML</p>"), Plain("second plain"),
                                                     Html("<div>third HTML</div>")})),
            {"first & HTML\n", "second plain\n", "third HTML\n"},
            {}},
        PartsCase{"alternative: the plain one, not the HTML",
                  MailMessage("Offer", Multipart("alternative", {Plain("Plain words of the offer"),
                                                                 Html("<p>HTML words of the offer</p>")})),
                  {"Plain words of the offer"},
                  {"HTML words"}},
        PartsCase{"alternative: the plain one even when it comes last",
                  MailMessage("Offer", Multipart("alternative", {Html("<p>HTML words of the offer</p>"),
                                                                 Plain("Plain words of the offer")})),
                  {"Plain words of the offer"},
                  {"HTML words"}},
        PartsCase{
            "alternative without plain text: the HTML, not the calendar",
            MailMessage("Meeting",
                        Multipart("alternative", {Html("<p>Meeting on &#77;onday</p>"),
                                                  MimePart("Content-Type: text/calendar; method=REQUEST\r\n",
                                                           "BEGIN:VCALENDAR\r\nSUMMARY:calendar words\r\n"
                                                           "END:VCALENDAR")})),
            {"Meeting on Monday\n"},
            {"calendar words", "VCALENDAR"}},
        PartsCase{
            "alternative of plain text and HTML with its pictures: the plain text",
            MailMessage("Logo", Multipart("alternative", {Plain("Plain words"),
                                                          Multipart("related", {Html("<p>HTML words</p>"),
                                                                                InlinePicture()})})),
            {"Plain words"},
            {"HTML words"}},
        PartsCase{"alternative of HTML with its pictures alone: the HTML",
                  MailMessage("Logo",
                              Multipart("alternative", {Multipart("related", {Html("<p>Only HTML words</p>"),
                                                                              InlinePicture()})})),
                  {"Only HTML words\n"},
                  {"PNG"}},
        PartsCase{
            "related around an alternative, then a signature part in mixed",
            MailMessage("Signed",
                        Multipart("mixed", {Multipart("related", {Multipart("alternative",
                                                                            {Plain("Body in plain"),
                                                                             Html("<p>Body in HTML</p>")}),
                                                                  InlinePicture()}),
                                            Plain("-- \r\nThe signature")})),
            {"Body in plain\n", "The signature"},
            {"Body in HTML"}},
        PartsCase{"alternatives within the alternative shown",
                  MailMessage("Nested",
                              Multipart("alternative", {Multipart("alternative", {Html("<p>inner HTML</p>"),
                                                                                  Plain("inner plain")}),
                                                        Html("<p>outer HTML</p>")})),
                  {"inner plain"},
                  {"inner HTML", "outer HTML"}}));

}  // namespace
