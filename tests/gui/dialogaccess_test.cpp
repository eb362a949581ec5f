// The dialogs as a screen reader finds them through Qt's accessibility: each
// field named by the label right before it and by nothing else, check boxes
// and buttons by their own texts, a document's values read as the dialog's
// description.
#include "tests/support/programfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/user/user.h"
#include "resources/KOV.h"
#include "shell/shell.h"

namespace {

// The shown dialog titled `caption`, as a screen reader reaches it.
QAccessibleInterface* DialogNamed(const std::string& caption)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle().toStdString() == caption)
            return QAccessible::queryAccessibleInterface(top);
    return nullptr;
}

// The dialog's children of this role, in the order the template lists them.
std::vector<QAccessibleInterface*> Children(QAccessibleInterface* dialog, QAccessible::Role role)
{
    std::vector<QAccessibleInterface*> found;
    for (int i = 0; dialog && i < dialog->childCount(); i++)
        if (QAccessibleInterface* child = dialog->child(i); child && child->role() == role)
            found.push_back(child);
    return found;
}

QAccessibleInterface* Named(QAccessibleInterface* dialog, QAccessible::Role role, const std::string& name)
{
    for (QAccessibleInterface* child : Children(dialog, role))
        if (child->text(QAccessible::Name).toStdString() == name) return child;
    return nullptr;
}

// The texts of the labels that label the control, "" for none.
std::string LabelledBy(QAccessibleInterface* control)
{
    std::string labels;
    for (const auto& relation : control->relations(QAccessible::Label))
        labels += (labels.empty() ? "" : "|") + relation.first->text(QAccessible::Name).toStdString();
    return labels;
}

struct Named_ {
    QAccessible::Role role;
    std::string name;
    std::string labelledBy;
};

class DialogAccessTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        std::vector<FolderDocument> docs = NumberedDocuments(2);
        docs[0].to = "Ann";
        docs[0].from = "Bob";
        docs[0].subject = "Budget";
        WriteWinIni(SF_COL_ID | SF_COL_TO | SF_SEARCH_INDEX);
        WriteFolder("LETTERS.KOV", docs);
        WriteFile("NEW.TXT", "To: Carl\nSubject: Plans\n\nText.\n");
        Start("LETTERS.KOV");
    }

    // Opens the dialog with the command and checks each control named there.
    void ExpectNames(int command, const char* templateName, const std::vector<Named_>& expected,
                     std::string* description = nullptr)
    {
        bool seen = false;
        TestOnDialog(templateName, [&](TestDialog& d) {
            QAccessibleInterface* dialog = DialogNamed(d.caption());
            ASSERT_TRUE(dialog) << d.caption();
            seen = true;
            for (const Named_& e : expected) {
                QAccessibleInterface* control = Named(dialog, e.role, e.name);
                ASSERT_TRUE(control) << templateName << ": no control named " << e.name;
                EXPECT_EQ(LabelledBy(control), e.labelledBy) << templateName << ": " << e.name;
            }
            if (description) *description = dialog->text(QAccessible::Description).toStdString();
            d.key(VK_ESCAPE);
        });
        ASSERT_TRUE(TestMenuCommand(programState.mainWindow, command));
        EXPECT_TRUE(seen) << templateName;
    }
};

TEST_F(DialogAccessTest, ExtractsFieldIsNamedByItsOwnLabelAndTheDocumentIsItsDescription)
{
    ClickRow(0);
    std::string description;
    ExpectNames(IDM_EXTRACT, "EXTRACT",
                {{QAccessible::EditableText, "Extract to File Name", "Extract to File Name"},
                 {QAccessible::CheckBox, "Launch to Application", ""},
                 {QAccessible::PushButton, "OK", ""}},
                &description);
    // Each value after its label, one line of the template to a part.
    for (const char* part : {"Document ID 1", "File Size 11", "To Ann", "From Bob", "Subject Budget"})
        EXPECT_NE(description.find(part), std::string::npos) << part << " in " << description;
    EXPECT_EQ(description.find("Extract to File Name"), std::string::npos) << description;
}

TEST_F(DialogAccessTest, AddsDateFieldIsTheDateAndNotTheDocumentID)
{
    TestOnDialog("OpenBox", [](TestDialog& d) {
        d.type(IDC_OPEN_NAME, "NEW.TXT");
        d.click(IDC_AFFIRM);
    });
    std::string description;
    ExpectNames(IDM_ADD, "ADD",
                {{QAccessible::EditableText, "Date", "Date"},
                 {QAccessible::EditableText, "To", "To"},
                 {QAccessible::EditableText, "Subject", "Subject"},
                 {QAccessible::CheckBox, "External Volume", ""}},
                &description);
    EXPECT_NE(description.find("Document ID 3"), std::string::npos) << description;
    EXPECT_NE(description.find("NEW.TXT"), std::string::npos) << description;
}

// The group titles name their groups, never the boxes inside them.
TEST_F(DialogAccessTest, SettingsBoxesAreNamedByThemselves)
{
    ExpectNames(IDM_SETTINGS, "SETTINGS",
                {{QAccessible::CheckBox, "Document ID", ""},
                 {QAccessible::CheckBox, "Search Index", ""},
                 {QAccessible::CheckBox, "Launch to Application", ""},
                 {QAccessible::Grouping, "Open Folder View", ""},
                 {QAccessible::Grouping, "Search", ""}});
}

TEST_F(DialogAccessTest, AboutsButtonsAreNamedByThemselves)
{
    ExpectNames(IDM_ABOUT, "ABOUTBOX",
                {{QAccessible::PushButton, "OK", ""}, {QAccessible::PushButton, "New", ""}});
}

TEST_F(DialogAccessTest, TheSearchFieldIsSearchFor)
{
    ExpectNames(IDM_SEARCH, "SRCHBOX", {{QAccessible::EditableText, "Search For", "Search For"}});
}

}  // namespace
