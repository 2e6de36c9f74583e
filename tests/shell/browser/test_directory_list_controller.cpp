/*
 * Runs a DirectoryListController behind a real QTreeView over temporary folders, then compares the
 * shown rows with what is on disk. Browser joins one controller to one view, while the fixture
 * supplies the folder tree and collects posted errors. Changes come in through the view (expand,
 * collapse, edit, mouse, drag events) or by direct calls to the controller, and the event loop is
 * run where a result may arrive late. Drags are mime data made by one controller and given to the
 * same or another one, so several tests keep two browsers alive at once.
 */
#include "BrowserTestSupport.h"
#include "DirectoryListController.h"
#include "NotificationCenter.h"
#include "TRNotifications.h"
#include "TRSelectionExtensions.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <unistd.h>

namespace {

// One browser over a tree, its view shown offscreen.
struct Browser {
    // The view is attached and the types are set before the root, so the first listing already has
    // its filter and a view to show it.
    explicit Browser(const QString& root, const QStringList& types = {"trvLabel"})
    {
        controller.awakeFromNib(&view);
        controller.setVisibleTypes(types);
        // An ASSERT macro returns from its function and does not compile in a constructor, so a
        // refused root is recorded as a failure and the set-up goes on.
        EXPECT_TRUE(controller.setRootPath(root));
        // A fixed size and a shown view give the rows real rectangles, which the mouse and drop
        // tests aim at.
        view.resize(300, 400);
        view.show();
        settle();
    }
    // Handling one event can queue another, so the loop is run several times. It does not wait for
    // time to pass: a timer that is not yet due stays pending.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Takes a full path, as the fixture's path() builds it, not one relative to the tree.
    DirectoryListItem* item(const QString& path) const { return controller.listedItemWithPath(path); }
    // Looked up anew on each call, so tests ask again after a reload or a move instead of holding
    // an index that may have gone stale.
    QModelIndex index(const QString& path) const { return controller.indexForItem(item(path)); }
    // Reads the display text from the model, not from the painted view. The default parent is the
    // invalid index, which stands for the top level.
    QStringList shownNames(const QModelIndex& parent = {}) const
    {
        QStringList names;
        for (int row = 0; row < controller.rowCount(parent); ++row)
            names << controller.index(row, 0, parent).data().toString();
        // Sorting frees the expectations from the row order. It is case-sensitive, so capitals
        // come first: Foo2, Target, b.
        names.sort();
        return names;
    }
    // Starts a drag of these paths, as the view would.
    std::unique_ptr<QMimeData> drag(const QStringList& paths) const
    {
        QModelIndexList indexes;
        for (const QString& path : paths)
            indexes << index(path);
        // A model's mimeData() hands a new object to its caller, so the unique_ptr has to free it.
        return std::unique_ptr<QMimeData>(controller.mimeData(indexes));
    }

    QTreeView view;
    // Declared after the view and therefore destroyed first, while the view it was attached to
    // still exists.
    DirectoryListController controller;
};

// Gives each test its own folder tree and a list of the errors posted while it runs.
class DirectoryListControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _errors = fnd::ScopedObserver(fnd::NotificationCenter::defaultCenter(),
                                      fnd::NotificationCenter::defaultCenter().addObserver(
                                          TRErrorNotification, [this](const fnd::Notification& note) {
                                              // Each error is kept as a pair: the notification's
                                              // object as the title, then its "Details" text.
                                              errors.push_back({note.object.toString(),
                                                                note.userInfo.value("Details").toString()});
                                          }));
    }
    QString path(const QString& relative = {}) const { return tree.path(relative); }

    TemporaryTree tree;
    std::vector<std::pair<QString, QString>> errors;

private:
    // Declared after errors, so it is destroyed before the vector its callback writes to.
    fnd::ScopedObserver _errors;
};

} // namespace

TEST_F(DirectoryListControllerTest, ExpandedFoldersAreRememberedAcrossReloadsAndRestarts)
{
    tree.make({"Outer/Inner/a.trvLabel", "Outer/b.trvLabel"});
    {
        // The inner block ends this browser's life before the next one starts, so the second can
        // know the open folders only from the markers on disk.
        Browser browser(path());
        browser.view.expand(browser.index(path("Outer")));
        Browser::settle();
        EXPECT_TRUE(tree.exists("Outer/.expanded"));
        // Inner has an index to expand only once Outer is open and listed, hence the outer folder
        // first and a settle between the two.
        browser.view.expand(browser.index(path("Outer/Inner")));
        Browser::settle();
        EXPECT_TRUE(tree.exists("Outer/Inner/.expanded"));

        browser.controller.reload();
        Browser::settle();
        EXPECT_TRUE(browser.view.isExpanded(browser.index(path("Outer"))));
        EXPECT_TRUE(browser.view.isExpanded(browser.index(path("Outer/Inner"))));
        EXPECT_TRUE(tree.exists("Outer/Inner/.expanded")) << "a reload is no collapse";
    }
    Browser restarted(path());
    // Nothing was expanded by hand in this browser: both levels were opened from their markers.
    EXPECT_TRUE(restarted.view.isExpanded(restarted.index(path("Outer/Inner"))));
    EXPECT_EQ(restarted.shownNames(restarted.index(path("Outer/Inner"))), QStringList{"a"});

    restarted.view.collapse(restarted.index(path("Outer")));
    // Checked without settling, so the marker has to be gone by the time collapse() returns.
    EXPECT_FALSE(tree.exists("Outer/.expanded"));
    EXPECT_TRUE(tree.exists("Outer/Inner/.expanded")) << "collapsing a parent leaves the child's marker";
}

// Markers stay inside the browser's folder: a link that leads out of it is
// browsed, but the folders it leads to are not written to.
TEST_F(DirectoryListControllerTest, FoldersReachedThroughALinkOutOfTheRootGetNoMarker)
{
    TemporaryTree outside;
    // Marked already holds a marker, while Elsewhere and Deeper start without one, so a file
    // appearing in those two could only come from the browser.
    outside.make({"Elsewhere/Deeper/x.trvLabel", "Marked/.expanded"});
    tree.make({"Inside/a.trvLabel"});
    ASSERT_EQ(::symlink(qPrintable(outside.path("Elsewhere")), qPrintable(path("Away"))), 0);
    ASSERT_EQ(::symlink(qPrintable(outside.path("Marked")), qPrintable(path("Marked"))), 0);
    // Near and Inside are two names for one folder within the root, so a marker written through
    // the link shows up in Inside.
    ASSERT_EQ(::symlink(qPrintable(path("Inside")), qPrintable(path("Near"))), 0);
    Browser browser(path());
    EXPECT_EQ(browser.shownNames(), (QStringList{"Away", "Inside", "Marked", "Near"}));

    browser.view.expand(browser.index(path("Away")));
    Browser::settle();
    browser.view.expand(browser.index(path("Away/Deeper")));
    Browser::settle();
    // The folder does open in the view; what is withheld is the write to disk.
    EXPECT_TRUE(browser.view.isExpanded(browser.index(path("Away/Deeper"))));
    EXPECT_FALSE(outside.exists("Elsewhere/.expanded"));
    EXPECT_FALSE(outside.exists("Elsewhere/Deeper/.expanded"));

    // A marker found out there still expands the link; collapsing leaves it.
    ASSERT_TRUE(browser.view.isExpanded(browser.index(path("Marked"))));
    browser.view.collapse(browser.index(path("Marked")));
    Browser::settle();
    EXPECT_TRUE(outside.exists("Marked/.expanded"));

    // A link that stays inside marks the folder it leads to, as before.
    browser.view.expand(browser.index(path("Near")));
    Browser::settle();
    EXPECT_TRUE(tree.exists("Inside/.expanded"));
    browser.view.collapse(browser.index(path("Near")));
    Browser::settle();
    EXPECT_FALSE(tree.exists("Inside/.expanded"));
}

TEST_F(DirectoryListControllerTest, ALinkToAnExpandedAncestorDoesNotExpandItself)
{
    tree.make({"Loop/a.trvLabel"});
    // Loop/again leads back to Loop, so Loop/again/.expanded and Loop/.expanded are the same file.
    // If that marker also opened the link, Loop/again/again would open next, and so on without
    // end.
    ASSERT_EQ(::symlink(qPrintable(path("Loop")), qPrintable(path("Loop/again"))), 0);
    tree.make({"Loop/.expanded"});
    Browser browser(path());
    EXPECT_TRUE(browser.view.isExpanded(browser.index(path("Loop"))));
    EXPECT_FALSE(browser.view.isExpanded(browser.index(path("Loop/again"))));

    // Opening the link by hand is still possible. Closing it must leave the shared marker, or Loop
    // itself would come up closed next time.
    browser.view.expand(browser.index(path("Loop/again")));
    Browser::settle();
    browser.view.collapse(browser.index(path("Loop/again")));
    EXPECT_TRUE(tree.exists("Loop/.expanded")) << "the link's collapse is not its target's";
}

TEST_F(DirectoryListControllerTest, ExpandingListsTheFolderAgain)
{
    tree.make({"Old/a.trvLabel"});
    Browser browser(path());
    browser.view.expand(browser.index(path("Old")));
    browser.view.collapse(browser.index(path("Old")));
    // Added after the first expansion has listed a. The second expansion has to read the disk
    // again to find b, and no event loop runs in between to help it.
    tree.make({"Old/b.trvLabel"});
    browser.view.expand(browser.index(path("Old")));
    EXPECT_EQ(browser.shownNames(browser.index(path("Old"))), (QStringList{"a", "b"}));
}

TEST_F(DirectoryListControllerTest, RootsThatCannotBeMadeKeepTheOldTree)
{
    tree.make({"Labels/a.trvLabel", "plain"});
    Browser browser(path("Labels"));
    // Three ways to fail: the path is a file, it lies below a file, or it is not absolute.
    for (const QString& bad : {path("plain"), path("plain/below"), QStringLiteral("relative/Labels")}) {
        // Cleared for each path, so the count of one below means one error per attempt and not a
        // running total.
        errors.clear();
        EXPECT_FALSE(browser.controller.setRootPath(bad));
        EXPECT_EQ(browser.controller.rootPath(), path("Labels"));
        EXPECT_EQ(browser.shownNames(), QStringList{"a"});
        // Fatal on purpose: the next lines read errors[0], which must exist.
        ASSERT_EQ(errors.size(), 1u) << qPrintable(bad);
        EXPECT_EQ(errors[0].first, QStringLiteral("Can't create folder"));
        EXPECT_EQ(errors[0].second, QStringLiteral("Can't create a folder at ") + bad);
    }
    errors.clear();
    // An empty path is refused too, but silently, unlike the bad paths above.
    EXPECT_FALSE(browser.controller.setRootPath(QString()));
    EXPECT_EQ(browser.controller.rootPath(), path("Labels"));
    EXPECT_TRUE(errors.empty());

    // Neither New nor New/Labels exists yet, so both levels are made. The trailing slash is
    // dropped from the path reported back.
    EXPECT_TRUE(browser.controller.setRootPath(path("New/Labels/")));
    EXPECT_TRUE(QFileInfo(path("New/Labels")).isDir());
    EXPECT_EQ(browser.controller.rootPath(), path("New/Labels"));
}

TEST_F(DirectoryListControllerTest, RowsShowNamesTipsAndDiscardEdits)
{
    tree.make({"Party.trvLabel"});
    Browser browser(path());
    const QModelIndex row = browser.index(path("Party.trvLabel"));
    EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), path("Party.trvLabel"));
    EXPECT_EQ(browser.controller.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Files"));

    browser.view.setCurrentIndex(row);
    browser.view.edit(row);
    // The view creates the editor as a child widget when editing starts, so it can be found only
    // after edit().
    auto* editor = browser.view.findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Renamed"));
    // Return commits the text to the model, which has to drop it: the row keeps its name and the
    // file is not renamed.
    QTest::keyClick(editor, Qt::Key_Return);
    Browser::settle();
    EXPECT_EQ(row.data().toString(), QStringLiteral("Party"));
    EXPECT_TRUE(tree.exists("Party.trvLabel"));
    EXPECT_FALSE(tree.exists("Renamed.trvLabel"));
}

TEST_F(DirectoryListControllerTest, SelectingAFileSendsTheAction)
{
    tree.make({"Folder/", "a.trvLabel"});
    Browser browser(path());
    int actions = 0, doubles = 0;
    browser.controller.setAction([&] { ++actions; });
    browser.controller.setDoubleAction([&] { ++doubles; });
    // Making a folder current selects it but does not count as choosing a file, so the action
    // stays unsent.
    browser.view.setCurrentIndex(browser.index(path("Folder")));
    EXPECT_EQ(actions, 0);
    browser.view.setCurrentIndex(browser.index(path("a.trvLabel")));
    EXPECT_EQ(actions, 1);
    ASSERT_TRUE(browser.controller.selectedItem());
    EXPECT_EQ(browser.controller.selectedItem()->path, path("a.trvLabel"));
    EXPECT_EQ(browser.controller.selectedItem()->parentPath, QString());
    // Losing the selection sends no action either; the count stays at 1.
    browser.view.clearSelection();
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(browser.controller.selectedItem());

    // visualRect() is in viewport coordinates, so the clicks go to the viewport and not to the
    // view around it.
    const QRect rect = browser.view.visualRect(browser.index(path("Folder")));
    QTest::mouseClick(browser.view.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(browser.view.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(doubles, 1);
    // A QTreeView opens a folder on double-click by default. Here the double action is sent
    // instead, and an owner that wants the folder opened calls toggleExpanded().
    EXPECT_FALSE(browser.view.isExpanded(browser.index(path("Folder")))) << "the owner toggles folders";
    browser.controller.toggleExpanded(path("Folder"));
    EXPECT_TRUE(browser.view.isExpanded(browser.index(path("Folder"))));
}

TEST_F(DirectoryListControllerTest, DropValidation)
{
    tree.make({"Foo/a.trvLabel", "Foo/Sub/", "Foo2/", "b.trvLabel"});
    Browser browser(path());
    // Opening Foo lists its children, so that item() can find Sub and a.trvLabel for the cases
    // below.
    browser.view.expand(browser.index(path("Foo")));
    Browser::settle();
    const auto dragged = browser.drag({path("Foo")});
    // A child index of -1 means on the item itself, 0 or more a place among its children. Foo may
    // not go onto itself or anything inside it, but Foo2 is fine although its name begins the same
    // way. The list as a whole refuses at -1 because it has entries, yet takes a drop at row 0.
    struct Case {
        const char* onto;
        int childIndex;
        bool allowed;
    } cases[] = {
        {"Foo", -1, false},   {"Foo/Sub", -1, false},      {"Foo/a.trvLabel", -1, false},
        {"Foo2", -1, true},   {"b.trvLabel", -1, true},    {"", -1, false},
        {"", 0, true},        {"Foo", 0, false},
    };
    for (const Case& c : cases) {
        // A null item means the list itself and not one of its rows.
        DirectoryListItem* onto = *c.onto ? browser.item(path(c.onto)) : nullptr;
        EXPECT_EQ(browser.controller.validateDrop(dragged.get(), onto, c.childIndex), c.allowed) << c.onto;
    }

    // The private type from another program has no dragged items.
    QMimeData foreign;
    foreign.setData(kTRFolderDragType, QByteArray());
    EXPECT_FALSE(browser.controller.validateDrop(&foreign, browser.item(path("Foo2")), -1));
    // acceptDrop() is called without a successful validateDrop() before it, and has to refuse by
    // its own check.
    EXPECT_FALSE(browser.controller.acceptDrop(&foreign, browser.item(path("Foo2")), -1));
    EXPECT_TRUE(tree.exists("Foo"));
    // The same drag also carries the path as plain text.
    EXPECT_EQ(dragged->text(), path("Foo"));
}

TEST_F(DirectoryListControllerTest, DropsMoveTheCoverAndKeepTheSelection)
{
    tree.make({"Foo/a.trvLabel", "Foo2/", "b.trvLabel", "Target/b.trvLabel"});
    Browser browser(path());
    browser.view.expand(browser.index(path("Foo")));
    browser.view.expand(browser.index(path("Foo2")));
    Browser::settle();
    // Both the folder and a file inside it are selected and dragged. Only the folder needs moving,
    // since the file travels with it.
    TRSelectItems(&browser.view, {browser.item(path("Foo")), browser.item(path("Foo/a.trvLabel"))}, false);
    const auto dragged = browser.drag({path("Foo"), path("Foo/a.trvLabel")});
    ASSERT_EQ(TRAllSelectedItems(&browser.view).size(), 2u);
    ASSERT_TRUE(browser.view.isExpanded(browser.index(path("Foo2"))));
    ASSERT_TRUE(browser.controller.acceptDrop(dragged.get(), browser.item(path("Foo2")), -1));
    EXPECT_TRUE(tree.exists("Foo2/Foo/a.trvLabel"));
    EXPECT_FALSE(tree.exists("Foo"));
    EXPECT_EQ(browser.shownNames(), (QStringList{"Foo2", "Target", "b"}));
    Browser::settle();
    std::vector<DirectoryListItem*> selected = TRAllSelectedItems(&browser.view);
    // The selection follows the items to their new paths: Foo becomes Foo2/Foo and its file
    // Foo2/Foo/a.trvLabel.
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0]->path(), path("Foo2/Foo"));
    EXPECT_EQ(selected[1]->path(), path("Foo2/Foo/a.trvLabel"));

    // Onto a file: into its folder; a name taken there stays where it was.
    const auto second = browser.drag({path("b.trvLabel")});
    ASSERT_TRUE(browser.controller.acceptDrop(second.get(), browser.item(path("Foo2/Foo/a.trvLabel")), -1));
    EXPECT_TRUE(tree.exists("Foo2/Foo/b.trvLabel"));
    // The first b.trvLabel has moved away, so this is a new file of that name. The reload gives it
    // an item that can be dragged.
    tree.make({"b.trvLabel"}, "new");
    browser.controller.reload();
    const auto third = browser.drag({path("b.trvLabel")});
    // Target already has a b.trvLabel, so nothing moves, yet the drop still counts as accepted. A
    // true result is therefore no proof that a file moved.
    ASSERT_TRUE(browser.controller.acceptDrop(third.get(), browser.item(path("Target")), -1));
    EXPECT_TRUE(tree.exists("b.trvLabel"));
}

TEST_F(DirectoryListControllerTest, AWholeEmptyListTakesTheDrop)
{
    TemporaryTree other;
    other.make({"x.trvLabel"});
    Browser empty(path());
    Browser source(other.path());
    const auto dragged = source.drag({other.path("x.trvLabel")});
    // The same null item at -1 is refused when a list has entries. An empty list has no row to aim
    // at, so the drop goes to its root folder.
    EXPECT_TRUE(empty.controller.acceptDrop(dragged.get(), nullptr, -1));
    EXPECT_TRUE(tree.exists("x.trvLabel"));
    EXPECT_EQ(empty.shownNames(), QStringList{"x"});
    // No reload is called on the source: accepting the drop in one controller also refreshes the
    // other.
    EXPECT_TRUE(source.shownNames().isEmpty()) << "the list the files left shows it too";
}

TEST_F(DirectoryListControllerTest, MovesBetweenListsUpdateBothAndKeepToTheirTypes)
{
    tree.make({"Labels/Party.trvLabel", "Labels/Old/a.trvLabel", "Templates/US.trvTemplate"});
    Browser labels(path("Labels"), {"trvLabel"});
    Browser templates(path("Templates"), {"trvTemplate"});
    labels.view.expand(labels.index(path("Labels/Old")));
    Browser::settle();

    const auto label = labels.drag({path("Labels/Party.trvLabel")});
    // This list shows trvTemplate files only, so a moved label would vanish from sight. It is
    // turned down both when asked and when dropped.
    EXPECT_FALSE(templates.controller.validateDrop(label.get(), nullptr, 0)) << "a label is no template";
    EXPECT_FALSE(templates.controller.acceptDrop(label.get(), nullptr, 0));
    EXPECT_TRUE(tree.exists("Labels/Party.trvLabel"));

    const auto folder = labels.drag({path("Labels/Old")});
    // A folder is taken whatever it holds: the label inside moves along although this list does
    // not show that type.
    EXPECT_TRUE(templates.controller.acceptDrop(folder.get(), nullptr, 0));
    EXPECT_TRUE(tree.exists("Templates/Old/a.trvLabel"));
    EXPECT_EQ(labels.shownNames(), QStringList{"Party"});
    EXPECT_EQ(templates.shownNames(), (QStringList{"Old", "US"}));
}

namespace {

// Drags data over the view's viewport and drops it there, as a drag would.
bool dropOnView(QTreeView& view, QMimeData* data, QPoint at)
{
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    // Like a real drag, no drop is sent where the last move was refused.
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    return drop.isAccepted();
}

} // namespace

TEST_F(DirectoryListControllerTest, DropsThroughTheView)
{
    tree.make({"Foo/", "Foo2/", "a.trvLabel"});
    Browser browser(path());
    // Measured once for all the drops. That holds because the ones before the last are refused, so
    // no row moves in the meantime.
    const QPoint onFoo2 = browser.view.visualRect(browser.index(path("Foo2"))).center();
    // Three rows do not fill the 400 pixel view, so a point 5 pixels above its lower edge lies on
    // no row and means the list as a whole.
    const QPoint belowRows = QPoint(10, browser.view.viewport()->height() - 5);

    QMimeData foreign;
    foreign.setData(kTRFolderDragType, QByteArray());
    EXPECT_FALSE(dropOnView(browser.view, &foreign, onFoo2)) << "no browser of ours behind it";

    auto onSelf = browser.drag({path("Foo2")});
    // Here the move event already refuses, so dropOnView() returns before any drop is sent.
    EXPECT_FALSE(dropOnView(browser.view, onSelf.get(), onFoo2));
    auto wholeList = browser.drag({path("a.trvLabel")});
    EXPECT_FALSE(dropOnView(browser.view, wholeList.get(), belowRows)) << "the list as a whole has entries";

    auto file = browser.drag({path("a.trvLabel")});
    EXPECT_TRUE(dropOnView(browser.view, file.get(), onFoo2));
    EXPECT_TRUE(tree.exists("Foo2/a.trvLabel"));
    EXPECT_EQ(browser.shownNames(), (QStringList{"Foo", "Foo2"}));
}

TEST_F(DirectoryListControllerTest, ListsAndViewsThatGoAwayMidWork)
{
    tree.make({"Labels/a.trvLabel", "Other/"});
    Browser target(path("Other"));
    // Declared outside the block so that the drag outlives the list it came from.
    std::unique_ptr<QMimeData> dragged;
    {
        Browser source(path("Labels"));
        dragged = source.drag({path("Labels/a.trvLabel")});
    }
    EXPECT_FALSE(target.controller.acceptDrop(dragged.get(), nullptr, 0)) << "the list the drag came from is gone";
    EXPECT_TRUE(tree.exists("Labels/a.trvLabel"));

    // A controller whose view went first still lists and reloads.
    auto controller = std::make_unique<DirectoryListController>();
    // Held by separate pointers, not in a Browser, so that the test can choose which of the two is
    // destroyed first.
    auto view = std::make_unique<QTreeView>();
    controller->awakeFromNib(view.get());
    controller->setVisibleTypes({"trvLabel"});
    EXPECT_TRUE(controller->setRootPath(path("Labels")));
    view.reset();
    controller->reload();
    // A static call that reaches the controllers alive at the time, this one without a view among
    // them.
    DirectoryListController::relistFoldersEverywhere({path("Labels")});
    EXPECT_EQ(controller->rowCount(), 1);
    EXPECT_FALSE(controller->selectedItem());

    // And a view whose controller went first shows nothing.
    view = std::make_unique<QTreeView>();
    // The same controller takes a second view after losing its first.
    controller->awakeFromNib(view.get());
    controller.reset();
    // Qt reports a null model once the model a view was showing has been destroyed.
    EXPECT_EQ(view->model(), nullptr);
}
