// The date and title a document's text gives: letters, invoices and forms
// as OCR reads them, the written forms of a date one by one, and the lines
// a title is not taken from.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "capture/capture.h"
#include "platform/kernel/text.h"

namespace {

// 30 June 2025: dates up to 30 June 2026 are taken.
TextDateRules Rules(bool dayFirst = false)
{
    // Value-initialised, so the members of today that are not set here, such as the hours, are
    // zero. tm_year counts from 1900 and tm_mon from 0, so 125 and 5 are June 2025. A fixed day
    // keeps the limits the tests expect independent of the machine's clock.
    TextDateRules rules = {};
    rules.today.tm_year = 125;
    rules.today.tm_mon = 5;
    rules.today.tm_mday = 30;
    rules.dayFirst = dayFirst;
    return rules;
}

// The date found as "YYYY-MM-DD", "" for none.
std::string DateOf(const std::string& text, const TextDateRules& rules = Rules())
{
    struct tm date;
    // date starts uninitialised, so it may be read only after the finder has returned true.
    if (!FindTextDate(text.data(), text.size(), rules, &date)) return "";
    // Three ints of at most 11 characters each, two hyphens and the terminator need 36 bytes, so
    // no value is cut.
    char out[48];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    return out;
}

// The text goes in with its length, so zero bytes inside it reach the finder. The answer ends at
// the terminator in title.
std::string TitleOf(const std::string& text)
{
    char title[40];  // the folder's Subject room
    bool found = FindTextTitle(text.data(), text.size(), title, sizeof title);
    // title is read even after a false result, so the finder has to leave an empty string when it
    // finds nothing, and must not answer true with an empty title. EXPECT is used because ASSERT
    // cannot return from a function that gives a value.
    EXPECT_EQ(found, title[0] != 0);
    return title;
}

struct LetterCase {
    const char* what;
    const char* text;
    const char* date;   // "" when the text gives none: the file time stays
    const char* title;  // "" when no line reads as one
};

// Both finders run on each row independently, so one may come up empty while the other does not.
// Position alone does not settle the date: in the Kindergeld form 04.07.1986 comes first, but the
// expected date is the later 15.01.2024. In the last row 2024-03-12345 runs on into more digits
// and February has no 31st, which leaves 28.02.2024.
const LetterCase letters[] = {
    {"a German bank letter: the letterhead names it, the date line dates it",
     "Sparkasse KölnBonn\n"
     "Sparkasse KölnBonn · Hahnenstraße 57 · 50667 Köln\n"
     "\n"
     "Frau\n"
     "Anna Berg\n"
     "Lindenweg 12\n"
     "50931 Köln\n"
     "\n"
     "Ihr Ansprechpartner\n"
     "Thomas Weber\n"
     "Telefon 0221 226-0\n"
     "\n"
     "Köln, 12. März 2024\n"
     "\n"
     "Änderung Ihrer Kontoführungsgebühren\n"
     "\n"
     "Sehr geehrte Frau Berg,\n"
     "ab dem 01.05.2024 ändern sich die Preise für Ihr Girokonto.\n"
     "Mit freundlichen Grüßen\n"
     "Sparkasse KölnBonn\n"
     "IBAN DE12 3705 0198 0000 1234 56 · BIC COLSDE33\n",
     "2024-03-12", "Sparkasse KölnBonn"},
    {"a German letter whose Betreff line names it",
     "AB\n"
     "Finanzamt Köln-Altstadt\n"
     "Postfach 10 09 51, 50449 Köln\n"
     "Herrn\n"
     "Jan Berg\n"
     "Hauptstraße 7a\n"
     "50667 Köln\n"
     "Datum 04.11.2024\n"
     "Betreff: Einkommensteuerbescheid 2023\n"
     "Sehr geehrter Herr Berg,\n",
     "2024-11-04", "Einkommensteuerbescheid 2023"},
    {"an English invoice dated in words",
     "GREEN GARDENS LTD\n"
     "14 Mill Lane, Oxford OX1 2AB\n"
     "Tel: 01865 555 0123 accounts@greengardens.example\n"
     "INVOICE\n"
     "Invoice No: 4711\n"
     "Invoice date: March 12, 2024\n"
     "Due date: April 11, 2024\n"
     "Bill to:\n"
     "Mr John Smith\n"
     "Total due £1,250.00\n"
     "Page 1 of 1\n",
     "2024-03-12", "GREEN GARDENS LTD"},
    {"an English letter with a Re: line",
     "12 Main Street\n"
     "Springfield\n"
     "3rd January 2025\n"
     "Dear Mr Smith,\n"
     "Re: Your account 12345678\n"
     "Thank you for your letter of 20 December 2024.\n",
     "2025-01-03", "Your account 12345678"},
    {"a French letter: the Objet line names it",
     "Caisse d'Allocations Familiales\n"
     "CAF de Paris - 75650 Paris Cedex 13\n"
     "Madame Claire Martin\n"
     "12 rue de la Paix\n"
     "75002 Paris\n"
     "Paris, le 1er mars 2024\n"
     "Objet : Attestation de paiement\n"
     "Madame,\n"
     "Nous vous informons que votre dossier du 15/02/2024 est complet.\n",
     "2024-03-01", "Attestation de paiement"},
    {"a Spanish letter",
     "Ayuntamiento de Madrid\n"
     "Madrid, 12 de marzo de 2024\n"
     "Asunto: Padrón municipal\n",
     "2024-03-12", "Padrón municipal"},
    {"a form whose first date is a birth date",
     "Antrag auf Kindergeld\n"
     "Angaben zur antragstellenden Person\n"
     "Name: Berg\n"
     "Vorname: Anna\n"
     "Geburtsdatum: 04.07.1986\n"
     "Anschrift: Lindenweg 12, 50931 Köln\n"
     "Datum: 15.01.2024\n"
     "Unterschrift\n",
     "2024-01-15", "Antrag auf Kindergeld"},
    {"an English form with a date of birth",
     "APPLICATION FOR MEMBERSHIP\n"
     "Full name: John Smith\n"
     "Date of birth: 1986-07-04\n"
     "Signed: J. Smith 2024-01-15\n",
     "2024-01-15", "APPLICATION FOR MEMBERSHIP"},
    {"a footer's date after the letter's: the first wins",
     "Berlin, 3. Juni 2024\n"
     "Kündigung Ihres Vertrags\n"
     "...\n"
     "Stand der Allgemeinen Geschäftsbedingungen: 01.01.2023\n",
     "2024-06-03", "Kündigung Ihres Vertrags"},
    {"a note without a date",
     "Notes from the garden meeting\n"
     "Bring tools and gloves\n"
     "Total 12.50\n",
     "", "Notes from the garden meeting"},
    {"OCR noise and numbers only: no date, no title",
     "|| —\n"
     "4711 / 0815\n"
     "12.5 x 3.2\n"
     "ab\n",
     "", ""},
    {"a number that looks like a date and one that cannot be are passed over",
     "Rechnung Nr. 2024-03-12345\n"
     "Lieferdatum 31.02.2024\n"
     "Rechnungsdatum 28.02.2024\n",
     "2024-02-28", ""},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LetterCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const LetterCase& c, std::ostream* os)
{
    *os << c.what;
}

class TextFieldsOfLetters : public ::testing::TestWithParam<LetterCase> {};

TEST_P(TextFieldsOfLetters, DateAndTitleAsTheTextGivesThem)
{
    const LetterCase& c = GetParam();
    // The right side is a std::string, so the contents are compared and not the pointers. DateOf
    // uses its default rules here: today is 30 June 2025 and ambiguous dates are month first.
    EXPECT_EQ(c.date, DateOf(c.text));
    EXPECT_EQ(c.title, TitleOf(c.text));
}

// Each row becomes a test numbered by its place in the array, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Letters, TextFieldsOfLetters, ::testing::ValuesIn(letters));

struct FormCase {
    const char* text;
    const char* date;  // "" for no date
};

TEST(TextDate, TheCommonFormsAndTheirLimits)
{
    // A swap of day and month is expected only for some separators: 03/25/2024 is read as 25
    // March, but 12.13.2024 gives nothing, since dots fix the day first and there is no month 13.
    // For the two-digit year in 5.12.99 the answer is 1999; 2099 would lie past the limit.
    const FormCase cases[] = {
        {"2024-03-12", "2024-03-12"},
        {"2024/3/5", "2024-03-05"},
        {"12.03.2024", "2024-03-12"},
        {"12.3.24", "2024-03-12"},
        {"5.12.99", "1999-12-05"},
        {"25/03/2024", "2024-03-25"},  // only one way round
        {"03/25/2024", "2024-03-25"},
        {"12-03-2024", "2024-12-03"},  // either way: month first here
        {"12 March 2024", "2024-03-12"},
        {"12th March 2024", "2024-03-12"},
        {"12. März 2024", "2024-03-12"},
        {"12. MÄRZ 2024", "2024-03-12"},
        {"12. Marz 2024", "2024-03-12"},  // OCR lost the dots
        {"1er mars 2024", "2024-03-01"},
        {"12 février 2024", "2024-02-12"},
        {"12 DÉCEMBRE 2024", "2024-12-12"},
        {"12-Mar-2024", "2024-03-12"},
        {"12 Sept. 2024", "2024-09-12"},
        {"March 12, 2024", "2024-03-12"},
        {"Mar. 12th 2024", "2024-03-12"},
        {"12 de marzo de 2024", "2024-03-12"},
        {"12 dicembre 2024", "2024-12-12"},
        {"12 maart 2024", "2024-03-12"},
        {"30.06.2026", "2026-06-30"},  // a year ahead: a due date
        {"01.07.2026", ""},            // past that
        {"31.12.1899", ""},
        {"01.01.1900", "1900-01-01"},
        {"29.02.2023", ""},
        {"29.02.2024", "2024-02-29"},
        {"12.13.2024", ""},
        {"32 March 2024", ""},
        {"March 2024", ""},
        {"12 March", ""},
        {"Marchant 12, 2024", ""},
        {"1.12.03.2024", ""},  // a longer number
        {"Version 2.1.3", ""},
        {"ISBN 978-3-16-148410-0", ""},
        {"IBAN DE12 3705 0198", ""},
        {"Tel. 0221/226-0", ""},
    };
    // All rows share one test, so the text is printed to tell which one failed. In the check after
    // the loop the literal is split behind \0, because \012 would be read as a single octal
    // escape, a line feed. Its length of 12 counts the 7, the zero byte and the ten characters of
    // the date.
    for (const FormCase& c : cases) EXPECT_EQ(c.date, DateOf(c.text)) << c.text;
    // A zero byte is no separator of a longer number.
    EXPECT_EQ("2024-03-12", DateOf(std::string("7\0"
                                               "12.03.2024",
                                               12)));
}

TEST(TextDate, ADateEitherWayRoundIsReadByTheRulesOrder)
{
    // Both 12 and 03 can be a month, so only dayFirst decides between 3 December and 12 March.
    EXPECT_EQ("2024-12-03", DateOf("12/03/2024", Rules(false)));
    EXPECT_EQ("2024-03-12", DateOf("12/03/2024", Rules(true)));
    // Dots are always day first, and a date only one way round stays so.
    EXPECT_EQ("2024-03-12", DateOf("12.03.2024", Rules(false)));
    // 25 cannot be a month, so the date stays 25 March although the rules ask for day first.
    EXPECT_EQ("2024-03-25", DateOf("03/25/2024", Rules(true)));
}

// Unlike the tests above, this one takes today from the running machine, so its dates are built
// from the current year. Day and month are both 1, so the order the local rules choose does not
// matter.
TEST(TextDate, TodayBoundsWhatIsTaken)
{
    TextDateRules rules = LocalTextDateRules();
    char next[32], far[32];
    std::snprintf(next, sizeof next, "%d-01-01", rules.today.tm_year + 1900);
    // 1 January two years on is more than a year ahead on whatever day the test runs. Even on 31
    // December 2025 the limit is 31 December 2026, one day short of 2027-01-01.
    std::snprintf(far, sizeof far, "%d-01-01", rules.today.tm_year + 1900 + 2);
    EXPECT_EQ(next, DateOf(next, rules));
    EXPECT_EQ("", DateOf(far, rules));
}

TEST(TextTitle, TheLinesPassedOverAndTheCut)
{
    // A key with nothing behind it takes the next line, and runs of blanks shrink to one. The long
    // row stacks lines that must each be passed over before Kontoauszug; if one is wrongly taken,
    // it appears as the actual title in the failure.
    struct Case {
        const char* text;
        const char* title;
    } cases[] = {
        {"Betreff:\nKündigung des Vertrags\n", "Kündigung des Vertrags"},
        {"BETREFF: Mahnung\n", "Mahnung"},
        {"Subject:   Annual   meeting\n", "Annual meeting"},
        {"Re:\n\n", ""},
        {"Reise nach Rom\n", "Reise nach Rom"},  // "Re" is no key without its colon
        {"AB\n12.03.2024\n50667 Köln\nD-50667 Köln\nHauptstraße 12\nHauptstr. 12\n12 Main Street\n"
         "Tel. 0221 555\ninfo@bank.example\nwww.bank.example\nSehr geehrte Damen und Herren,\nKontonummer:\n"
         "Herrn\nMr John Smith\nSeite 1 von 2\nKontoauszug\n",
         "Kontoauszug"},
        {"This line is a paragraph of the letter that runs on for far longer than any title would, as prose "
         "does\n"
         "Kurz\n",
         "Kurz"},
        {"Invoice No. 4711\n", "Invoice No. 4711"},
        {"E-Mail: anna.berg\nMail order confirmation\n", "Mail order confirmation"},
        {"", ""},
    };
    // The check after the loop gives its length, 16, because a string built from the bare literal
    // would end at its first zero byte. The leading zeros vanish, and the two control bytes in the
    // middle become one blank.
    for (const Case& c : cases) EXPECT_EQ(c.title, TitleOf(c.text)) << c.text;
    // Control characters and zero bytes of a text layer stand for blanks.
    EXPECT_EQ("Konto auszug", TitleOf(std::string("\0\0Konto\x01\0auszug\n", 16)));
}

TEST(TextTitle, ALongTitleIsCutAtACharacterToTheSubjectRoom)
{
    // "Ä" is two bytes; cut at 39 bytes, the last whole character stays.
    std::string text = "Betreff: Änderung der Allgemeinen Geschäftsbedingungen\n";
    // The size counts bytes and includes the terminator, which leaves 39 for the text.
    char title[40];
    ASSERT_TRUE(FindTextTitle(text.data(), text.size(), title, sizeof title));
    // These 37 characters take 39 bytes, as Ä and ä need two each, so the room is filled exactly
    // and the next letter no longer fits.
    EXPECT_EQ("Änderung der Allgemeinen Geschäftsbed", std::string(title));
    EXPECT_LE(std::strlen(title), 39u);
    EXPECT_TRUE(TextIsUtf8(title, std::strlen(title)));
    // The 30 x and four ä make 38 bytes. A fifth ä would need bytes 39 and 40, so only its first
    // half would fit and it has to be dropped whole.
    std::string umlauts = "Betreff: " + std::string(30, 'x') + "äääääää\n";
    ASSERT_TRUE(FindTextTitle(umlauts.data(), umlauts.size(), title, sizeof title));
    EXPECT_EQ(std::string(30, 'x') + "ääää", std::string(title));  // 38 bytes, not half an ä
}

}  // namespace
