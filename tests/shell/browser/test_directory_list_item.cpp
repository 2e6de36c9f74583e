/*
 * Exercises DirectoryListItem on temporary folders with no controller or view involved: what a
 * folder lists, when it reads the disk, how names are shown, and how moves and markers treat files
 * already there. Each test builds a tree, makes a root item with its visible types and name table,
 * and reaches the other items through child(). Both helpers go through numberOfChildren(), which
 * makes a folder read the disk the first time, so where they are called decides what a folder has
 * seen.
 */
#include "BrowserTestSupport.h"
#include "DirectoryListItem.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Collects file names with their extensions, not the display names, sorted so that the listing
// order does not matter.
QStringList childNames(const DirectoryListItemPtr& folder)
{
    QStringList names;
    for (int i = 0; i < folder->numberOfChildren(); ++i)
        names << folder->objectAtIndex(i)->file();
    names.sort();
    return names;
}

// Returns null for a name that is not listed. Looking for a child also lists the folder if that
// has not happened yet.
DirectoryListItemPtr child(const DirectoryListItemPtr& folder, const QString& name)
{
    for (int i = 0; i < folder->numberOfChildren(); ++i)
        if (folder->objectAtIndex(i)->file() == name)
            return folder->objectAtIndex(i);
    return nullptr;
}

} // namespace

TEST(DirectoryListItem, ListsFoldersAndFilesOfTheVisibleTypes)
{
    TemporaryTree tree;
    tree.make({"a.trvLabel", "b.txt", ".expanded", "Old/", ".hidden/", "c.trvTemplate", ".trvLabel"});
    ASSERT_EQ(::symlink("nowhere.txt", qPrintable(tree.path("broken"))), 0);

    // Folders show under any types, even hidden ones and with no types at all. So does the broken
    // link, while b.txt and .expanded stay out. The bare .trvLabel is not listed either, since it
    // has nothing before its extension.
    struct Case {
        QStringList types;
        QStringList expected;
    } cases[] = {
        {{"trvLabel"}, {".hidden", "Old", "a.trvLabel", "broken"}},
        {{}, {".hidden", "Old", "broken"}},
        {{"trvLabel", "trvTemplate"}, {".hidden", "Old", "a.trvLabel", "broken", "c.trvTemplate"}},
    };
    for (const Case& c : cases) {
        auto root = DirectoryListItem::initWithPath(tree.path(), nullptr, c.types, {});
        EXPECT_EQ(childNames(root), c.expected) << qPrintable(c.types.join(','));
        EXPECT_TRUE(root->isFolder());
        EXPECT_FALSE(child(root, "broken")->isFolder()) << "a broken link lists as a plain file";
    }
}

TEST(DirectoryListItem, ChildFoldersAreListedOnFirstCountOnly)
{
    TemporaryTree tree;
    tree.make({"Old/x.trvLabel"});
    auto root = DirectoryListItem::initWithPath(tree.path(), nullptr, {"trvLabel"}, {});
    auto old = child(root, "Old");
    ASSERT_TRUE(old);
    // Finding Old listed the root but not Old itself.
    EXPECT_FALSE(old->isListed());
    tree.make({"Old/y.trvLabel"});
    // y was added after the item was made but before its first count, so x and y are both seen. z
    // comes later and waits for the reload, which brings the count to 3.
    EXPECT_EQ(old->numberOfChildren(), 2);
    tree.make({"Old/z.trvLabel"});
    EXPECT_EQ(old->numberOfChildren(), 2) << "listed once, not on every count";
    old->reload();
    EXPECT_EQ(old->numberOfChildren(), 3);
}

TEST(DirectoryListItem, NamesThatAreNoTextAreLeftAlone)
{
    TemporaryTree tree;
    tree.make({"a.trvLabel"});
    // The byte ff cannot occur in UTF-8, so this name has no exact QString form. The file is made
    // with open() because QFile takes its name as a QString.
    const QByteArray odd = QFile::encodeName(tree.path()) + "/bad\xff.trvLabel";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto root = DirectoryListItem::initWithPath(tree.path(), nullptr, {"trvLabel"}, {});
    EXPECT_EQ(childNames(root), QStringList{"a.trvLabel"});
    // The odd file is missing from the list but must still be on disk, untouched.
    EXPECT_EQ(::access(odd.constData(), F_OK), 0);
    ::unlink(odd.constData()); // the temporary folder cannot remove a name that is no text
}

TEST(DirectoryListItem, DisplayNamesLoseTheirExtensionAndGoThroughTheTable)
{
    TemporaryTree tree;
    tree.make({"US.trvTemplate", "UK.trvTemplate", "My.Folder/", ".trvTemplate"});
    StubTemplatesTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // US has an entry in the table and UK has none, so UK falls back to its bare name. Without a
    // table US stays US. A folder loses its ending as a file does: My.Folder shows as My.
    struct Case {
        const char* table;
        const char* file;
        const char* shown;
    } cases[] = {
        {"Templates", "US.trvTemplate", "United States"},
        {"Templates", "UK.trvTemplate", "UK"},
        {"", "US.trvTemplate", "US"},
        {"Templates", "My.Folder", "My"},
    };
    for (const Case& c : cases) {
        auto root = DirectoryListItem::initWithPath(tree.path(), nullptr, {"trvTemplate"}, QString::fromUtf8(c.table));
        auto item = child(root, QString::fromUtf8(c.file));
        ASSERT_TRUE(item) << c.file;
        EXPECT_EQ(item->displayName(), QString::fromUtf8(c.shown)) << c.file;
    }
    QCoreApplication::removeTranslator(&translator);
}

TEST(DirectoryListItem, DescendantsCompareWholePathComponents)
{
    TemporaryTree tree;
    tree.make({"Foo/a.trvLabel", "Foo2/", "Foo/Sub/"});
    auto root = DirectoryListItem::initWithPath(tree.path(), nullptr, {"trvLabel"}, {});
    // Foo2 begins with the text Foo but is its sibling, so a plain prefix test on the paths would
    // get it wrong.
    auto foo = child(root, "Foo"), foo2 = child(root, "Foo2");
    auto a = child(foo, "a.trvLabel"), sub = child(foo, "Sub");
    // An item counts as its own descendant, which is what keeps a folder from being dropped onto
    // itself.
    EXPECT_TRUE(foo->isDescendantOfItem(*foo));
    EXPECT_TRUE(a->isDescendantOfItem(*foo));
    EXPECT_FALSE(foo2->isDescendantOfItem(*foo));
    EXPECT_FALSE(foo->isDescendantOfItem(*a));
    EXPECT_TRUE(sub->isDescendantOfItemInArray({foo2, foo}));

    // The cover drops each item that has an ancestor in the list, wherever that ancestor stands:
    // for a, sub, foo it is foo alone. Siblings such as a and sub both stay, in the order given.
    struct Case {
        DirectoryListItems dragged;
        DirectoryListItems cover;
    } cases[] = {
        {{foo, a}, {foo}},
        {{a, foo}, {foo}},
        {{a, sub, foo}, {foo}},
        {{foo, foo2}, {foo, foo2}},
        {{a, sub}, {a, sub}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectoryListItem::minimumItemCoverFromItemsInArray(c.dragged), c.cover);
}

TEST(DirectoryListItem, MovesNeverReplace)
{
    TemporaryTree tree;
    tree.make({"a.trvLabel", "Target/a.trvLabel", "Empty/", "Target/Empty/", "Free.trvLabel"});
    // Rewrites the file in Target with its own text, so that its content shows which of the two
    // files survived.
    tree.make({"Target/a.trvLabel"}, "kept");
    auto root = DirectoryListItem::initWithPath(tree.path(), nullptr, {"trvLabel"}, {});
    auto target = child(root, "Target");
    EXPECT_FALSE(target->addChildByMoving(*child(root, "a.trvLabel")));
    // A plain rename() would replace an empty folder without complaint, so this case needs a
    // refusal of its own.
    EXPECT_FALSE(target->addChildByMoving(*child(root, "Empty")));
    EXPECT_TRUE(tree.exists("a.trvLabel"));
    EXPECT_TRUE(tree.exists("Empty"));
    QFile kept(tree.path("Target/a.trvLabel"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");

    EXPECT_TRUE(target->addChildByMoving(*child(root, "Free.trvLabel")));
    EXPECT_TRUE(tree.exists("Target/Free.trvLabel"));
    // The root has not been reloaded, so it still holds an item for the file that moved away.
    EXPECT_FALSE(child(root, "Free.trvLabel")->isFolder());
    EXPECT_FALSE(child(root, "Free.trvLabel")->addChildByMoving(*child(root, "Empty"))) << "a file takes nothing in";
}

TEST(DirectoryListItem, MarkersAreMadeWithoutFollowingLinks)
{
    TemporaryTree tree;
    tree.make({"Folder/", "precious.txt"}, "precious");
    // The marker's name is already taken by a link to a real file. Opening it for writing in the
    // usual way would follow the link and could empty that file.
    ASSERT_EQ(::symlink(qPrintable(tree.path("precious.txt")), qPrintable(tree.path("Folder/.expanded"))), 0);
    auto root = DirectoryListItem::initWithPath(tree.path(), nullptr, {}, {});
    auto folder = child(root, "Folder");
    folder->setExpandedMarker(true);
    QFile precious(tree.path("precious.txt"));
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), "precious");
    folder->setExpandedMarker(false);
    // Looks at the name itself and not at what it leads to, so this shows that the link is gone.
    EXPECT_FALSE(QFileInfo(tree.path("Folder/.expanded")).isSymLink());
    EXPECT_TRUE(tree.exists("precious.txt")) << "removing the marker removes the name only";

    // With the link out of the way, the marker goes on and off as usual.
    folder->setExpandedMarker(true);
    EXPECT_TRUE(folder->isExpanded());
    folder->setExpandedMarker(false);
    EXPECT_FALSE(folder->isExpanded());
}
