// The window's folder buttons over the real folder lists.
#include "WindowTestSupport.h"

#include "DirectoryListController.h"
#include "UserDefaultsKeys.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The search goes through all descendants, so buttons nested in a button box are found too. The
// text must match exactly, and the result is null when no button carries it.
QPushButton* button(QWidget* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The parent folders are made first because opening a QFile for writing does not create missing
// directories.
void makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
}

} // namespace

class BrowserWindowTest : public WindowTest {
protected:
    void installFolderLists() override { TRInstallFolderLists(); }

    // Focuses the list and selects the row of the path, opening folders on the way.
    bool select(TRFolderList* list, const QString& path)
    {
        // The walk drives the view itself, so the list reports a selection just as it does for a
        // user. If the path is not found, the last row visited stays current.
        auto* view = qobject_cast<QTreeView*>(list->listView());
        view->setFocus();
        std::function<bool(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            QAbstractItemModel* model = view->model();
            // A lazily filled model counts only the rows fetched so far, so a folder is fetched
            // before its rows are counted.
            if (model->canFetchMore(parent))
                model->fetchMore(parent);
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                view->setCurrentIndex(index);
                const auto item = list->selectedItem();
                if (item && item->path == path)
                    return true;
                // The added slash keeps a folder "/T/Add" from being taken for the parent of
                // "/T/Address/Card". Once a folder matches, its result is final and its later
                // siblings are not searched.
                if (item && item->isFolder && path.startsWith(item->path + "/")) {
                    view->expand(index);
                    return walk(index);
                }
            }
            return false;
        };
        const bool found = walk(QModelIndex());
        // The window brings its buttons up to date here, so a caller can check their enabled state
        // straight after selecting.
        window->applicationDidUpdate();
        return found;
    }
};

TEST_F(BrowserWindowTest, NewFolderAndDeleteOnTheRealLists)
{
    const QString templates = folders.filePath("Templates");
    const QString labels = folders.filePath("Labels");
    makeFile(templates + "/Address/Business/Card.trvTemplate");
    QTemporaryDir outside;
    makeFile(outside.filePath("kept/Keep.trvLabel"));
    ASSERT_TRUE(QFile::link(outside.filePath("kept"), labels + "/Linked"));
    // The files were made just now, so both lists have to read their folders again before a row
    // can be selected.
    window->templateList()->reload();
    window->recentList()->reload();

    ASSERT_TRUE(select(window->templateList(), templates + "/Address/Business/Card.trvTemplate"));
    QTest::mouseClick(window->addToListButton(), Qt::LeftButton);
    QDialog* sheet = window->newFolderWindow();
    ASSERT_TRUE(sheet && sheet->isVisible());
    auto* name = sheet->findChild<QLineEdit*>("newFolderName");
    // Seen from the selected card's folder, Address/Business, this name would lead to
    // Address/Escaped, the path checked below. The sheet must stay open and make nothing.
    QTest::keyClicks(name, "../Escaped");
    QTest::mouseClick(button(sheet, "OK"), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(QFileInfo::exists(templates + "/Address/Escaped"));
    name->clear();
    QTest::keyClicks(name, "Mine");
    QTest::mouseClick(button(sheet, "OK"), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(templates + "/Address/Business/Mine").isDir());

    ASSERT_TRUE(select(window->recentList(), labels + "/Linked"));
    ASSERT_TRUE(window->removeFromListButton()->isEnabled());
    QTest::mouseClick(window->removeFromListButton(), Qt::LeftButton);
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->messageLabel()->text(), "Are you sure you want to delete the label \"Linked\"?");
    QTest::mouseClick(button(shown.front(), "OK"), Qt::LeftButton);
    // The check asks for the link itself, since exists() follows a link to its target. Deleting
    // the row must remove the link and leave the folder it points to untouched.
    EXPECT_FALSE(QFileInfo(labels + "/Linked").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("kept/Keep.trvLabel")));
}

// A saved-labels folder that cannot be made is reported when the window
// comes up, not left as an empty list.
TEST_F(BrowserWindowTest, AFolderListThatCannotBeRootedIsReportedOnLoad)
{
    RecordingPresenter presenter;
    TRAlertPresenter::setShared(&presenter);
    makeFile(folders.filePath("plain"));
    // "plain" is an ordinary file, so no folder can be made beneath it. The setting has to be in
    // place before the second window is built and loads its lists.
    fnd::UserDefaults::standard().setString(kLabelDocumentFolder, folders.filePath("plain/Labels"));
    auto second = std::make_shared<TRWindowController>();
    second->setDocument(makeDocument());
    ASSERT_FALSE(presenter.shown.empty());
    EXPECT_EQ(presenter.shown.front().alert.message, "Can't create folder");
    second->setDocument(nullptr);
    // The presenter is a local of this test, so the shared pointer is taken back before it goes
    // out of scope.
    TRAlertPresenter::setShared(nullptr);
}
