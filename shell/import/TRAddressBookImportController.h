#pragma once
// The Address Book importer: a sheet ("AddressBookImport") listing "All" and
// the address book's groups on the left and the people of the chosen group on
// the right, each with a tick. Ticks are held by the person's unique ID, so
// they span groups; OK imports every ticked person once, as a record of the
// label's standard field names.

#include "ABAddressBook.h"
#include "SharedInstance.h"
#include "TRImportController.h"
#include "TRSheet.h"

#include <QSet>

#include <optional>

class TRPeopleListModel;
namespace Ui {
class AddressBookImport;
}

class TRAddressBookImportController : public TRImportController {
    Q_OBJECT
public:
    static TRAddressBookImportController& sharedController();
    static QString windowNibName() { return QStringLiteral("AddressBookImport"); }

    ~TRAddressBookImportController() override;

    // Starts an import: nobody ticked, the groups read afresh.
    bool showSheet() override;
    QDialog* window() override;
    // The ticked people in address-book order; people gone since are left out.
    QList<QVariantMap> importedRecords() override;

    void selectAll();
    void selectNone();
    // The selected row of the people list changes its tick.
    void toggleSelection();
    void toggle(const QString& uniqueId);

    // The group's people (every person without a group), sorted by first
    // name, else last name, else organisation, ignoring case; stable, and
    // people with none of the three last.
    static QList<ABPerson> sortedMembers(const ABGroup* group);
    static QVariantMap dictionaryForAddressBookRecord(const ABPerson& person);
    static QString displayName(const ABPerson& person);

    const QSet<QString>& importSet() const { return _importSet; }
    const QList<ABPerson>& shownPeople() const { return _addressCache; }

private:
    friend class fnd::SharedInstance<TRAddressBookImportController>;
    TRAddressBookImportController();
    void loadWindow();
    void reloadGroups();
    // Says under the explanation how many cards were left out, when any were.
    void showSkippedCount(qsizetype count);
    void groupSelectionChanged();

    TRPeopleListModel* _addressModel = nullptr;
    QList<ABGroup> _groupCache; // held by value: a re-read of the book replaces the book's own
    QList<ABPerson> _addressCache;
    QSet<QString> _importSet;
    // Last: the sheet goes first, while what its widgets call is still here.
    TRSheet<Ui::AddressBookImport> _sheet;
};
