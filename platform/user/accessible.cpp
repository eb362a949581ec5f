// A painted main window as a table for screen readers: the client area
// answers Qt's accessibility as a table whose rows, columns and texts come
// from the program's AccessibleTableSource. Cells are made when asked for and
// kept by row and column under Qt's unique ids, so a window of 65,535 rows
// costs nothing until a screen reader reads it.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <cstring>
#include <unordered_map>

#include "platform/gdi/qtext.h"
#include "platform/user/accessible.h"
#include "platform/user/user.h"
#include "platform/user/userstate.h"

namespace {

// Room for any text a source gives: a line of the widest table and more.
const int kTextRoom = 1024;

// Declared ahead because each cell holds a pointer to its table. The cell methods that call into
// the table are therefore defined after PaintedTable is complete.
class PaintedTable;

// A cell of the table, or with row -1 one of its column headers.
class TableCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TableCell(PaintedTable* table, int row, int column) : table_(table), row_(row), column_(column) {}

    bool isValid() const override;
    QObject* object() const override
    {
        return nullptr;
    }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override
    {
        return nullptr;
    }
    QAccessibleInterface* parent() const override;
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
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override
    {
        return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType kind) override
    {
        // A header (row -1) offers no cell interface, so its row index of -1 never reaches a
        // client through it. The cast to the second base matters: the result travels as void*, and
        // a plain this would point at the wrong part of the object.
        if (kind == QAccessible::TableCellInterface && row_ >= 0)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override
    {
        return {};
    }
    int columnIndex() const override
    {
        return column_;
    }
    int rowIndex() const override
    {
        return row_;
    }
    int columnExtent() const override
    {
        return 1;
    }
    int rowExtent() const override
    {
        return 1;
    }
    QAccessibleInterface* table() const override;

    int Row() const
    {
        return row_;
    }
    int Column() const
    {
        return column_;
    }

private:
    // Not owned. The table deletes its cells in its destructor, so this pointer holds for as long
    // as the cell does.
    PaintedTable* table_;
    // Row and column are fixed for the cell's life. The cell keeps no text or state of its own but
    // asks the table each time, and isValid() checks the position against the present counts.
    int row_;
    int column_;
};

class PaintedTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    PaintedTable(QWidget* client, HWND hwnd) : QAccessibleWidget(client, QAccessible::Table), hwnd_(hwnd)
    {
        announced_ = SelectedRow();
        announcedColumn_ = CurrentColumn();
    }
    ~PaintedTable() override
    {
        DropCells();
    }

    const AccessibleTableSource* Source() const
    {
        // Looked up on each call rather than kept, so once the handle no longer finds a window the
        // source is null and the counts, texts and selection come back empty.
        Window* w = LookupWindow(hwnd_);
        return w ? w->accessibleTable : nullptr;
    }
    bool HasFocus() const
    {
        return widget()->hasFocus();
    }
    int SelectedRow() const
    {
        const AccessibleTableSource* source = Source();
        int row = source && source->selectedRow ? source->selectedRow(hwnd_) : -1;
        // A row outside the present count is treated as no selection. With 10 rows, an answer of
        // 10 or of -5 both become -1, so callers only need to test for row >= 0.
        return row >= 0 && row < rowCount() ? row : -1;
    }
    // What the source copied into text, decoded, never past the room.
    static QString Decoded(const char* text, int length)
    {
        // The source's returned length is not taken at its word: -1 becomes 0 and gives an empty
        // string, 2000 becomes 1023. strnlen then stops at an earlier terminator, so a length
        // larger than the text written adds nothing.
        if (length < 0) length = 0;
        if (length > kTextRoom - 1) length = kTextRoom - 1;
        return TextFromBytes(text, static_cast<int>(strnlen(text, static_cast<size_t>(length))));
    }
    QString CellText(int row, int column) const
    {
        const AccessibleTableSource* source = Source();
        if (!source || !source->cellText) return QString();
        char text[kTextRoom] = "";
        // The source call is an argument, so it fills text before Decoded reads it. The buffer
        // starts zeroed, so a source that writes nothing yields an empty string whatever length it
        // reports.
        return Decoded(text, source->cellText(hwnd_, row, column, text, kTextRoom));
    }
    QString HeaderText(int column) const
    {
        const AccessibleTableSource* source = Source();
        if (!source || !source->columnHeader || column < 0 || column >= columnCount()) return QString();
        char text[kTextRoom] = "";
        return Decoded(text, source->columnHeader(hwnd_, column, text, kTextRoom));
    }
    bool Shows(int row, int column) const
    {
        // Row -1 passes because it stands for the headers. The counts are read afresh, so a cell
        // made earlier stops being valid once the table shrinks below its place.
        return column >= 0 && column < columnCount() && row >= -1 && row < rowCount();
    }
    // The cell's place on the screen; empty when it is not in view.
    QRect CellRect(int row, int column) const
    {
        const AccessibleTableSource* source = Source();
        RECT r;
        if (!source || !source->cellRect || !source->cellRect(hwnd_, row, column, &r)) return QRect();
        // The source gives client coordinates with right and bottom exclusive. With the client's
        // corner at (100, 50), a cell from (10, 20) to (110, 36) becomes a rectangle at (110, 70),
        // 100 wide and 16 high.
        QPoint origin = widget()->mapToGlobal(QPoint(0, 0));
        return QRect(origin.x() + r.left, origin.y() + r.top, r.right - r.left, r.bottom - r.top);
    }

    // Forgets every cell made so far; the next question makes them anew.
    void DropCells()
    {
        for (auto& entry : cells_) QAccessible::deleteAccessibleInterface(entry.second);
        cells_.clear();
    }
    void Reset()
    {
        DropCells();
        announced_ = SelectedRow();
        announcedColumn_ = CurrentColumn();
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
    // The column of the selected row's cell that has the keyboard.
    int CurrentColumn() const
    {
        const AccessibleTableSource* source = Source();
        int column = source && source->currentColumn ? source->currentColumn(hwnd_) : 0;
        return column >= 0 && column < columnCount() ? column : 0;
    }
    void AnnounceSelection(int row)
    {
        if (row >= rowCount()) row = -1;
        int previous = announced_;
        int column = CurrentColumn();
        bool moved = previous != row || announcedColumn_ != column;
        announced_ = row;
        announcedColumn_ = column;
        if (!moved || columnCount() == 0) return;
        if (previous != row) AnnounceRowChange(previous, row);
        if (row >= 0 && widget()->hasFocus()) {
            QAccessibleEvent focus(cellAt(row, column), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
    void AnnounceRowChange(int previous, int row)
    {
        if (previous >= 0 && previous < rowCount()) {
            QAccessibleEvent removed(cellAt(previous, 0), QAccessible::SelectionRemove);
            QAccessible::updateAccessibility(&removed);
        }
        if (row >= 0) {
            QAccessibleEvent selected(cellAt(row, 0), QAccessible::Selection);
            QAccessible::updateAccessibility(&selected);
        }
        QAccessibleEvent within(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&within);
    }

    // QAccessibleInterface
    int childCount() const override
    {
        int columns = columnCount();
        return columns * (rowCount() + 1);
    }
    // The column headers first, then the cells row by row.
    QAccessibleInterface* child(int index) const override
    {
        int columns = columnCount();
        if (index < 0 || columns == 0 || index >= childCount()) return nullptr;
        return Cell(index / columns - 1, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const TableCell* cell = dynamic_cast<const TableCell*>(child);
        if (!cell || cell->parent() != this || !Shows(cell->Row(), cell->Column())) return -1;
        return (cell->Row() + 1) * columnCount() + cell->Column();
    }
    QAccessibleInterface* childAt(int, int) const override
    {
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        int row = SelectedRow();
        return row >= 0 && columnCount() > 0 ? cellAt(row, CurrentColumn()) : nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        const AccessibleTableSource* source = Source();
        if (kind == QAccessible::Name && source && source->name) return TextFromBytes(source->name);
        return QAccessibleWidget::text(kind);
    }
    void* interface_cast(QAccessible::InterfaceType kind) override
    {
        if (kind == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(kind);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override
    {
        return nullptr;
    }
    QAccessibleInterface* summary() const override
    {
        return nullptr;
    }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Row -1 is turned away here, so headers are reached through child() and not as ordinary
        // cells.
        return row >= 0 ? Cell(row, column) : nullptr;
    }
    int selectedCellCount() const override
    {
        // Selection goes by whole rows, so one selected row counts as all its columns, in step
        // with selectedCells().
        return SelectedRow() >= 0 ? columnCount() : 0;
    }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> selected;
        int row = SelectedRow();
        if (row >= 0)
            for (int column = 0; column < columnCount(); column++) selected.append(cellAt(row, column));
        return selected;
    }
    QString columnDescription(int column) const override
    {
        return HeaderText(column);
    }
    QString rowDescription(int row) const override
    {
        const AccessibleTableSource* source = Source();
        if (!source || !source->rowDescription || row < 0 || row >= rowCount()) return QString();
        char text[kTextRoom] = "";
        return Decoded(text, source->rowDescription(hwnd_, row, text, kTextRoom));
    }
    int selectedColumnCount() const override
    {
        return 0;
    }
    int selectedRowCount() const override
    {
        return SelectedRow() >= 0 ? 1 : 0;
    }
    int columnCount() const override
    {
        const AccessibleTableSource* source = Source();
        int count = source && source->columnCount ? source->columnCount(hwnd_) : 0;
        // A missing callback or a negative answer becomes 0, which the loops, the range checks and
        // child() rely on.
        return count > 0 ? count : 0;
    }
    int rowCount() const override
    {
        const AccessibleTableSource* source = Source();
        int count = source && source->rowCount ? source->rowCount(hwnd_) : 0;
        return count > 0 ? count : 0;
    }
    QList<int> selectedColumns() const override
    {
        return {};
    }
    QList<int> selectedRows() const override
    {
        int row = SelectedRow();
        return row >= 0 ? QList<int>{row} : QList<int>{};
    }
    bool isColumnSelected(int) const override
    {
        return false;
    }
    bool isRowSelected(int row) const override
    {
        // The test for row >= 0 is needed because SelectedRow() gives -1 for no selection, and a
        // question about row -1 would otherwise be answered with true.
        return row >= 0 && row == SelectedRow();
    }
    // The selection is the program's, made with its mouse and keys.
    bool selectRow(int) override
    {
        return false;
    }
    bool selectColumn(int) override
    {
        return false;
    }
    bool unselectRow(int) override
    {
        return false;
    }
    bool unselectColumn(int) override
    {
        return false;
    }
    void modelChange(QAccessibleTableModelChangeEvent*) override
    {
        // Cells are bound to positions, so after a change they could stand for other contents.
        // With no cells kept this does nothing, so it may run again after Reset().
        DropCells();
    }

private:
    // The cell at row and column, made on the first question (row -1: the
    // column header).
    QAccessibleInterface* Cell(int row, int column) const
    {
        if (!Shows(row, column)) return nullptr;
        // The column fills the low 20 bits and the row, moved up by one so that headers get 0, the
        // bits above. Row 0, column 3 gives 1048579. Keys stay distinct while columns are below
        // 1,048,576, and the widening to long long comes before the shift because row 65,534 would
        // overflow 32 bits.
        long long key = (static_cast<long long>(row) + 1) << 20 | column;
        auto found = cells_.find(key);
        if (found != cells_.end())
            if (QAccessibleInterface* cell = QAccessible::accessibleInterface(found->second)) return cell;
        TableCell* cell = new TableCell(const_cast<PaintedTable*>(this), row, column);
        // Registering hands the cell to Qt, and only its id is kept here. DropCells() uses that id
        // to delete it.
        cells_[key] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }

    HWND hwnd_;
    int announced_ = -1;
    int announcedColumn_ = 0;
    // Mutable because the const queries of Qt's interface make cells as they go.
    mutable std::unordered_map<long long, QAccessible::Id> cells_;
};

bool TableCell::isValid() const
{
    // The table's own check comes first, so a client widget that is gone ends the question before
    // the counts are asked.
    return table_->isValid() && table_->Shows(row_, column_);
}

QWindow* TableCell::window() const
{
    return table_->window();
}

QAccessibleInterface* TableCell::parent() const
{
    return table_;
}

QAccessibleInterface* TableCell::table() const
{
    return table_;
}

QString TableCell::text(QAccessible::Text kind) const
{
    if (!isValid()) return QString();
    if (row_ < 0) return kind == QAccessible::Name ? table_->HeaderText(column_) : QString();
    if (kind == QAccessible::Name) return table_->CellText(row_, column_);
    // The description is that of the whole row, so it is the same for each cell in it.
    if (kind == QAccessible::Description) return table_->rowDescription(row_);
    return QString();
}

QRect TableCell::rect() const
{
    return isValid() ? table_->CellRect(row_, column_) : QRect();
}

QAccessible::State TableCell::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    if (rect().isEmpty()) {
        state.invisible = true;
        state.offscreen = true;
    }
    if (row_ < 0) return state;
    state.selectable = true;
    state.focusable = true;
    if (isSelected()) {
        state.selected = true;
        if (column_ == table_->CurrentColumn() && table_->HasFocus()) state.focused = true;
    }
    return state;
}

bool TableCell::isSelected() const
{
    return row_ >= 0 && table_->isRowSelected(row_);
}

QList<QAccessibleInterface*> TableCell::columnHeaderCells() const
{
    // The first children are the headers, so the column number serves as the child index: with 3
    // columns, child(2) is row -1, column 2.
    QAccessibleInterface* header = table_->child(column_);
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

// When the client area takes the keyboard, screen readers are told which
// cell holds it, as an item view tells of its current item. Qt tells of the
// client area's own focus after its focus-in event (coming back from a menu
// or a dialog too): the cell is told after that, so that a reader ends on
// the row instead of the bare table.
void AnnounceFocusedCell(QObject* client)
{
    if (!QAccessible::isActive() || !static_cast<QWidget*>(client)->hasFocus()) return;
    if (PaintedTable* table = dynamic_cast<PaintedTable*>(QAccessible::queryAccessibleInterface(client)))
        if (QAccessibleInterface* cell = table->focusChild()) {
            QAccessibleEvent focus(cell, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
}

class FocusWatcher : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && QAccessible::isActive())
            QTimer::singleShot(0, object, [object] { AnnounceFocusedCell(object); });
        return false;
    }
};

// A result said to a screen reader: a widget of this name that shows
// nothing, its text in its accessible name.
const char kAnnouncement[] = "announcement";

// Qt asks for every object's interface here first: the client area of a
// main window with a table source answers as that table, an announcement as
// a notification.
QAccessibleInterface* PaintedTableFactory(const QString&, QObject* object)
{
    QWidget* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (widget->objectName() == QLatin1String(kAnnouncement))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    HWND hwnd = WindowOfWidget(widget);
    Window* w = LookupWindow(hwnd);
    if (!w || w->client != widget) return nullptr;
    if (w->accessibleImage) return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (!w->accessibleTable) return nullptr;
    return new PaintedTable(widget, hwnd);
}

void InstallFactory()
{
    static bool installed = false;
    if (!installed) QAccessible::installFactory(PaintedTableFactory);
    installed = true;
}

PaintedTable* TableOf(HWND hwnd)
{
    Window* w = LookupWindow(hwnd);
    if (!w || !w->client || !w->accessibleTable) return nullptr;
    // The query makes the table through the factory if there is none yet. The cast gives null when
    // the client answers with another kind of interface.
    return dynamic_cast<PaintedTable*>(QAccessible::queryAccessibleInterface(w->client));
}

// How long an announcement that another replaced stays to be read: a reader
// reads a notification a moment after it came, when the next one (the count
// after the next key) may already be there.
const int kSpentAnnouncementMs = 5000;

void ShowAnnouncement(QWidget* top, const QString& text)
{
    for (QWidget* old : top->findChildren<QWidget*>(QLatin1String(kAnnouncement), Qt::FindDirectChildrenOnly)) {
        if (old->isHidden()) continue;
        old->hide();
        QTimer::singleShot(kSpentAnnouncementMs, old, &QObject::deleteLater);
    }
    auto* announcement = new QWidget(top);
    announcement->setObjectName(QLatin1String(kAnnouncement));
    announcement->setFocusPolicy(Qt::NoFocus);
    announcement->setAttribute(Qt::WA_TransparentForMouseEvents);
    announcement->setAccessibleName(text);
    announcement->setGeometry(0, 0, 1, 1);
    announcement->show();
}

// Waits for the window's first activation, says the text after it (after
// the focus that activation brings), and goes.
class AnnounceWhenActive : public QObject {
public:
    AnnounceWhenActive(const QString& text, QObject* parent) : QObject(parent), text_(text) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate) return false;
        object->removeEventFilter(this);
        QTimer::singleShot(
            0, object, [top = static_cast<QWidget*>(object), text = text_] { ShowAnnouncement(top, text); });
        deleteLater();
        return false;
    }

private:
    QString text_;
};

}  // namespace

void SetAccessibleTable(HWND hwnd, const AccessibleTableSource* source)
{
    InstallFactory();
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind != WK_MAIN || !w->client) return;
    // An interface Qt made before (a plain widget, or the table of an
    // earlier source) goes, so that the next question gets the new one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w->client))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    w->accessibleTable = source;
    static FocusWatcher* watcher = new FocusWatcher;
    w->client->installEventFilter(watcher);
}

void SetAccessibleImage(HWND hwnd, const char* name, const char* description)
{
    InstallFactory();
    Window* w = LookupWindow(hwnd);
    if (!w || w->kind != WK_MAIN || !w->client) return;
    if (!w->accessibleImage) {
        // The plain widget Qt may have made of it goes: the next question
        // gets the picture.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w->client))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        w->accessibleImage = true;
    }
    w->client->setAccessibleName(TextFromBytes(name ? name : ""));
    w->client->setAccessibleDescription(TextFromBytes(description ? description : ""));
}

void NotifyAccessibleSelection(HWND hwnd, int row)
{
    // With no screen reader active this returns before TableOf(), which would otherwise build the
    // table for nobody.
    if (!QAccessible::isActive()) return;
    if (PaintedTable* table = TableOf(hwnd)) table->AnnounceSelection(row);
}

// To be called after the program's data has changed, since Reset() reads the selected row from the
// source at once.
void NotifyAccessibleTableChanged(HWND hwnd)
{
    if (PaintedTable* table = TableOf(hwnd)) table->Reset();
}

// This Qt has no announcement event, and the name or description it sends
// with a change is no text: what a screen reader speaks unasked is a
// notification that comes into view, by its name. Each announcement is a new
// one, so that no reader holds an old name for it.
void AnnounceText(HWND window, const char* text)
{
    Window* w = LookupWindow(window);
    if (!w || !w->widget || !text) return;
    InstallFactory();
    QWidget* top = w->widget->window();
    QString said = TextFromBytes(text);
    // A window not on the screen yet (the main window as the program starts,
    // perhaps before a screen reader is connected) tells it once it has come
    // up and taken the keyboard; the text stays there for a reader that
    // comes later.
    if (!top->windowHandle() || !top->windowHandle()->isExposed()) {
        top->installEventFilter(new AnnounceWhenActive(said, top));
        return;
    }
    if (QAccessible::isActive()) ShowAnnouncement(top, said);
}
