#pragma once
// A two-column list whose first column is a tick box and whose second is a
// text: the people of the Address Book importer, the records of the drawer.

#include <QAbstractTableModel>

class TRTickListModel : public QAbstractTableModel {
public:
    TRTickListModel(QString tickTitle, QString textTitle, QObject* parent)
        : QAbstractTableModel(parent), _tickTitle(std::move(tickTitle)), _textTitle(std::move(textTitle))
    {
    }

    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 0)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? _tickTitle : _textTitle;
    }

    void reset()
    {
        beginResetModel();
        endResetModel();
    }

    // The ticks of every row may have changed, nothing else.
    void ticksChanged()
    {
        if (const int rows = rowCount({}); rows > 0)
            emit dataChanged(index(0, 0), index(rows - 1, 0), {Qt::CheckStateRole});
    }

private:
    QString _tickTitle;
    QString _textTitle;
};
