// The words of an HTML mail part as a mail reader shows them: entities of
// every kind, no comments, head, styles or scripts, blanks run together,
// blocks on lines of their own, and the reading held to the text's cap.
#include <gtest/gtest.h>

#include "content/content.h"
#include "fixtures.h"
#include "tests/content/contentdir.h"

namespace {

class MailHtmlTest : public ContentDirTest {};

// A mail of one HTML part and no address or subject, so its text is the
// part's words alone.
std::string HtmlMail(const std::string& html, const std::string& charset = "utf-8")
{
    return "MIME-Version: 1.0\r\nContent-Type: text/html; charset=" + charset + "\r\n\r\n" + html + "\r\n";
}

struct HtmlCase {
    const char* name;
    std::string html;
    std::string text;
};

void PrintTo(const HtmlCase& c, std::ostream* os)
{
    *os << c.name;
}

class HtmlText : public MailHtmlTest, public ::testing::WithParamInterface<HtmlCase> {};

TEST_P(HtmlText, IsTheWordsAReaderShows)
{
    const HtmlCase& c = GetParam();
    DocumentText t = TextOf(HtmlMail(c.html), options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.note, "");
}

INSTANTIATE_TEST_SUITE_P(
    Parts, HtmlText,
    ::testing::Values(
        HtmlCase{"named, decimal and hex entities",
                 "<p>Caf&eacute; &amp; bar: &#233;&#xE9;&#XE9; &euro;5 &#8364;5 &#x20AC;5 &lt;b&gt; "
                 "&quot;q&quot; &apos;a&apos; &ndash; &hellip;</p>",
                 "Caf\xc3\xa9 & bar: \xc3\xa9\xc3\xa9\xc3\xa9 \xe2\x82\xac"
                 "5 \xe2\x82\xac"
                 "5 \xe2\x82\xac"
                 "5 <b> \"q\" 'a' \xe2\x80\x93 \xe2\x80\xa6\n"},
        HtmlCase{"a no-break space is a blank", "<p>Dear&nbsp;Anna,&#160;hello</p>", "Dear Anna, hello\n"},
        HtmlCase{"comments, head, title, styles and scripts are left out",
                 "<html><head><title>Secret title</title><style>p { color: red }</style>"
                 "<script>var s = 'scripted words';</script></head><body><!-- a comment's words -->"
                 "<p>Visible</p><script type=\"text/javascript\">document.write('<p>written</p>');</script>"
                 "<style>.x{}</style><p>words</p></body></html>",
                 "Visible\nwords\n"},
        HtmlCase{"a head without its tags, and a comment across lines",
                 "<title>Only a title</title><style>b{}</style><!--\n<p>commented out</p>\n-->Body words",
                 "Body words\n"},
        HtmlCase{"blocks end lines, cells are apart by tabs",
                 "<h1>Invoice</h1><div>Line one<br>Line two</div><ul><li>first</li><li>second</li></ul>"
                 "<table><tr><th>Item</th><th>Price</th></tr><tr><td>Rent</td><td>1200</td></tr></table>"
                 "<h3>Due</h3><p>in thirty days</p><blockquote>quoted</blockquote>",
                 "Invoice\nLine one\nLine two\nfirst\nsecond\nItem\tPrice\nRent\t1200\nDue\nin thirty "
                 "days\nquoted\n"},
        HtmlCase{"blanks run together, inline elements join words",
                 "<p>  The   ware<b>house</b>\r\n   is <i>let</i> .  </p>\n\n\n<p>\tNext </p>",
                 "The warehouse is let .\nNext\n"},
        HtmlCase{"two line breaks leave a blank line", "one<br><br>two", "one\n\ntwo\n"},
        HtmlCase{"preformatted text keeps its blanks and lines", "<pre>a  b\n   c</pre>after",
                 "a  b\n   c\nafter\n"},
        HtmlCase{"unclosed and stray tags",
                 "<p>Unclosed <b>bold <i>italic</p></span></div><p>Next &unknownentity; tail",
                 "Unclosed bold italic\nNext &unknownentity; tail\n"},
        HtmlCase{"a meta charset does not undo the part's charset",
                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
                 "<p>Gr\xc3\xbc\xc3\x9f"
                 "e</p>",
                 "Gr\xc3\xbc\xc3\x9f"
                 "e\n"}));

TEST_F(MailHtmlTest, ThePartsCharsetIsTurnedIntoUtf8First)
{
    DocumentText t = TextOf(HtmlMail("<p>Caf\xe9 \x80 5</p>", "windows-1252"), options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, "Caf\xc3\xa9 \xe2\x82\xac 5\n");
}

// Ten thousand elements deep, stray end tags that each make the parser look
// through every open element, and a part past the text's cap: each is read
// within the budget, the last two cut with their notes.
TEST_F(MailHtmlTest, HostilePartsAreReadWithinTheBudget)
{
    std::string deep;
    for (int i = 0; i < 10000; i++) deep += "<div><span>";
    deep += "innermost words";
    DocumentText t = TextOf(HtmlMail(deep), options);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, "innermost words\n");

    // Many seconds of work, stopped at the budget's one.
    std::string stray = "<p>first words</p>";
    for (int i = 0; i < 20000; i++) stray += "<b>";
    for (int i = 0; i < 300000; i++) stray += "</i>";
    stray += "last words";
    TextOptions briefly = options;
    briefly.budget.maxSeconds = 1;
    t = TextOf(HtmlMail(stray), briefly);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text, "first words\n");
    EXPECT_EQ(t.note, "text cut after 1 seconds");

    std::string big = "<p>";
    for (int i = 0; i < 300000; i++) big += "word&amp;";
    TextOptions small = options;
    small.budget.maxTextMiB = 1;
    t = TextOf(HtmlMail(big), small);
    ASSERT_EQ(t.status, TEXT_MADE) << t.reason;
    EXPECT_EQ(t.text.size(), (size_t)1 << 20);
    EXPECT_EQ(t.text.compare(0, 10, "word&word&"), 0);
    EXPECT_EQ(t.note, "text cut at 1 MiB");
}

}  // namespace
