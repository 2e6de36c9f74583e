/*
 * Translates between a tree view's selection and the nodes behind it, for views whose model is a
 * DirectoryListController. A null view, another model or a missing selection model gives no items,
 * and selecting then does nothing. The returned pointers own nothing, so they must not be kept
 * across a relisting unless something else holds the nodes.
 */
#include "TRSelectionExtensions.h"

#include "DirectoryListController.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace {

DirectoryListController* controllerOf(const QTreeView* view)
{
    return view ? qobject_cast<DirectoryListController*>(view->model()) : nullptr;
}

} // namespace

DirectoryListItem* TRSelectedItem(const QTreeView* view)
{
    DirectoryListController* controller = controllerOf(view);
    if (!controller || !view->selectionModel())
        return nullptr;
    const QItemSelectionModel* selection = view->selectionModel();
    const QModelIndex current = view->currentIndex();
    // The current row can be unselected, so it counts only when it is also selected; otherwise the
    // first selected row is used.
    if (current.isValid() && selection->isSelected(current))
        return controller->itemForIndex(current);
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? nullptr : controller->itemForIndex(rows.first());
}

std::vector<DirectoryListItem*> TRAllSelectedItems(const QTreeView* view)
{
    std::vector<DirectoryListItem*> items;
    DirectoryListController* controller = controllerOf(view);
    if (!controller || !view->selectionModel())
        return items;
    QModelIndexList rows = view->selectionModel()->selectedRows();
    // Row order: by the rows from the top of the tree down to each item.
    auto rowPath = [](QModelIndex index) {
        // The second child of top row 0 gives {0, 1}, which sorts after its parent {0} and before
        // the next top row {1}.
        std::vector<int> path;
        for (; index.isValid(); index = index.parent())
            path.insert(path.begin(), index.row());
        return path;
    };
    std::sort(rows.begin(), rows.end(),
              [&rowPath](const QModelIndex& a, const QModelIndex& b) { return rowPath(a) < rowPath(b); });
    for (const QModelIndex& index : rows)
        if (DirectoryListItem* item = controller->itemForIndex(index))
            items.push_back(item);
    return items;
}

void TRSelectItems(QTreeView* view, const std::vector<DirectoryListItem*>& items, bool extendingSelection)
{
    DirectoryListController* controller = controllerOf(view);
    if (!controller || !view->selectionModel())
        return;
    QItemSelection selection;
    for (const DirectoryListItem* item : items) {
        const QModelIndex index = controller->indexForItem(item);
        // Items the controller has no index for are skipped.
        if (index.isValid())
            selection.select(index, index);
    }
    auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // Clearing and selecting happen in one call. An empty list without extending therefore clears
    // the selection, while with extending it changes nothing.
    if (!extendingSelection)
        flags |= QItemSelectionModel::Clear;
    view->selectionModel()->select(selection, flags);
}
