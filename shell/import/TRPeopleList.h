#pragma once
// What the Address Book and Entourage importers share: the list of the
// people shown, each with a tick that says whether the person's ID is to be
// imported; their order (first name, else last name, else company, ignoring
// case); and the wiring of their sheet's list and buttons.

#include "TRSheet.h"
#include "TRTickListModel.h"

#include <functional>

class QPushButton;
class QSplitter;
class QTableView;
class TRImportController;

class TRPeopleListModel : public TRTickListModel {
public:
    struct Rows {
        std::function<int()> count;
        std::function<QString(int row)> id;
        std::function<QString(int row)> text;
        std::function<bool(const QString& id)> ticked;
        std::function<void(const QString& id)> toggle;
    };
    TRPeopleListModel(Rows rows, QObject* parent);

    int rowCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A click changes the tick, whatever value comes with it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    Rows _rows;
};

// Whether the person of key a goes before that of key b: ignoring case, and
// people without a key last. Sorts that use it are stable.
bool TRPeopleSortKeyLess(const QString& a, const QString& b);

struct TRPeopleSheetWidgets {
    QSplitter* splitter;
    QTableView* list;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* all;
    QPushButton* none;
};

// Sizes the sheet's panes and list, and sends OK (tag 1) and Cancel (tag 0)
// to the importer's dialogFinished.
void TRSetUpPeopleSheet(const TRPeopleSheetWidgets& widgets, QAbstractTableModel* model, TRImportController* importer,
                        std::function<void()> selectAll, std::function<void()> selectNone);

// Makes an importer's people sheet named name and sets it up as above; both
// importers' forms name the shared widgets alike.
template <class Form, class Importer>
Form& TRMakePeopleSheet(TRSheet<Form>& sheet, const QString& name, QAbstractTableModel* model, Importer* importer)
{
    Form& form = sheet.make(name);
    TRSetUpPeopleSheet({form._splitter, form._addressList, form._okButton, form._cancelButton, form._allButton,
                        form._noneButton},
                       model, importer, [importer] { importer->selectAll(); }, [importer] { importer->selectNone(); });
    return form;
}
