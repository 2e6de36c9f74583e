// The folder browser of labels or templates: the model behind a one-column
// tree view ("Files") over a DirectoryListItem tree. It remembers expanded
// folders in their ".expanded" markers and moves files and folders dropped
// on it, from its own list or another browser's, never replacing a file.
#pragma once

#include "DirectoryListItem.h"
#include "TRShellHooks.h"

#include <QAbstractItemModel>
#include <QMimeData>
#include <QPointer>
#include <QTreeView>

#include <functional>

class QItemSelection;

inline const QString kTRFolderDragType = QStringLiteral("TavrelPrinterDragDropItem");

class DirectoryListController;

// What a drag started in a browser carries: the private type (no data), the
// dragged paths as text, and the list it started in.
class TRFolderDragData : public QMimeData {
    Q_OBJECT
public:
    explicit TRFolderDragData(DirectoryListController* source) : _source(source) {}
    DirectoryListController* source() const { return _source; }

private:
    QPointer<DirectoryListController> _source;
};

class DirectoryListController : public QAbstractItemModel, public TRFolderList {
    Q_OBJECT
public:
    explicit DirectoryListController(QObject* parent = nullptr);
    ~DirectoryListController() override;

    // Takes the view over: the model, the row cell, the drag type, the
    // expansion markers, the actions.
    void awakeFromNib(QTreeView* view);

    // TRFolderList
    QWidget* listView() override;
    void setLocalizationTableName(const QString& table) override { _localizationTableName = table; }
    void setVisibleTypes(const QStringList& extensions) override;
    bool setRootPath(const QString& path) override;
    QString rootPath() const override { return _root->path(); }
    void reload() override;
    std::optional<Item> selectedItem() const override;
    void toggleExpanded(const QString& path) override;
    void setDoubleAction(std::function<void()> action) override { _doubleAction = std::move(action); }
    void setAction(std::function<void()> action) override { _action = std::move(action); }

    const QStringList& visibleTypes() const { return _visibleTypes; }
    const QString& localizationTableName() const { return _localizationTableName; }
    QTreeView* outlineView() const { return _view; }
    void reloadForPath(const QString&) { reload(); }
    const DirectoryListItems& draggedItems() const { return _draggedItems; }
    const DirectoryListItemPtr& root() const { return _root; }

    DirectoryListItem* itemForIndex(const QModelIndex& index) const;
    QModelIndex indexForItem(const DirectoryListItem* item) const;
    // The listed item with that path, or null.
    DirectoryListItem* listedItemWithPath(const QString& path) const;
    // Lists the folder again and tells the view.
    void relistFolder(DirectoryListItem* folder);
    // Every browser lists these folders again where it shows them.
    static void relistFoldersEverywhere(const QStringList& paths);

    bool validateDrop(const QMimeData* data, DirectoryListItem* proposedItem, int childIndex) const;
    bool acceptDrop(const QMimeData* data, DirectoryListItem* item, int childIndex);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

signals:
    void selectionDidChange();

private:
    void replaceRoot(DirectoryListItemPtr root);
    void performDrop(const QMimeData* data, const DirectoryListItemPtr& target);
    bool showsFile(const DirectoryListItem& item) const;
    bool isShown(const QModelIndex& index) const;
    void selectPaths(const QStringList& paths);
    // Folders whose marker says so come back expanded once their parent shows.
    void expandMarkedChildren(DirectoryListItem* folder);
    void outlineViewItemDidExpand(const QModelIndex& index);
    void outlineViewItemDidCollapse(const QModelIndex& index);
    void outlineViewSelectionDidChange();

    QPointer<QTreeView> _view;
    DirectoryListItemPtr _root;
    QStringList _visibleTypes;
    mutable DirectoryListItems _draggedItems;
    QString _localizationTableName;
    std::function<void()> _action;
    std::function<void()> _doubleAction;
};

// Makes the browsers the document window asks TRFolderList for.
void TRInstallFolderLists();
