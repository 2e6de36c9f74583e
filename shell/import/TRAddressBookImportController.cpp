/*
 * Lets the user tick address book cards and turns the ticked ones into merge records. The chosen
 * group fills _addressCache in sorted order, and the list model reads its rows from there through
 * callbacks. Ticks live apart from it in _importSet, by card id, so they outlast a change of
 * group. showSheet() comes before each showing to clear the ticks and reload the groups;
 * importedRecords() then goes through the whole book and not just the group on view.
 */
#include "TRAddressBookImportController.h"

#include "FieldSubstitution.h"
#include "LocalizedStrings.h"
#include "MainThreadNotificationCategory.h"
#include "NotificationCenter.h"
#include "SharedInstance.h"
#include "TRNotifications.h"
#include "TRPeopleList.h"
#include "ui_AddressBookImport.h"

#include <QDir>

namespace {

// The first name that is present decides: Ada Byron sorts under "Ada", a card without personal
// names under its organization.
QString sortKey(const ABPerson& person)
{
    if (!person.firstName.isEmpty())
        return person.firstName;
    if (!person.lastName.isEmpty())
        return person.lastName;
    return person.organization;
}

} // namespace

TRAddressBookImportController& TRAddressBookImportController::sharedController()
{
    return fnd::SharedInstance<TRAddressBookImportController>::get();
}

TRAddressBookImportController::TRAddressBookImportController()
{
    // The callbacks index _addressCache without a bounds check, so the model must be reset
    // whenever the cache changes. The model is made before loadWindow(), which hands it to the
    // list and fills it.
    _addressModel = new TRPeopleListModel(
        {[this] { return int(_addressCache.size()); }, [this](int row) { return _addressCache[row].uniqueId; },
         [this](int row) { return displayName(_addressCache[row]); },
         [this](const QString& id) { return _importSet.contains(id); }, [this](const QString& id) { toggle(id); }},
        this);
    loadWindow();
}

TRAddressBookImportController::~TRAddressBookImportController() = default;

void TRAddressBookImportController::loadWindow()
{
    TRMakePeopleSheet(_sheet, windowNibName(), _addressModel, this);
    // On the tick box itself the two clicks toggle twice more: still one change in all.
    connect(_sheet->_addressList, &QTableView::doubleClicked, this, &TRAddressBookImportController::toggleSelection);
    connect(_sheet->_groupList, &QListWidget::currentRowChanged, this,
            &TRAddressBookImportController::groupSelectionChanged);
    reloadGroups();
}

QDialog* TRAddressBookImportController::window()
{
    // Builds the sheet again if the dialog is gone.
    if (!_sheet.dialog())
        loadWindow();
    return _sheet.dialog();
}

bool TRAddressBookImportController::showSheet()
{
    // Called for its effect: the steps below need the widgets to exist.
    window();
    // Each showing starts without ticks, so an earlier import is not repeated.
    _importSet.clear();
    const ABAddressBook& book = ABAddressBook::sharedAddressBook();
    // Told once the sheet is up, so the message shows over it rather than under it.
    if (const auto& error = book.readError())
        fnd::postMainThreadNotification(
            TRErrorNotification, fnd::localizedString("Localizable", "The address book cannot be read."),
            {{"Details", QDir::toNativeSeparators(error->path) + QStringLiteral("\n") + error->reason}});
    showSkippedCount(book.skippedCount());
    reloadGroups();
    return true;
}

void TRAddressBookImportController::showSkippedCount(qsizetype count)
{
    if (!_sheet)
        return;
    // The count picks the singular or plural text; with 0 the label is hidden below.
    _sheet->_skippedText->setText(
        count == 1 ? fnd::localizedString("Localizable", "1 card of the address book could not be read and is not listed.")
                   : fnd::localizedString("Localizable",
                                          "%1 cards of the address book could not be read and are not listed.")
                         .arg(count));
    _sheet->_skippedText->setVisible(count > 0);
}

void TRAddressBookImportController::reloadGroups()
{
    if (!_sheet)
        return;
    _groupCache = ABAddressBook::sharedAddressBook().groups();
    // Read before the list is cleared. A list without a current row gives -1, which becomes 0, the
    // "All" row.
    const int row = std::max(_sheet->_groupList->currentRow(), 0);
    {
        // Clearing and filling move the current row; without the blocker each move would rebuild
        // the people list from a half-filled group list.
        const QSignalBlocker block(_sheet->_groupList);
        _sheet->_groupList->clear();
        _sheet->_groupList->addItem(fnd::localizedString("Localizable", "All"));
        for (const ABGroup& group : _groupCache)
            _sheet->_groupList->addItem(group.name);
        // The selection is kept by position: row 4 stays row 4, but falls back to "All" when just
        // three rows remain.
        _sheet->_groupList->setCurrentRow(row < _sheet->_groupList->count() ? row : 0);
    }
    // Called by hand because the signals were blocked; it also picks up changed cards when the row
    // is the same.
    groupSelectionChanged();
}

void TRAddressBookImportController::groupSelectionChanged()
{
    if (!_sheet)
        return;
    const int row = _sheet->_groupList->currentRow();
    // "All" takes row 0, so groups are shifted by one: row 3 shows _groupCache[2]. No selection,
    // -1, counts as "All".
    if (row <= 0)
        _addressCache = sortedMembers(nullptr);
    else
        _addressCache = row - 1 < _groupCache.size() ? sortedMembers(&_groupCache[row - 1]) : QList<ABPerson>();
    // Comes after the cache is replaced, so the model reads the new rows.
    _addressModel->reset();
}

QList<ABPerson> TRAddressBookImportController::sortedMembers(const ABGroup* group)
{
    const ABAddressBook& book = ABAddressBook::sharedAddressBook();
    QList<ABPerson> people = group ? book.members(*group) : book.people();
    // The stable sort leaves people with equal keys in the book's order.
    std::stable_sort(people.begin(), people.end(),
                     [](const ABPerson& a, const ABPerson& b) { return TRPeopleSortKeyLess(sortKey(a), sortKey(b)); });
    return people;
}

QString TRAddressBookImportController::displayName(const ABPerson& person)
{
    QStringList names;
    if (!person.firstName.isEmpty())
        names << person.firstName;
    if (!person.lastName.isEmpty())
        names << person.lastName;
    // The organization appears just for cards with neither first nor last name.
    return names.isEmpty() ? person.organization : names.join(u' ');
}

QVariantMap TRAddressBookImportController::dictionaryForAddressBookRecord(const ABPerson& person)
{
    QVariantMap record;
    // Keys are the localized field names. An empty value adds no key, so a record holds just the
    // fields its card fills.
    auto set = [&](const char* field, const QString& value) {
        if (!value.isEmpty())
            record.insert(merge::localizedNameForFieldName(QString::fromLatin1(field)), value);
    };
    set("Title", person.title);
    set("FirstName", person.firstName);
    set("MiddleName", person.middleName);
    set("LastName", person.lastName);
    set("Occupation", person.jobTitle);
    set("Company", person.organization);
    // A card without an address leaves out all five address fields.
    if (const ABAddress* address = person.primaryAddress()) {
        set("Address", address->street);
        set("City", address->city);
        set("State", address->state);
        set("ZIP", address->zip);
        set("Country", address->country);
    }
    return record;
}

QList<QVariantMap> TRAddressBookImportController::importedRecords()
{
    QList<QVariantMap> records;
    if (_importSet.isEmpty())
        return records;
    // Records follow the book's order, not the order of ticking or the sorted list. Ticks made in
    // other groups count too.
    for (const ABPerson& person : ABAddressBook::sharedAddressBook().people())
        if (_importSet.contains(person.uniqueId))
            records.push_back(dictionaryForAddressBookRecord(person));
    return records;
}

void TRAddressBookImportController::selectAll()
{
    // Only the people on view are ticked; ticks in other groups stay as they are.
    for (const ABPerson& person : _addressCache)
        _importSet.insert(person.uniqueId);
    _addressModel->ticksChanged();
}

void TRAddressBookImportController::selectNone()
{
    // As with selectAll(), cards outside the shown group keep their ticks.
    for (const ABPerson& person : _addressCache)
        _importSet.remove(person.uniqueId);
    _addressModel->ticksChanged();
}

void TRAddressBookImportController::toggleSelection()
{
    if (!_sheet)
        return;
    const QModelIndexList rows = _sheet->_addressList->selectionModel()->selectedRows();
    // With several rows selected, the first one in the returned list is toggled. The bounds test
    // guards the cache lookup below.
    if (rows.isEmpty() || rows.front().row() >= _addressCache.size())
        return;
    toggle(_addressCache[rows.front().row()].uniqueId);
}

void TRAddressBookImportController::toggle(const QString& uniqueId)
{
    // remove() tells whether the id was there, so a ticked card loses its tick and an unticked one
    // is added.
    if (!_importSet.remove(uniqueId))
        _importSet.insert(uniqueId);
    _addressModel->ticksChanged();
}
