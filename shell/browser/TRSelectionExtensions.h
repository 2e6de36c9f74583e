// Selection helpers of a folder browser's view, in terms of its items.
#pragma once

#include <vector>

class DirectoryListItem;
class QTreeView;

// The item of the selected row (the current one when several are), or null.
DirectoryListItem* TRSelectedItem(const QTreeView* view);
// The items of all selected rows, in row order.
std::vector<DirectoryListItem*> TRAllSelectedItems(const QTreeView* view);
// Selects the rows the view shows of these items; items without a row are
// skipped. Without extending, everything else is deselected first.
void TRSelectItems(QTreeView* view, const std::vector<DirectoryListItem*>& items, bool extendingSelection);
