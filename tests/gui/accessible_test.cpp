// The index view as a screen reader finds it through Qt's accessibility: a
// table of the folder's documents under the main window, its headers and
// cells as the document lines show them, the selection and the focus, the
// deleted mark, and the table following the folder and the columns.
#include "tests/support/programfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"
#include "store/store.h"

namespace {

class AccessibleIndexTest : public ProgramTest {
protected:
    // The documents 1 to 3, the second deleted, the third with a To field
    // in Windows-1252 and a From field in UTF-8.
    void StartWithThree(WORD settings = 0xFFFF)
    {
        std::vector<FolderDocument> docs = NumberedDocuments(3);
        docs[1].flags = FLAG_DELETED;
        docs[2].to = "Jos\xE9";
        docs[2].from = "Zo\xC3\xAB";
        if (settings != 0xFFFF) WriteWinIni(settings);
        WriteFolder("ARCHIVE.KOV", docs);
        Start("ARCHIVE.KOV");
        TestResizeClient(programState.mainWindow, 100 * MainWindowCell().width, 12 * MainWindowCell().height);
        TestProcessEvents();
    }

    // The table under the main window, found as a screen reader finds it:
    // from the top-level window down.
    QAccessibleInterface* Table()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || !top->windowTitle().startsWith("Quorvane")) continue;
            if (QAccessibleInterface* table = FindTable(QAccessible::queryAccessibleInterface(top)))
                return table;
        }
        return nullptr;
    }

    static QAccessibleInterface* FindTable(QAccessibleInterface* iface)
    {
        if (!iface) return nullptr;
        if (iface->role() == QAccessible::Table) return iface;
        for (int i = 0; i < iface->childCount(); i++)
            if (QAccessibleInterface* found = FindTable(iface->child(i))) return found;
        return nullptr;
    }

    static std::string Name(QAccessibleInterface* iface)
    {
        return iface ? iface->text(QAccessible::Name).toStdString() : "<none>";
    }
};

TEST_F(AccessibleIndexTest, OneRowPerDocumentWithTheHeadersAndTheLinesTexts)
{
    StartWithThree();
    QAccessibleInterface* table = Table();
    ASSERT_TRUE(table);
    EXPECT_EQ(Name(table), "Documents");
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->rowCount(), 3);
    ASSERT_EQ(t->columnCount(), 7);

    const char* headers[] = {"ID", "Name", "Size", "Date", "To", "From", "Subject"};
    // The ID, the name of 8 and 3 characters, the size, the date of 3/5/93.
    const char* row0[] = {"1", "DOC1    TXT", "11", "3/ 5/93", "To 1", "From 1", "Subject 1"};
    for (int c = 0; c < 7; c++) {
        EXPECT_EQ(t->columnDescription(c).toStdString(), headers[c]);
        QAccessibleInterface* header = table->child(c);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(Name(header), headers[c]);
        QAccessibleInterface* cell = t->cellAt(0, c);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(Name(cell), row0[c]) << c;
        QAccessibleTableCellInterface* ci = cell->tableCellInterface();
        ASSERT_TRUE(ci);
        EXPECT_EQ(ci->rowIndex(), 0);
        EXPECT_EQ(ci->columnIndex(), c);
        ASSERT_EQ(ci->columnHeaderCells().size(), 1);
        EXPECT_EQ(ci->columnHeaderCells()[0], header);
        EXPECT_EQ(ci->table(), table);
        EXPECT_EQ(cell->parent(), table);
    }
    // Children: the headers, then the cells row by row; each knows its place.
    EXPECT_EQ(table->childCount(), 7 * 4);
    EXPECT_EQ(table->child(7 + 2 * 7 + 4), t->cellAt(2, 4));
    EXPECT_EQ(table->indexOfChild(t->cellAt(2, 4)), 7 + 2 * 7 + 4);
    EXPECT_EQ(table->child(7 * 4), nullptr);
    EXPECT_EQ(t->cellAt(3, 0), nullptr);
    EXPECT_EQ(t->cellAt(0, 7), nullptr);
    EXPECT_EQ(t->cellAt(-1, 0), nullptr);
    // A cell asked for twice is the one interface.
    EXPECT_EQ(t->cellAt(1, 1), t->cellAt(1, 1));

    // Each byte string by the one rule: UTF-8 where it is, else Windows-1252.
    EXPECT_EQ(Name(t->cellAt(2, 4)), "José");
    EXPECT_EQ(Name(t->cellAt(2, 5)), "Zoë");
}

TEST_F(AccessibleIndexTest, ADeletedDocumentIsMarkedInItsRowsDescription)
{
    StartWithThree();
    QAccessibleTableInterface* t = Table()->tableInterface();
    EXPECT_EQ(t->rowDescription(0).toStdString(), "");
    EXPECT_EQ(t->rowDescription(1).toStdString(), "deleted");
    EXPECT_EQ(t->rowDescription(2).toStdString(), "");
    EXPECT_EQ(t->cellAt(1, 6)->text(QAccessible::Description).toStdString(), "deleted");
    EXPECT_EQ(t->cellAt(0, 6)->text(QAccessible::Description).toStdString(), "");
}

// The events that announce a move reach a screen reader only where the
// platform has accessibility to turn on: the Xvfb test over the
// accessibility bus hears them.
TEST_F(AccessibleIndexTest, TheSelectedRowIsSelectedAndFocused)
{
    StartWithThree();
    QAccessibleInterface* table = Table();
    QAccessibleTableInterface* t = table->tableInterface();
    EXPECT_EQ(t->selectedRowCount(), 0);
    EXPECT_EQ(table->focusChild(), nullptr);
    EXPECT_FALSE(t->cellAt(0, 0)->state().selected);

    ClickRow(2);
    EXPECT_TRUE(t->isRowSelected(2));
    EXPECT_EQ(t->selectedRows(), QList<int>{2});
    EXPECT_EQ(t->selectedCellCount(), 7);
    EXPECT_EQ(t->selectedCells().size(), 7);
    EXPECT_TRUE(t->cellAt(2, 3)->state().selected);
    EXPECT_TRUE(t->cellAt(2, 0)->tableCellInterface()->isSelected());
    EXPECT_FALSE(t->cellAt(1, 0)->state().selected);
    EXPECT_EQ(table->focusChild(), t->cellAt(2, 0));
    EXPECT_TRUE(t->cellAt(2, 0)->state().focused);
    EXPECT_FALSE(t->cellAt(2, 1)->state().focused);

    ClickRow(0);
    EXPECT_EQ(t->selectedRows(), QList<int>{0});
    EXPECT_FALSE(t->cellAt(2, 0)->state().selected);
    EXPECT_TRUE(t->cellAt(0, 0)->state().focused);
    // A click below the last document keeps the selection.
    TestClick(programState.mainWindow, 5, 8 * MainWindowCell().height);
    TestProcessEvents();
    EXPECT_EQ(t->selectedRows(), QList<int>{0});
}

TEST_F(AccessibleIndexTest, TheKeysMoveTheSelectedAndFocusedRow)
{
    StartWithThree();
    QAccessibleInterface* table = Table();
    QAccessibleTableInterface* t = table->tableInterface();
    const struct {
        int key;
        int row;
    } moves[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 2}, {VK_DOWN, 2},
                 {VK_HOME, 0}, {VK_NEXT, 2}, {VK_UP, 1}};
    for (const auto& move : moves) {
        TestKey(programState.mainWindow, move.key);
        TestProcessEvents();
        EXPECT_EQ(t->selectedRows(), QList<int>{move.row}) << move.key;
        EXPECT_EQ(table->focusChild(), t->cellAt(move.row, 0)) << move.key;
    }
}

// Left and Right give the keyboard to the next cell of the selected row;
// the Subject column, cut by the right edge of a window 100 characters
// wide, scrolls into view whole.
TEST_F(AccessibleIndexTest, LeftAndRightFocusTheCellsOfTheSelectedRow)
{
    StartWithThree();
    QAccessibleInterface* table = Table();
    QAccessibleTableInterface* t = table->tableInterface();
    ClickRow(1);
    EXPECT_GT(t->cellAt(1, 6)->rect().right(), table->rect().right());
    const struct {
        int key;
        int column;
    } moves[] = {{VK_RIGHT, 1}, {VK_RIGHT, 2}, {VK_RIGHT, 3}, {VK_RIGHT, 4}, {VK_RIGHT, 5},
                 {VK_RIGHT, 6}, {VK_RIGHT, 6}, {VK_LEFT, 5},  {VK_RIGHT, 6}};
    for (const auto& move : moves) {
        TestKey(programState.mainWindow, move.key);
        TestProcessEvents();
        EXPECT_EQ(table->focusChild(), t->cellAt(1, move.column)) << move.column;
        EXPECT_TRUE(t->cellAt(1, move.column)->state().focused) << move.column;
        EXPECT_FALSE(t->cellAt(1, 0)->state().focused) << move.column;
        EXPECT_EQ(t->selectedRows(), QList<int>{1});
    }
    EXPECT_LE(t->cellAt(1, 6)->rect().right(), table->rect().right());
    EXPECT_TRUE(t->cellAt(1, 0)->state().offscreen);
    // The row moves, the column stays.
    TestKey(programState.mainWindow, VK_UP);
    TestProcessEvents();
    EXPECT_EQ(table->focusChild(), t->cellAt(0, 6));
    EXPECT_EQ(Name(t->cellAt(0, 6)), "Subject 1");
    EXPECT_EQ(Name(t->cellAt(0, 6)->tableCellInterface()->columnHeaderCells().value(0)), "Subject");
}

TEST_F(AccessibleIndexTest, TheColumnsAreThoseOfTheOptionWord)
{
    StartWithThree(SF_COL_ID | SF_COL_SUBJECT | SF_SEARCH_INDEX);
    QAccessibleInterface* table = Table();
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_EQ(t->columnCount(), 2);
    EXPECT_EQ(Name(table->child(1)), "Subject");
    EXPECT_EQ(Name(t->cellAt(2, 0)), "3");
    EXPECT_EQ(Name(t->cellAt(2, 1)), "Subject 3");
    EXPECT_EQ(table->childCount(), 2 * 4);
}

TEST_F(AccessibleIndexTest, TheTableFollowsTheFolderThatIsOpen)
{
    StartWithThree();
    QAccessibleInterface* table = Table();
    QAccessibleTableInterface* t = table->tableInterface();
    QAccessibleInterface* old = t->cellAt(2, 0);
    ASSERT_TRUE(old && old->isValid());
    QAccessible::Id oldId = QAccessible::uniqueId(old);
    SendMessage(programState.mainWindow, WM_COMMAND, IDM_CLOSEFOLDER, 0);
    TestProcessEvents();
    EXPECT_EQ(t->rowCount(), 0);
    EXPECT_EQ(t->columnCount(), 0);
    EXPECT_EQ(table->childCount(), 0);
    EXPECT_EQ(t->cellAt(0, 0), nullptr);
    EXPECT_EQ(t->selectedRowCount(), 0);
    // What a screen reader held of the closed folder is gone.
    EXPECT_EQ(QAccessible::accessibleInterface(oldId), nullptr);
}

TEST_F(AccessibleIndexTest, ACellInViewHasItsPlaceAndOneScrolledAwayIsOffscreen)
{
    std::vector<FolderDocument> docs = NumberedDocuments(40);
    WriteFolder("ARCHIVE.KOV", docs);
    Start("ARCHIVE.KOV");
    Cell cell = MainWindowCell();
    TestResizeClient(programState.mainWindow, 200 * cell.width, 11 * cell.height);
    TestProcessEvents();
    ASSERT_EQ(indexView.visibleRows, 10);
    QAccessibleInterface* table = Table();
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_EQ(t->rowCount(), 40);

    QRect client = table->rect();
    QRect first = t->cellAt(0, 0)->rect();
    EXPECT_EQ(first.top() - client.top(), cell.height);  // under the header
    EXPECT_EQ(first.height(), cell.height);
    EXPECT_EQ(first.width(), 8 * cell.width);  // the ID column
    QRect name = t->cellAt(0, 1)->rect();
    EXPECT_EQ(name.left() - client.left(), 8 * cell.width);
    EXPECT_EQ(table->child(0)->rect().top(), client.top());  // the header row
    EXPECT_FALSE(t->cellAt(9, 0)->state().offscreen);
    EXPECT_TRUE(t->cellAt(10, 0)->state().offscreen);
    EXPECT_TRUE(t->cellAt(10, 0)->rect().isEmpty());

    TestScroll(programState.mainWindow, SB_VERT, SB_PAGEDOWN);
    TestProcessEvents();
    EXPECT_TRUE(t->cellAt(0, 0)->state().offscreen);
    EXPECT_EQ(t->cellAt(10, 0)->rect().top() - client.top(), cell.height);
    // The texts come from the list, wherever the view is scrolled.
    EXPECT_EQ(Name(t->cellAt(39, 6)), "Subject 40");
    EXPECT_EQ(Name(t->cellAt(0, 6)), "Subject 1");
    EXPECT_EQ(Name(t->cellAt(20, 0)), "21");
}

}  // namespace
