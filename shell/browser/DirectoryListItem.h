// One node of a folder browser's file tree: a folder or a file under the
// browser's root. Folders list their entries lazily, in the order the folder
// gives them, keeping folders, files of the visible types and entries that
// cannot be examined (broken links). Nodes are shared: a node handed out (a
// drag, a view's row) stays valid after its folder has been listed again.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class DirectoryListItem;
using DirectoryListItemPtr = std::shared_ptr<DirectoryListItem>;
using DirectoryListItems = std::vector<DirectoryListItemPtr>;

class DirectoryListItem : public std::enable_shared_from_this<DirectoryListItem> {
public:
    // The root: links resolved, listed at once.
    static DirectoryListItemPtr initWithPath(const QString& path, const DirectoryListItemPtr& parent,
                                             const QStringList& types, const QString& localization);
    // A child: the path as given, not looked into.
    static DirectoryListItemPtr initNoRecWithPath(const QString& path, const DirectoryListItemPtr& parent,
                                                  const QStringList& types, const QString& localization);

    // Lists the folder again from disk (nothing for a file or an empty path).
    void reload();
    // The entries as they are on disk now, as new children of this item.
    DirectoryListItems readEntries();
    // Replaces the children with the given ones.
    void setContents(DirectoryListItems children);
    // Hands the children over and leaves the folder listed and empty.
    DirectoryListItems takeContents();
    bool isListed() const { return _contents.has_value(); }

    // Moves the item's file into this folder under its own name. Never
    // replaces: false when the name is taken, this is no folder, or the move
    // fails (another file system, no permission).
    bool addChildByMoving(const DirectoryListItem& item) const;
    // The same with a copy; plain files only.
    bool addChildByCopying(const DirectoryListItem& item) const;

    const QString& file() const { return _file; }
    const QString& path() const { return _path; }
    DirectoryListItemPtr parent() const { return _parent.lock(); }
    bool isFolder() const { return _isFolder; }
    const QStringList& visibleTypes() const { return _visibleTypes; }

    QString displayName() const;
    // A folder whose ".expanded" marker exists.
    bool isExpanded() const;
    // Writes or removes the marker; failures are ignored. Only a folder that
    // really lies inside the root's folder gets one, not the target of a
    // link that leads out of it.
    void setExpandedMarker(bool expanded) const;
    // The path of the topmost item above this one (its own without a parent).
    QString rootPath() const;

    // Lists a folder never listed before.
    int numberOfChildren();
    int indexOfChild(const DirectoryListItem* child) const; // -1 when absent
    DirectoryListItemPtr objectAtIndex(int index) const;    // null out of range

    // Equal paths, or this path inside the other's (exact, no case folding).
    bool isDescendantOfItem(const DirectoryListItem& other) const;
    bool isDescendantOfItemInArray(const DirectoryListItems& items) const;
    // The items less those inside another of them, so that nothing is moved twice.
    static DirectoryListItems minimumItemCoverFromItemsInArray(const DirectoryListItems& items);

    // The path of the new name this item would get inside folder.
    QString pathInside(const QString& folder) const;

    DirectoryListItem(const QString& path, const DirectoryListItemPtr& parent, const QStringList& types,
                      const QString& localization);

private:
    QString _file;
    QString _path;
    std::optional<DirectoryListItems> _contents;
    bool _isFolder = false;
    std::weak_ptr<DirectoryListItem> _parent;
    QStringList _visibleTypes;
    QString _localizationTableName;
};
