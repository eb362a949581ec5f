// The help viewer's text as screen readers read it: one accessible part per
// topic (a heading and the paragraphs under it) and one per link, so that a
// reader hears one topic at a time instead of the whole file at once. The
// part that has the keyboard is the one a reader hears: the topic a help
// call opened at, the link Tab moved to, the part Up and Down moved to.
#pragma once

#include <QString>
#include <QTextBlock>
#include <vector>

class QTextBrowser;
class QTextDocument;

struct HelpPart {
    bool link;       // a link, else a topic's text
    int firstBlock;  // the blocks of the document it covers
    int lastBlock;
    QString text;    // what it says: the link's text, the topic's lines
    QString anchor;  // a topic: the anchor of its heading, if any
};

// The parts of a help document, in the order it shows them.
std::vector<HelpPart> HelpParts(const QTextDocument* document);
// The browser answers screen readers by its parts.
void ExposeHelpText(QTextBrowser* browser);
// The browser shows a new file, or went to an anchor in it (empty for the
// top): the keyboard goes to the part it shows first, and readers hear it.
void HelpTextMoved(QTextBrowser* browser, const QString& anchor);
