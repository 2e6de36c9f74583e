// The folder lists' buttons and double clicks, on real files.
#include "WindowTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Creates the missing parent folders first, then a one-byte file, which is closed when file goes
// out of scope. ASSERT_TRUE leaves only this helper: a failed open is recorded, but the calling
// test carries on.
void makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Returns the first button below the dialog whose text matches exactly, or null when there is
// none. The match covers the whole string, so a mnemonic such as "&OK" would not be found as "OK".
QPushButton* button(QDialog* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class ListTest : public WindowTest {
protected:
    // With no rest there is no trailing slash, which matters because the tests compare these
    // strings exactly with the paths the fakes record.
    QString templates(const QString& rest = {}) const { return folders.filePath("Templates") + (rest.isEmpty() ? "" : "/" + rest); }
    QString labels(const QString& rest = {}) const { return folders.filePath("Labels") + (rest.isEmpty() ? "" : "/" + rest); }

    // Sets up what the window's shared buttons act on. The reload comes first so that files the
    // test has just made can be selected, and the focus picks the list. An empty path selects
    // nothing here, for the cases without a selection.
    void focusAndSelect(FakeFolderList* list, const QString& path)
    {
        list->reload();
        list->view()->setFocus();
        if (!path.isEmpty()) {
            ASSERT_TRUE(list->select(path)) << qPrintable(path);
        }
        // Called directly so that the buttons' enabled states are current when the test reads them
        // next.
        window->applicationDidUpdate();
    }

    // Does not reload, so it works on the list as last read. Tests must reload after making files,
    // and can delete a file and still double-click its row.
    void doubleClick(FakeFolderList* list, const QString& path)
    {
        // Must precede the signal, which carries the view's current index.
        ASSERT_TRUE(list->select(path));
        // The list's own double click is the list's; the window gets its double action.
        emit list->view()->doubleClicked(list->view()->currentIndex());
    }
};

TEST_F(ListTest, NewFolderRefusesNamesThatLeaveTheFolderAndMakesOneBesideTheSelection)
{
    // The selection is a file two folders down, so making the new folder beside it gives a
    // different path from making it in the root.
    makeFile(templates("Address/Business/Card.trvTemplate"));
    focusAndSelect(templateList(), templates("Address/Business/Card.trvTemplate"));
    ASSERT_TRUE(window->addToListButton()->isEnabled());
    QTest::mouseClick(window->addToListButton(), Qt::LeftButton);
    // This pointer and the two children found below are used until the end of the test, so the
    // window has to reuse one sheet for every opening.
    QDialog* sheet = window->newFolderWindow();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->findChild<QLabel*>("newFolderPrompt")->text(), "Create a new folder for templates:");

    auto* name = sheet->findChild<QLineEdit*>("newFolderName");
    auto* error = sheet->findChild<QLabel*>("newFolderError");
    // The names with a slash would reach another folder, and the dots name folders that already
    // exist. Each must leave the sheet open with its own message.
    for (const QString bad : {"../x", "a/b", ".", ".."}) {
        // keyClicks adds to the text already there, so without this the second name would become
        // "../xa/b".
        name->clear();
        QTest::keyClicks(name, bad);
        QTest::mouseClick(button(sheet, "OK"), Qt::LeftButton);
        EXPECT_TRUE(sheet->isVisible()) << qPrintable(bad);
        EXPECT_EQ(error->text(), QString("The folder name \"%1\" cannot be used.").arg(bad));
    }
    EXPECT_FALSE(QFileInfo::exists(templates("x")));
    // The first half of "a/b" would appear here if the path were made with its parents.
    EXPECT_FALSE(QFileInfo::exists(templates("Address/Business/a")));
    EXPECT_FALSE(QFileInfo::exists(folders.filePath("x")));

    name->clear();
    QTest::keyClicks(name, "Mine");
    // Taken just before the click, so the later comparison sees only reloads caused by OK. It asks
    // for more, not for exactly one more.
    const int reloads = templateList()->reloads;
    QTest::mouseClick(button(sheet, "OK"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(QFileInfo(templates("Address/Business/Mine")).isDir()) << "beside the selected item";
    EXPECT_GT(templateList()->reloads, reloads);

    // An empty name only closes the sheet; nothing selected makes it in the root.
    focusAndSelect(recentList(), {});
    QTest::mouseClick(window->addToListButton(), Qt::LeftButton);
    // The same button now speaks for the other list, because the focus has moved there.
    EXPECT_EQ(sheet->findChild<QLabel*>("newFolderPrompt")->text(), "Create a new folder for saved labels:");
    // The message left by ".." must not survive into a new opening.
    EXPECT_TRUE(error->text().isEmpty());
    QTest::mouseClick(button(sheet, "OK"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(QDir(labels()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    QTest::mouseClick(window->addToListButton(), Qt::LeftButton);
    QTest::keyClicks(name, "Gone");
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible()) << "Escape is Cancel";
    EXPECT_FALSE(QFileInfo::exists(labels("Gone")));
    QTest::mouseClick(window->addToListButton(), Qt::LeftButton);
    // "Gone" was typed before Escape. If it stayed, the next typing would give "GoneParty".
    EXPECT_TRUE(name->text().isEmpty());
    QTest::keyClicks(name, "Party");
    QTest::mouseClick(button(sheet, "OK"), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(labels("Party")).isDir());
}

TEST_F(ListTest, DeleteAsksAndRemovesALinkAsALink)
{
    QTemporaryDir outside;
    makeFile(outside.filePath("kept/Keep.trvLabel"));
    ASSERT_TRUE(QFile::link(outside.filePath("kept"), labels("Linked")));
    makeFile(labels("Box/Inner.trvLabel"));
    // QFile::link makes no parent folders, so this has to follow makeFile, which created Box.
    ASSERT_TRUE(QFile::link(outside.filePath("kept"), labels("Box/InnerLink")));

    focusAndSelect(recentList(), labels("Linked"));
    ASSERT_TRUE(window->removeFromListButton()->isEnabled());
    ASSERT_TRUE(window->validateCommand("delete:"));
    QTest::mouseClick(window->removeFromListButton(), Qt::LeftButton);
    auto shown = alerts();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->messageLabel()->text(), "Are you sure you want to delete the label \"Linked\"?");
    QTest::mouseClick(button(shown.front(), "Cancel"), Qt::LeftButton);
    // isSymLink looks at the link itself, while exists() would follow it to its target.
    EXPECT_TRUE(QFileInfo(labels("Linked")).isSymLink()) << "Cancel deletes nothing";

    // The alert is fetched anew after this click, since the earlier one was already answered with
    // Cancel.
    QTest::mouseClick(window->removeFromListButton(), Qt::LeftButton);
    QTest::mouseClick(button(alerts().front(), "OK"), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo(labels("Linked")).isSymLink());
    // The file could be reached through the link, so a delete that followed links would have
    // removed it.
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("kept/Keep.trvLabel")));

    // A folder goes with what is in it, but a link inside it only as a link.
    focusAndSelect(recentList(), labels("Box"));
    // The key takes the same path as the button and also asks first.
    QTest::keyClick(recentList()->view(), Qt::Key_Delete);
    QTest::mouseClick(button(alerts().front(), "OK"), Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(labels("Box")));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("kept/Keep.trvLabel")));

    // Without a selection there is nothing to delete.
    focusAndSelect(recentList(), {});
    EXPECT_FALSE(window->removeFromListButton()->isEnabled());
    EXPECT_TRUE(window->addToListButton()->isEnabled());
    EXPECT_FALSE(window->validateCommand("delete:"));
}

TEST_F(ListTest, DoubleClickOpensOtherFilesAndTogglesFolders)
{
    makeFile(labels("Mine.trvLabel"));
    makeFile(labels("Other.trvLabel"));
    makeFile(templates("Address/US.trvTemplate"));
    // Makes Mine.trvLabel the open document's file, which a double click must not open again.
    document->setFileName(labels("Mine.trvLabel"));
    recentList()->reload();
    templateList()->reload();

    doubleClick(recentList(), labels("Mine.trvLabel"));
    EXPECT_TRUE(controller.opened.isEmpty()) << "the open document's own file";
    doubleClick(recentList(), labels("Other.trvLabel"));
    EXPECT_EQ(controller.opened, QStringList{labels("Other.trvLabel")});
    doubleClick(templateList(), templates("Address"));
    EXPECT_EQ(templateList()->toggled, QStringList{templates("Address")});
    EXPECT_EQ(controller.opened.size(), 1);

    // A file gone since the list was read opens nothing.
    QFile::remove(labels("Other.trvLabel"));
    // The list has not been reloaded, so the row of the removed file can still be selected.
    doubleClick(recentList(), labels("Other.trvLabel"));
    EXPECT_EQ(controller.opened.size(), 1);
}
