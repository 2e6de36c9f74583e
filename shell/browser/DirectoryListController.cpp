/*
 * Shows a folder on disk as a tree in a QTreeView and moves files between folders by drag and
 * drop. Model indexes carry raw pointers to DirectoryListItems held by the tree under _root, so
 * code that replaces items keeps the old ones alive until the view has been told. Expanding a
 * folder lists it again from disk, records the expansion in a marker and goes on to the marked
 * folders inside it. All live controllers are kept in one list, so a move made in one browser
 * refreshes the affected folders in the others. Items may be replaced by any relisting, so
 * whatever must outlast one is kept as a path or a persistent index.
 */
#include "DirectoryListController.h"

#include "CreateFolderAtPath.h"
#include "ImageAndTextCell.h"
#include "LocalizedStrings.h"
#include "ShareFolder.h"
#include "NotificationCenter.h"
#include "TRFiles.h"
#include "TRNotifications.h"
#include "TRSelectionExtensions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QTreeView>

#include <algorithm>

namespace {

// Pointers here are not owning: the constructor adds a controller and the destructor takes it out,
// so relistFoldersEverywhere meets no dead one.
std::vector<DirectoryListController*>& liveControllers()
{
    static std::vector<DirectoryListController*> controllers;
    return controllers;
}

const QImage& listImage(bool folder)
{
    static QHash<bool, QImage> images;
    auto found = images.find(folder);
    if (found == images.end()) {
        const QString name = folder ? QStringLiteral("Images/ListFolder.png") : QStringLiteral("Images/ListLabel.png");
        found = images.insert(folder, QImage(fnd::shareFolderPath(name)));
    }
    return *found;
}

// A link back to a folder above it: following its marker would expand the
// tree level after level, and its marker is that folder's own.
bool isLoopToAncestor(const DirectoryListItem& item)
{
    // The canonical path resolves links, so a link in /a/b that points to /a compares equal to the
    // ancestor /a. It is empty when the target does not exist, and a broken link is no loop.
    const QString resolved = QFileInfo(item.path()).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    for (auto ancestor = item.parent(); ancestor; ancestor = ancestor->parent())
        if (QFileInfo(ancestor->path()).canonicalFilePath() == resolved)
            return true;
    return false;
}

} // namespace

DirectoryListController::DirectoryListController(QObject* parent)
    : QAbstractItemModel(parent), _root(DirectoryListItem::initWithPath(QString(), nullptr, {}, {}))
{
    liveControllers().push_back(this);
}

DirectoryListController::~DirectoryListController()
{
    auto& live = liveControllers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // The view is detached while the tree still exists; the members, and with them the items its
    // indexes point to, go only after this body.
    if (_view && _view->model() == this)
        _view->setModel(nullptr);
}

void DirectoryListController::awakeFromNib(QTreeView* view)
{
    _view = view;
    auto* cell = new ImageAndTextCell(view);
    cell->setImageForIndex([this](const QModelIndex& index) {
        const DirectoryListItem* item = itemForIndex(index);
        return item ? listImage(item->isFolder()) : QImage();
    });
    view->setItemDelegate(cell);
    view->setModel(this);
    view->setHeaderHidden(true);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // The owner's double action opens files and toggles folders.
    view->setExpandsOnDoubleClick(false);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::MoveAction);
    connect(view, &QTreeView::expanded, this, &DirectoryListController::outlineViewItemDidExpand);
    connect(view, &QTreeView::collapsed, this, &DirectoryListController::outlineViewItemDidCollapse);
    connect(view, &QTreeView::doubleClicked, this, [this] {
        if (_doubleAction)
            _doubleAction();
    });
    // This must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DirectoryListController::outlineViewSelectionDidChange);
    expandMarkedChildren(_root.get());
}

QWidget* DirectoryListController::listView()
{
    return _view;
}

void DirectoryListController::setVisibleTypes(const QStringList& extensions)
{
    // Items receive the visible types when they are created, so a changed filter takes effect only
    // by building the tree again from the same root path.
    _visibleTypes = extensions;
    if (!rootPath().isEmpty())
        setRootPath(rootPath());
}

bool DirectoryListController::setRootPath(const QString& givenPath)
{
    if (givenPath.isEmpty())
        return false;
    const QString path = TRExpandTildeInPath(givenPath);
    // The check comes before anything is replaced, so on failure the list keeps showing its
    // previous root.
    if (!CreateFolderAtPath(path)) {
        fnd::NotificationCenter::defaultCenter().post(
            TRErrorNotification, fnd::localizedString("Localizable", "Can't create folder"),
            {{QStringLiteral("Details"),
              fnd::localizedString("Localizable", "Can't create a folder at %@").replace(QStringLiteral("%@"), path)}});
        return false;
    }
    replaceRoot(DirectoryListItem::initWithPath(path, nullptr, _visibleTypes, _localizationTableName));
    return true;
}

void DirectoryListController::replaceRoot(DirectoryListItemPtr root)
{
    beginResetModel();
    // The old tree lives until the view has let go of it.
    DirectoryListItemPtr old = std::exchange(_root, std::move(root));
    endResetModel();
    // Expansion has to wait for the end of the reset, since the view drops its expanded state
    // there and needs indexes of the new tree.
    expandMarkedChildren(_root.get());
}

void DirectoryListController::reload()
{
    beginResetModel();
    // The old children are held in a local until the function ends, because the view may use
    // indexes pointing to them until the reset is over. The root item itself stays.
    DirectoryListItems old = _root->takeContents();
    _root->reload();
    endResetModel();
    expandMarkedChildren(_root.get());
}

std::optional<TRFolderList::Item> DirectoryListController::selectedItem() const
{
    const DirectoryListItem* item = TRSelectedItem(_view);
    if (!item)
        return std::nullopt;
    // For an item directly under the root the parent path is left empty, so only items in
    // subfolders name their folder.
    const auto parent = item->parent();
    return Item{item->path(), parent && parent != _root ? parent->path() : QString(), item->displayName(),
                item->isFolder()};
}

void DirectoryListController::toggleExpanded(const QString& path)
{
    DirectoryListItem* item = listedItemWithPath(path);
    if (!_view || !item || !item->isFolder())
        return;
    const QModelIndex index = indexForItem(item);
    // Expanding or collapsing through the view emits its signals, so the handlers below relist the
    // folder and update its marker just as for a click.
    if (_view->isExpanded(index))
        _view->collapse(index);
    else
        _view->expand(index);
}

DirectoryListItem* DirectoryListController::itemForIndex(const QModelIndex& index) const
{
    // The pointer is good only while the tree holds the item. An index of another model is
    // refused, as its internal pointer would mean something else.
    return index.isValid() && index.model() == this ? static_cast<DirectoryListItem*>(index.internalPointer()) : nullptr;
}

QModelIndex DirectoryListController::indexForItem(const DirectoryListItem* item) const
{
    // The root has no row of its own: it is represented by the invalid index, which is also what
    // parent() returns for top-level items.
    if (!item || item == _root.get())
        return {};
    const auto parent = item->parent();
    const int row = parent ? parent->indexOfChild(item) : -1;
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<DirectoryListItem*>(item));
}

DirectoryListItem* DirectoryListController::listedItemWithPath(const QString& path) const
{
    std::vector<DirectoryListItem*> pending{_root.get()};
    while (!pending.empty()) {
        DirectoryListItem* item = pending.back();
        pending.pop_back();
        if (item->path() == path)
            return item;
        // Only listed folders on the way to path are entered. The added slash keeps /a/b from
        // matching /a/bc/x; the root "/" is tested apart because adding a slash would give "//". A
        // path below an unlisted folder is therefore not found.
        if (!item->isListed() || !(path.startsWith(item->path() + QLatin1Char('/')) || item->path() == QLatin1String("/")))
            continue;
        for (int i = 0; i < item->numberOfChildren(); ++i)
            pending.push_back(item->objectAtIndex(i).get());
    }
    return nullptr;
}

void DirectoryListController::relistFolder(DirectoryListItem* folder)
{
    if (!folder || !folder->isFolder())
        return;
    const QModelIndex parent = indexForItem(folder);
    // The new entries are read before the old rows go, and old is declared out here so that the
    // removed items outlive both row notifications. Using remove and insert instead of a reset
    // leaves the rest of the tree expanded and selected as it was.
    DirectoryListItems fresh = folder->readEntries();
    DirectoryListItems old;
    const int oldCount = folder->isListed() ? folder->numberOfChildren() : 0;
    // Qt does not accept an empty row range, so the notifications are sent only when there are
    // rows: five children are rows 0 to 4, none would be 0 to -1. The same holds for the insertion
    // below.
    if (oldCount > 0) {
        beginRemoveRows(parent, 0, oldCount - 1);
        old = folder->takeContents();
        endRemoveRows();
    } else {
        folder->takeContents();
    }
    if (!fresh.empty()) {
        beginInsertRows(parent, 0, int(fresh.size()) - 1);
        folder->setContents(std::move(fresh));
        endInsertRows();
    }
    expandMarkedChildren(folder);
}

void DirectoryListController::relistFoldersEverywhere(const QStringList& paths)
{
    for (DirectoryListController* controller : liveControllers())
        for (const QString& path : paths)
            controller->relistFolder(controller->listedItemWithPath(path));
}

void DirectoryListController::expandMarkedChildren(DirectoryListItem* folder)
{
    if (!_view || !folder || !folder->isListed())
        return;
    // Children of a collapsed folder are left alone; their markers are looked at when the folder
    // is expanded.
    if (folder != _root.get() && !_view->isExpanded(indexForItem(folder)))
        return;
    // Collected first: each expansion lists its folder again, which may
    // replace the children of folders listed on the way.
    QList<QPersistentModelIndex> marked;
    for (int i = 0; i < folder->numberOfChildren(); ++i) {
        const DirectoryListItemPtr child = folder->objectAtIndex(i);
        if (child->isExpanded() && !isLoopToAncestor(*child))
            marked.push_back(QPersistentModelIndex(indexForItem(child.get())));
    }
    // Each expand() leads through outlineViewItemDidExpand and relistFolder back to this function,
    // which is how deeper levels open. A persistent index becomes invalid if its row is removed
    // meanwhile, and is then skipped.
    for (const QPersistentModelIndex& index : marked)
        if (_view && index.isValid() && !_view->isExpanded(index))
            _view->expand(index);
}

void DirectoryListController::outlineViewItemDidExpand(const QModelIndex& index)
{
    DirectoryListItem* item = itemForIndex(index);
    if (!item)
        return;
    relistFolder(item);
    if (!isLoopToAncestor(*item))
        item->setExpandedMarker(true);
}

void DirectoryListController::outlineViewItemDidCollapse(const QModelIndex& index)
{
    DirectoryListItem* item = itemForIndex(index);
    if (item && !isLoopToAncestor(*item))
        item->setExpandedMarker(false);
}

void DirectoryListController::outlineViewSelectionDidChange()
{
    // The signal goes out first and the selection is read afterwards, so a change made by a
    // receiver counts. Selecting a folder emits the signal but does not run _action.
    emit selectionDidChange();
    const DirectoryListItem* item = TRSelectedItem(_view);
    if (item && !item->isFolder() && _action)
        _action();
}

QModelIndex DirectoryListController::index(int row, int column, const QModelIndex& parent) const
{
    DirectoryListItem* folder = parent.isValid() ? itemForIndex(parent) : _root.get();
    if (!folder || column != 0 || row < 0 || row >= folder->numberOfChildren())
        return {};
    return createIndex(row, 0, folder->objectAtIndex(row).get());
}

QModelIndex DirectoryListController::parent(const QModelIndex& index) const
{
    const DirectoryListItem* item = itemForIndex(index);
    return item ? indexForItem(item->parent().get()) : QModelIndex();
}

int DirectoryListController::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    DirectoryListItem* folder = parent.isValid() ? itemForIndex(parent) : _root.get();
    return folder ? folder->numberOfChildren() : 0;
}

int DirectoryListController::columnCount(const QModelIndex&) const
{
    return 1;
}

bool DirectoryListController::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return _root->numberOfChildren() > 0;
    const DirectoryListItem* item = itemForIndex(parent);
    // A folder claims children without being counted, so even an empty one gets an expansion arrow
    // and can be opened, which is when it is listed.
    return item && item->isFolder();
}

QVariant DirectoryListController::data(const QModelIndex& index, int role) const
{
    const DirectoryListItem* item = itemForIndex(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return item ? item->displayName() : QString();
    case Qt::ToolTipRole:
        return item ? item->path() : QString();
    default:
        return {};
    }
}

bool DirectoryListController::setData(const QModelIndex&, const QVariant&, int)
{
    // A name edited in place is discarded: files are renamed nowhere here.
    return false;
}

QVariant DirectoryListController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Files");
    return {};
}

Qt::ItemFlags DirectoryListController::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space outside the rows; it must accept drops for items to
    // reach the root folder.
    if (!itemForIndex(index))
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList DirectoryListController::mimeTypes() const
{
    return {kTRFolderDragType};
}

QMimeData* DirectoryListController::mimeData(const QModelIndexList& indexes) const
{
    // The dragged items are kept as shared pointers, so they survive a relisting during the drag.
    // The drop takes them from this controller through TRFolderDragData, not from the text, and
    // the next drag replaces them.
    _draggedItems.clear();
    QStringList paths;
    for (const QModelIndex& index : indexes) {
        DirectoryListItem* item = itemForIndex(index);
        if (!item || index.column() != 0)
            continue;
        DirectoryListItemPtr shared = item->shared_from_this();
        if (std::find(_draggedItems.begin(), _draggedItems.end(), shared) != _draggedItems.end())
            continue;
        _draggedItems.push_back(shared);
        paths << item->path();
    }
    auto* data = new TRFolderDragData(const_cast<DirectoryListController*>(this));
    data->setData(kTRFolderDragType, QByteArray());
    data->setText(paths.join(QLatin1Char('\n')));
    return data;
}

bool DirectoryListController::showsFile(const DirectoryListItem& item) const
{
    // Folders pass whatever the filter says; with no visible types set, no file does.
    return item.isFolder() || _visibleTypes.contains(TRPathExtension(item.file()));
}

bool DirectoryListController::validateDrop(const QMimeData* data, DirectoryListItem* proposedItem, int childIndex) const
{
    if (!data || !data->hasFormat(kTRFolderDragType))
        return false;
    // Without a browser of ours behind it there is nothing to move.
    const auto* drag = qobject_cast<const TRFolderDragData*>(data);
    DirectoryListController* source = drag ? drag->source() : nullptr;
    if (!source)
        return false;
    // No item and row -1 means a drop on the blank area, accepted only while the list is empty. A
    // drop between top-level rows also has no item, but its row is 0 or more.
    if (!proposedItem && childIndex == -1 && _root->numberOfChildren() > 0)
        return false;
    const DirectoryListItems& dragged = source->draggedItems();
    // Within one list, a folder must not be moved into itself or anything below it. From another
    // list, a single file that this one would not show refuses the whole drop.
    if (source == this)
        return !(proposedItem && proposedItem->isDescendantOfItemInArray(dragged));
    // Another list: only what this list would show.
    return std::all_of(dragged.begin(), dragged.end(), [this](const DirectoryListItemPtr& item) { return showsFile(*item); });
}

bool DirectoryListController::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                              const QModelIndex& parent) const
{
    return validateDrop(data, itemForIndex(parent), row);
}

bool DirectoryListController::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                           const QModelIndex& parent)
{
    return acceptDrop(data, itemForIndex(parent), row);
}

bool DirectoryListController::acceptDrop(const QMimeData* data, DirectoryListItem* item, int childIndex)
{
    if (!validateDrop(data, item, childIndex))
        return false;
    DirectoryListItemPtr target;
    // A folder takes the drop itself. A drop on a file, with row -1, goes to the folder containing
    // it; without any item the target is the root.
    if (item && item->isFolder())
        target = item->shared_from_this();
    else if (item && childIndex == -1)
        target = item->parent();
    else if (item)
        target = item->shared_from_this();
    if (!target)
        target = _root;
    performDrop(data, target);
    return true;
}

void DirectoryListController::performDrop(const QMimeData* data, const DirectoryListItemPtr& target)
{
    const auto* drag = qobject_cast<const TRFolderDragData*>(data);
    DirectoryListController* source = drag ? drag->source() : nullptr;
    if (!source || !data->hasFormat(kTRFolderDragType))
        return;
    const DirectoryListItems cover = DirectoryListItem::minimumItemCoverFromItemsInArray(source->draggedItems());
    // The selection is saved as paths, because the relisting below replaces the items it refers
    // to.
    QStringList selected;
    for (const DirectoryListItem* item : TRAllSelectedItems(_view))
        selected << item->path();

    QStringList changed;
    QList<std::pair<QString, QString>> moved;
    for (const DirectoryListItemPtr& item : cover) {
        if (source != this && !showsFile(*item))
            continue;
        // The old path is taken before the move so that the selection can be mapped from it
        // afterwards. Only successful moves are recorded, but the parent is relisted either way.
        const QString from = item->path();
        if (target->addChildByMoving(*item))
            moved.push_back({from, item->pathInside(target->path())});
        if (const auto parent = item->parent())
            changed << parent->path();
    }
    changed << target->path();
    // A folder can be the parent of several moved items and the target as well; without this it
    // would be relisted once for each.
    changed.removeDuplicates();
    relistFoldersEverywhere(changed);

    // The selection follows the moved items to their new places.
    for (QString& path : selected) {
        for (const auto& [from, to] : moved) {
            // With /a/x moved to /b/x, a selected /a/x/f becomes /b/x plus /f, while /a/xy is left
            // alone thanks to the slash. The break keeps a path from being rewritten twice.
            if (path == from || path.startsWith(from + QLatin1Char('/'))) {
                path = to + path.mid(from.size());
                break;
            }
        }
    }
    selectPaths(selected);
}

bool DirectoryListController::isShown(const QModelIndex& index) const
{
    if (!_view || !index.isValid())
        return false;
    // Only the folders above count, so a top-level item is shown whether or not it is expanded
    // itself.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        if (!_view->isExpanded(parent))
            return false;
    return true;
}

void DirectoryListController::selectPaths(const QStringList& paths)
{
    std::vector<DirectoryListItem*> items;
    for (const QString& path : paths) {
        DirectoryListItem* item = listedItemWithPath(path);
        // Paths that are no longer listed, or lie inside a collapsed folder, are dropped from the
        // selection without opening anything.
        if (item && isShown(indexForItem(item)))
            items.push_back(item);
    }
    TRSelectItems(_view, items, false);
}

void TRInstallFolderLists()
{
    TRFolderList::setFactory([](QWidget* parent) -> std::unique_ptr<TRFolderList> {
        auto controller = std::make_unique<DirectoryListController>();
        // The view becomes a child of parent, which deletes it, while the controller belongs to
        // whoever receives the pointer.
        controller->awakeFromNib(new QTreeView(parent));
        return controller;
    });
}
