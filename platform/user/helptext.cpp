// The help viewer's text for screen readers: the browser answers as a
// document whose children are its topics and links, made from the blocks of
// the shown file; the part that has the keyboard is told as the focus.
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>

#include "platform/user/helptext.h"

namespace {

struct HelpTextState {
    QPointer<QTextBrowser> browser;
    // The browser as the object events and interfaces are asked for: it is
    // compared, never used, so that its own destruction asks nothing of it.
    const QObject* watched = nullptr;
    std::vector<HelpPart> parts;
    std::vector<QAccessible::Id> items;  // made when asked for, 0 before
    int current = 0;
};
HelpTextState help;

struct BlockKind {
    bool link;
    QString anchor;
};

// A block is a link when all its text is one; its anchor is the first name
// one of its fragments carries.
BlockKind KindOf(const QTextBlock& block)
{
    BlockKind kind = {false, QString()};
    bool text = false, plain = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextFragment fragment = it.fragment();
        QTextCharFormat format = fragment.charFormat();
        if (kind.anchor.isEmpty() && !format.anchorNames().isEmpty())
            kind.anchor = format.anchorNames().first();
        if (fragment.text().trimmed().isEmpty()) continue;
        text = true;
        if (format.anchorHref().isEmpty()) plain = true;
    }
    kind.link = text && !plain;
    return kind;
}

// Links by themselves; a heading begins a topic, and so does the first text
// after links; every other block belongs to the topic before it.
void AddBlock(std::vector<HelpPart>* parts, const QTextBlock& block)
{
    QString text = block.text().simplified();
    if (text.isEmpty()) return;
    BlockKind kind = KindOf(block);
    bool heading = block.blockFormat().headingLevel() > 0;
    if (kind.link || heading || parts->empty() || parts->back().link) {
        parts->push_back(HelpPart{kind.link, block.blockNumber(), block.blockNumber(), text, kind.anchor});
        return;
    }
    parts->back().lastBlock = block.blockNumber();
    parts->back().text += QLatin1Char('\n') + text;
}

QRect PartRect(int index);

class HelpPartItem : public QAccessibleInterface {
public:
    explicit HelpPartItem(int index) : index_(index) {}

    bool isValid() const override
    {
        return help.browser && index_ < static_cast<int>(help.parts.size());
    }
    QObject* object() const override
    {
        return nullptr;
    }
    QWindow* window() const override
    {
        return help.browser ? help.browser->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override
    {
        return nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return help.browser ? QAccessible::queryAccessibleInterface(help.browser.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override
    {
        return nullptr;
    }
    int childCount() const override
    {
        return 0;
    }
    int indexOfChild(const QAccessibleInterface*) const override
    {
        return -1;
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && isValid() ? help.parts[index_].text : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        return isValid() ? PartRect(index_) : QRect();
    }
    QAccessible::Role role() const override
    {
        return isValid() && help.parts[index_].link ? QAccessible::Link : QAccessible::Paragraph;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        if (help.parts[index_].link) state.linked = true;
        if (index_ == help.current && help.browser->hasFocus()) state.focused = true;
        if (rect().isEmpty()) state.offscreen = true;
        return state;
    }
    int Index() const
    {
        return index_;
    }

private:
    int index_;
};

QAccessibleInterface* Item(int index)
{
    if (index < 0 || index >= static_cast<int>(help.parts.size())) return nullptr;
    if (help.items.size() < help.parts.size()) help.items.resize(help.parts.size(), 0);
    if (QAccessibleInterface* made =
            help.items[index] ? QAccessible::accessibleInterface(help.items[index]) : nullptr)
        return made;
    help.items[index] = QAccessible::registerAccessibleInterface(new HelpPartItem(index));
    return QAccessible::accessibleInterface(help.items[index]);
}

class HelpTextView : public QAccessibleWidget {
public:
    explicit HelpTextView(QWidget* browser) : QAccessibleWidget(browser, QAccessible::Document) {}

    int childCount() const override
    {
        return static_cast<int>(help.parts.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        return Item(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const HelpPartItem* item = dynamic_cast<const HelpPartItem*>(child);
        return item && item->isValid() ? item->Index() : -1;
    }
    QAccessibleInterface* focusChild() const override
    {
        return Item(help.current);
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) return widget()->window()->windowTitle();
        return QAccessibleWidget::text(kind);
    }
};

QRect PartRect(int index)
{
    const HelpPart& part = help.parts[index];
    QTextDocument* document = help.browser->document();
    QRectF area;
    for (int b = part.firstBlock; b <= part.lastBlock; b++)
        area |= document->documentLayout()->blockBoundingRect(document->findBlockByNumber(b));
    QWidget* viewport = help.browser->viewport();
    QRect shown = area.toRect().translated(-help.browser->horizontalScrollBar()->value(),
                                           -help.browser->verticalScrollBar()->value());
    shown &= viewport->rect();
    if (shown.isEmpty()) return QRect();
    return QRect(viewport->mapToGlobal(shown.topLeft()), shown.size());
}

void AnnounceCurrent()
{
    if (!help.browser || !help.browser->hasFocus() || !QAccessible::isActive()) return;
    if (QAccessibleInterface* item = Item(help.current)) {
        QAccessibleEvent focus(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// The part shows at the top of the view; a link also takes the text cursor,
// so that Enter follows it.
void ShowPart(int index)
{
    const HelpPart& part = help.parts[index];
    QTextDocument* document = help.browser->document();
    QTextBlock first = document->findBlockByNumber(part.firstBlock);
    help.browser->verticalScrollBar()->setValue(
        static_cast<int>(document->documentLayout()->blockBoundingRect(first).top()));
    QTextCursor cursor(first);
    if (part.link) {
        QTextBlock last = document->findBlockByNumber(part.lastBlock);
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    }
    help.browser->setTextCursor(cursor);
}

void MoveTo(int index)
{
    if (index < 0 || index >= static_cast<int>(help.parts.size())) return;
    help.current = index;
    ShowPart(index);
    AnnounceCurrent();
}

// The part that holds a block, -1 for none.
int PartOfBlock(int block)
{
    for (size_t i = 0; i < help.parts.size(); i++)
        if (block >= help.parts[i].firstBlock && block <= help.parts[i].lastBlock) return static_cast<int>(i);
    return -1;
}

// Tab and Shift+Tab move the text cursor to a link: it has the keyboard.
void FollowCursor()
{
    if (!help.browser) return;
    QTextCursor cursor = help.browser->textCursor();
    if (!cursor.hasSelection()) return;
    int part = PartOfBlock(help.browser->document()->findBlock(cursor.selectionStart()).blockNumber());
    if (part < 0 || part == help.current || !help.parts[part].link) return;
    help.current = part;
    AnnounceCurrent();
}

// The browser's own focus is told after its focus-in event: the part that
// has the keyboard is told after it, so that a reader ends on the part.
class HelpKeys : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        bool focusIn = event->type() == QEvent::FocusIn;
        if (object != help.watched || (!focusIn && event->type() != QEvent::KeyPress)) return false;
        if (focusIn) {
            QTimer::singleShot(0, help.browser, AnnounceCurrent);
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            QTimer::singleShot(0, help.browser, FollowCursor);
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        if (key->key() == Qt::Key_Down)
            MoveTo(help.current + 1);
        else if (key->key() == Qt::Key_Up)
            MoveTo(help.current - 1);
        else
            return false;
        return true;
    }
};

QAccessibleInterface* HelpTextFactory(const QString&, QObject* object)
{
    if (!help.watched || object != help.watched) return nullptr;
    return new HelpTextView(static_cast<QWidget*>(object));
}

void DropItems()
{
    for (QAccessible::Id id : help.items)
        if (id) QAccessible::deleteAccessibleInterface(id);
    help.items.clear();
}

}  // namespace

std::vector<HelpPart> HelpParts(const QTextDocument* document)
{
    std::vector<HelpPart> parts;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) AddBlock(&parts, block);
    return parts;
}

void ExposeHelpText(QTextBrowser* browser)
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(HelpTextFactory);
        installed = true;
    }
    DropItems();
    help = HelpTextState{};
    help.browser = browser;
    help.watched = browser;
    QObject::connect(browser, &QObject::destroyed, [] {
        help.watched = nullptr;
        DropItems();
    });
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(browser))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    static HelpKeys* keys = new HelpKeys;
    browser->installEventFilter(keys);
}

void HelpTextMoved(QTextBrowser* browser, const QString& anchor)
{
    if (browser != help.browser) return;
    help.parts = HelpParts(browser->document());
    // An item stands for a place in the list of parts: the places past the
    // new end go.
    for (size_t i = help.parts.size(); i < help.items.size(); i++)
        if (help.items[i]) QAccessible::deleteAccessibleInterface(help.items[i]);
    if (help.items.size() > help.parts.size()) help.items.resize(help.parts.size());
    help.current = 0;
    for (size_t i = 0; i < help.parts.size(); i++)
        if (!anchor.isEmpty() && !help.parts[i].link && help.parts[i].anchor == anchor)
            help.current = static_cast<int>(i);
    if (QAccessibleInterface* view = QAccessible::queryAccessibleInterface(browser)) {
        QAccessibleEvent reordered(view, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    AnnounceCurrent();
}
