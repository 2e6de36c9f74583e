/*
 * Shows a list of people with ticks while keeping none of the people itself. The model asks the
 * functions in Rows for count, text and tick whenever a view needs them, and passes a click back
 * as a toggle of the person's ID. Because nothing is cached, the owner has to call reset() when
 * its list changes, or views keep the old row count.
 */
#include "TRPeopleList.h"

#include "LocalizedStrings.h"
#include "TRImportController.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

TRPeopleListModel::TRPeopleListModel(Rows rows, QObject* parent)
    : TRTickListModel(fnd::localizedString("Localizable", "Import"), fnd::localizedString("Localizable", "Person"),
                      parent),
      _rows(std::move(rows))
{
}

int TRPeopleListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : _rows.count();
}

QVariant TRPeopleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _rows.count())
        return {};
    // The tick is looked up by ID and not by row, so it stays with the person when the order
    // changes.
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return _rows.ticked(_rows.id(index.row())) ? Qt::Checked : Qt::Unchecked;
    if (index.column() == 1 && role == Qt::DisplayRole)
        return _rows.text(index.row());
    return {};
}

bool TRPeopleListModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= _rows.count())
        return false;
    _rows.toggle(_rows.id(index.row()));
    return true;
}

bool TRPeopleSortKeyLess(const QString& a, const QString& b)
{
    // "Bo" goes before an empty key and an empty key never goes before another, so two empty keys
    // count as equal, as sorting requires.
    if (a.isEmpty() || b.isEmpty())
        return !a.isEmpty() && b.isEmpty();
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

void TRSetUpPeopleSheet(const TRPeopleSheetWidgets& widgets, QAbstractTableModel* model, TRImportController* importer,
                        std::function<void()> selectAll, std::function<void()> selectNone)
{
    widgets.list->setModel(model);
    // The second pane takes the extra width when the sheet grows.
    widgets.splitter->setStretchFactor(1, 1);
    widgets.splitter->setSizes({170, 370});
    widgets.list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The importer is the context object, so the connection ends when it is destroyed.
    QObject::connect(widgets.ok, &QPushButton::clicked, importer, [importer] { importer->dialogFinished(1); });
    QObject::connect(widgets.cancel, &QPushButton::clicked, importer, [importer] { importer->dialogFinished(0); });
    QObject::connect(widgets.all, &QPushButton::clicked, importer, std::move(selectAll));
    QObject::connect(widgets.none, &QPushButton::clicked, importer, std::move(selectNone));
}
