/*
 * Runs a helper program once per question, cuts its tagged answer into categories and contacts,
 * and feeds them to a sheet where contacts are ticked for import. The static functions do the
 * asking and parsing and keep no result; the controller caches the category list and the contacts
 * of the selected row, and the list model reads that cache through callbacks. A failed question
 * leaves its cache empty, which is how a later showing knows to ask again. Agent runs block the
 * calling thread until they end or time out. Ticks are kept apart from the caches, by contact ID,
 * and are turned into records by a fresh question at import.
 */
#include "TREntourageImportController.h"

#include "FieldSubstitution.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "OfficeSyncReferences.h"
#include "SharedInstance.h"
#include "TRNotifications.h"
#include "TRPeopleList.h"
#include "ui_EntourageImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QStringDecoder>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

// Both settings are shared by the whole process, because the agent is run and checked by static
// functions before a controller exists.
TREntourageImportController::Alert gAlert;
std::chrono::milliseconds gAgentTimeout{30000};

// An agent that says more than this is not answering a question.
constexpr qint64 kMaxAgentOutput = 16 * 1024 * 1024;

// Contact maps are keyed by the localized field name, so code that reads or writes a field must go
// through here. The "ID" entry is the exception and is used literally.
QString fieldKey(const char* field)
{
    return merge::localizedNameForFieldName(fnd::localizedString("Localizable", field));
}

QString communicationFailure()
{
    return fnd::localizedString("Localizable", "Could not communicate with Microsoft Office.");
}

// The first field that is not empty decides, so a contact with only a company is sorted by that
// company among the others' first names. With all three empty the key is empty.
QString sortKey(const QVariantMap& contact)
{
    for (const char* field : {"FirstName", "LastName", "Company"})
        if (QString value = contact.value(fieldKey(field)).toString(); !value.isEmpty())
            return value;
    return {};
}

void showAlert(const QString& title, const QString& message, const QString& button)
{
    if (gAlert) {
        gAlert(title, message, button);
        return;
    }
    // The title as the alert's message, the message as its explanation.
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), title, QMessageBox::NoButton);
    // Plain text keeps characters such as < in the strings from being read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(message);
    box->addButton(button, QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // open() returns at once, so the caller goes on while the box is up; the box deletes itself
    // when closed.
    box->open();
}

} // namespace

// shownContacts() returns a reference, so the "nothing loaded" case needs an empty list that
// outlives the call.
const QList<QVariantMap> TREntourageImportController::kNoContacts;

// ---- Running the agent

QString TREntourageImportController::agentPath()
{
    // The variable is read at each run, and an empty value counts the same as an unset one.
    const QString path = qEnvironmentVariable("TRV_CONTACT_AGENT");
    return path.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/ContactAgent") : path;
}

void TREntourageImportController::setAgentTimeout(std::chrono::milliseconds timeout)
{
    gAgentTimeout = timeout;
}

std::optional<QString> TREntourageImportController::runAgentWithArguments(const QStringList& arguments)
{
    QProcess agent;
    agent.setProgram(agentPath());
    agent.setArguments(arguments);
    agent.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Only standard output is captured as the answer; the agent's error output goes to this
    // program's own.
    agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A group of its own, so that ending it ends whatever it started too.
    agent.setChildProcessModifier([] { ::setpgid(0, 0); });
    agent.start(QIODevice::ReadOnly);
    if (!agent.waitForStarted())
        return std::nullopt;
    // The clock starts once the agent is running, so the wait for its start does not use up the
    // time limit.
    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    bool failed = false;
    for (;;) {
        // Reading comes before the state test: when the agent ends during the wait below, the next
        // pass still collects its last output before leaving the loop.
        output += agent.readAllStandardOutput();
        if (output.size() > kMaxAgentOutput) {
            failed = true;
            break;
        }
        if (agent.state() == QProcess::NotRunning)
            break;
        const qint64 left = gAgentTimeout.count() - clock.elapsed();
        if (left <= 0) {
            failed = true;
            break;
        }
        // Waits at most a second at a time, or less near the limit: with 30000 ms allowed and
        // 29400 elapsed, it waits 600. The cap also keeps the value within int.
        agent.waitForReadyRead(int(std::min<qint64>(left, 1000)));
    }
    if (failed) {
        // The whole group is killed while its leader is still ours (not yet
        // reaped, so the group's number cannot be another's), then the
        // leader is reaped here, never left behind.
        if (agent.state() != QProcess::NotRunning)
            ::kill(-pid_t(agent.processId()), SIGKILL);
        agent.kill();
        agent.waitForFinished(-1);
        return std::nullopt;
    }
    if (agent.exitStatus() != QProcess::NormalExit || agent.exitCode() != 0 || output.isEmpty())
        return std::nullopt;
    // Stateless makes a character cut off at the end of the output an error instead of something
    // held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool TREntourageImportController::initCheck()
{
    // The comparison is exact, without trimming, so "OK" followed by a newline fails the check. A
    // run that gave no answer never equals "OK" either.
    const std::optional<QString> answer = runAgentWithArguments({QStringLiteral("initCheck")});
    if (answer == QLatin1String("OK"))
        return true;
    showAlert(communicationFailure(),
              fnd::localizedString("Localizable",
                                   "There was an error in initializing the Office Sync component of Microsoft Office.  "
                                   "You must have Micorosoft Office installed, and must have used Entourage at least "
                                   "once before trying to import Entourage data."),
              fnd::localizedString("Localizable", "OK"));
    return false;
}

// ---- Reading the answers

QStringList TREntourageImportController::componentsFromString(const QString& text, const QString& key)
{
    // Tags match literally, including case, and without attributes. For NAME, "<NAME>
    // Work</NAME><NAME>Home" gives "Work" and "Home": the space is skipped, and the unclosed last
    // value runs to the end. An empty element yields an empty string rather than being left out,
    // which keeps lists that are paired by position in step.
    const QString open = QLatin1Char('<') + key + QLatin1Char('>');
    const QString close = QStringLiteral("</") + key + QLatin1Char('>');
    QStringList values;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = text.indexOf(open, pos);
        if (at < 0)
            break;
        pos = at + open.size();
        while (pos < text.size() && text[pos].isSpace())
            ++pos;
        qsizetype end = text.indexOf(close, pos);
        if (end < 0)
            end = text.size();
        values.push_back(text.mid(pos, end - pos));
        pos = end;
    }
    return values;
}

QString TREntourageImportController::decodedValue(const QString& value)
{
    // Call this only on values already cut out by componentsFromString; decoding the whole answer
    // first could turn an escaped < into a tag.
    if (!value.contains(u'&'))
        return value;
    return QString::fromStdString(osync::decodeReferences(value.toStdString(), osync::UnknownEntity::Keep));
}

std::optional<QList<QVariantMap>> TREntourageImportController::searchForCategories()
{
    const std::optional<QString> answer = runAgentWithArguments({QStringLiteral("searchForCategories")});
    if (!answer)
        return std::nullopt;
    const QStringList ids = componentsFromString(*answer, QStringLiteral("RECORD_ID"));
    const QStringList names = componentsFromString(*answer, QStringLiteral("NAME"));
    // IDs and names are paired by position over the whole answer, so unequal counts make the
    // pairing unreliable and the answer is refused. An answer with neither tag gives an empty
    // list, not a failure.
    if (ids.size() != names.size())
        return std::nullopt;
    QList<QVariantMap> categories;
    for (qsizetype i = 0; i < ids.size(); ++i)
        categories.push_back({{QStringLiteral("ID"), decodedValue(ids[i])}, {QStringLiteral("NAME"), decodedValue(names[i])}});
    return categories;
}

std::optional<QList<QVariantMap>>
TREntourageImportController::searchForContactsInCategory(const std::optional<QString>& categoryID)
{
    QStringList arguments{QStringLiteral("searchForContactsInCategory")};
    if (categoryID)
        arguments.push_back(*categoryID);
    const std::optional<QString> answer = runAgentWithArguments(arguments);
    if (!answer)
        return std::nullopt;
    const QStringList blocks = componentsFromString(*answer, QStringLiteral("CONTACT"));
    // An answer without a CONTACT block counts as a failure, unlike one whose blocks are all
    // skipped below, which gives an empty list.
    if (blocks.isEmpty())
        return std::nullopt;
    QList<QVariantMap> contacts;
    for (const QString& block : blocks) {
        auto values = [&block](const char* tag) {
            QStringList found = componentsFromString(block, QString::fromLatin1(tag));
            for (QString& value : found)
                value = decodedValue(value);
            return found;
        };
        const QStringList ids = values("RECORD_ID");
        // Ticks and imports go by ID, so a contact without one could not be chosen.
        if (ids.isEmpty())
            continue;
        QVariantMap contact{{QStringLiteral("ID"), ids.front()}};
        // Takes the first value and stores an empty string when the tag is absent, so each contact
        // carries the same set of keys.
        auto add = [&contact](const QStringList& found, const char* field) {
            contact.insert(fieldKey(field), found.isEmpty() ? QString() : found.front());
        };
        add(values("FIRST_NAME"), "FirstName");
        add(values("LAST_NAME"), "LastName");
        add(values("COMPANY"), "Company");
        const QStringList isDefault = values("DEFAULT_ADDRESS");
        const QStringList business = values("BUSINESS_ADDRESS");
        // The home address is used when it is marked as default or when there is no business
        // street. With DEFAULT_ADDRESS "FALSE" and BUSINESS_ADDRESS "1 Main St" the tags read are
        // BUSINESS_ADDRESS, BUSINESS_CITY and so on; with an empty BUSINESS_ADDRESS they are the
        // HOME_ ones. The two addresses are never mixed.
        const bool home = (!isDefault.isEmpty() && isDefault.front() == QLatin1String("TRUE"))
                          || business.isEmpty() || business.front().isEmpty();
        const char* prefix = home ? "HOME_" : "BUSINESS_";
        for (const char* field : {"Address", "City", "State", "ZIP", "Country"})
            add(values((prefix + QByteArray(field).toUpper()).constData()), field);
        contacts.push_back(contact);
    }
    return contacts;
}

std::optional<QList<QVariantMap>> TREntourageImportController::sortedMembers(const std::optional<QString>& categoryID)
{
    std::optional<QList<QVariantMap>> contacts = searchForContactsInCategory(categoryID);
    if (!contacts)
        return std::nullopt;
    // A stable sort keeps contacts with equal keys in the agent's order.
    std::stable_sort(contacts->begin(), contacts->end(), [](const QVariantMap& a, const QVariantMap& b) {
        return TRPeopleSortKeyLess(sortKey(a), sortKey(b));
    });
    return contacts;
}

QString TREntourageImportController::displayName(const QVariantMap& contact)
{
    // Joins whichever names are present, so a lone last name gets no leading space; the company is
    // used only when both are empty.
    QStringList names;
    for (const char* field : {"FirstName", "LastName"})
        if (QString value = contact.value(fieldKey(field)).toString(); !value.isEmpty())
            names << value;
    return names.isEmpty() ? contact.value(fieldKey("Company")).toString() : names.join(u' ');
}

// ---- The shared instance and its sheet

void TREntourageImportController::setAlert(Alert alert)
{
    gAlert = std::move(alert);
}

TREntourageImportController& TREntourageImportController::sharedController()
{
    return fnd::SharedInstance<TREntourageImportController>::get();
}

TREntourageImportController* TREntourageImportController::checkedController()
{
    // An existing instance is returned without running the agent again. Otherwise the check must
    // come before sharedController(), whose constructor already asks for the lists.
    if (TREntourageImportController* made = fnd::SharedInstance<TREntourageImportController>::existing())
        return made;
    return initCheck() ? &sharedController() : nullptr;
}

TREntourageImportController::TREntourageImportController()
{
    // The model gets callbacks that look at the current cache and tick set on each call, so
    // whoever replaces the cache must reset the model, and whoever changes ticks must call
    // ticksChanged(). Rows passed in must be within shownContacts().
    auto idOfRow = [this](int row) { return shownContacts()[row].value("ID").toString(); };
    _addressModel = new TRPeopleListModel({[this] { return int(shownContacts().size()); }, idOfRow,
                                           [this](int row) { return displayName(shownContacts()[row]); },
                                           [this](const QString& id) { return _importSet.contains(id); },
                                           [this](const QString& id) { toggle(id); }},
                                          this);
    // Comes after the model is made, since the sheet is built around it.
    loadWindow();
}

// Defined here because the header only forward-declares the form type that the sheet member uses.
TREntourageImportController::~TREntourageImportController() = default;

void TREntourageImportController::loadWindow()
{
    TRMakePeopleSheet(_sheet, windowNibName(), _addressModel, this);
    connect(_sheet->_categoryList, &QListWidget::currentRowChanged, this,
            &TREntourageImportController::categorySelectionChanged);
    // Matters when the sheet is built again while the categories are still cached: reloadData()
    // would not fill the new list widget, as it does so only after fetching them.
    fillCategoryList();
    reloadData();
    // The showing that follows has just been filled: a failing agent is
    // asked again only at the next showing, not twice for this one.
    _justLoaded = true;
}

QDialog* TREntourageImportController::window()
{
    if (!_sheet.dialog())
        loadWindow();
    return _sheet.dialog();
}

bool TREntourageImportController::showSheet()
{
    // Must come first: it may load the sheet and set _justLoaded, which is tested below.
    window();
    _importSet.clear();
    if (!std::exchange(_justLoaded, false))
        reloadData();
    _addressModel->ticksChanged();
    return true;
}

void TREntourageImportController::reloadData()
{
    // Lists that arrived are kept and not asked for again here. Without categories the list has no
    // current row, so the contacts are not asked for either.
    if (!_categoryCache) {
        _categoryCache = searchForCategories();
        if (_categoryCache)
            fillCategoryList();
    }
    if (!_addressCache && _sheet && _sheet->_categoryList->currentRow() >= 0)
        categorySelectionChanged();
}

void TREntourageImportController::fillCategoryList()
{
    if (!_sheet)
        return;
    // Keeps the selected row across a refill, counting "All" as row 0. Row 4 in a list that now
    // has 3 rows falls back to 0, as does having no selection.
    const int row = std::max(_sheet->_categoryList->currentRow(), 0);
    {
        // Without the blocker, clearing and reselecting would run categorySelectionChanged(), and
        // so the agent, in the middle of the refill.
        const QSignalBlocker block(_sheet->_categoryList);
        _sheet->_categoryList->clear();
        if (_categoryCache) {
            _sheet->_categoryList->addItem(fnd::localizedString("Localizable", "All"));
            for (const QVariantMap& category : *_categoryCache)
                _sheet->_categoryList->addItem(category.value("NAME").toString());
            _sheet->_categoryList->setCurrentRow(row < _sheet->_categoryList->count() ? row : 0);
        }
    }
    // Emptying this cache makes the second step of reloadData() fetch the contacts and reset the
    // model; both callers go on to that step.
    _addressCache.reset();
}

void TREntourageImportController::categorySelectionChanged()
{
    if (!_sheet)
        return;
    const int row = _sheet->_categoryList->currentRow();
    _addressCache.reset();
    if (row == 0)
        _addressCache = sortedMembers(std::nullopt);
    else if (_categoryCache && row > 0 && row - 1 < _categoryCache->size())
        _addressCache = sortedMembers(_categoryCache->at(row - 1).value("ID").toString());
    // Reset even when the question failed, so the list turns empty instead of showing the previous
    // category.
    _addressModel->reset();
}

QList<QVariantMap> TREntourageImportController::importedRecords()
{
    QList<QVariantMap> records;
    if (_importSet.isEmpty())
        return records;
    // Asks for all contacts, not category by category, so one ticked in two categories is not
    // fetched twice. A ticked contact that the agent no longer reports is left out.
    const std::optional<QList<QVariantMap>> contacts = searchForContactsInCategory(std::nullopt);
    if (!contacts) {
        fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, communicationFailure());
        return records;
    }
    for (const QVariantMap& contact : *contacts)
        if (_importSet.contains(contact.value("ID").toString()))
            records.push_back(contact);
    return records;
}

void TREntourageImportController::selectAll()
{
    // Works on the shown contacts only; ticks on contacts outside the chosen category stay as they
    // are.
    for (const QVariantMap& contact : shownContacts())
        _importSet.insert(contact.value("ID").toString());
    _addressModel->ticksChanged();
}

void TREntourageImportController::selectNone()
{
    for (const QVariantMap& contact : shownContacts())
        _importSet.remove(contact.value("ID").toString());
    _addressModel->ticksChanged();
}

void TREntourageImportController::toggle(const QString& contactID)
{
    if (!_addressCache)
        return;
    // remove() returns false when the ID was not ticked, and then it is added.
    if (!_importSet.remove(contactID))
        _importSet.insert(contactID);
    _addressModel->ticksChanged();
}

// ---- The hook

namespace {

// Holds no state and looks up the controller at each call. Only showSheet() and
// runModalForWindow() may create it, and so run the agent check and its alert; the other two use
// an existing one or return nothing.
class EntourageImporter : public TRImporter {
public:
    bool showSheet() override
    {
        if (TREntourageImportController* importer = TREntourageImportController::checkedController())
            return importer->showSheet();
        return true; // no window: the document window starts nothing
    }
    QDialog* window() override
    {
        TREntourageImportController* made = fnd::SharedInstance<TREntourageImportController>::existing();
        return made ? made->window() : nullptr;
    }
    void runModalForWindow(QWidget* window, std::function<void(QDialog*, int)> didEnd) override
    {
        // When the check fails here, no sheet is run and didEnd is not called.
        if (TREntourageImportController* importer = TREntourageImportController::checkedController())
            importer->runModalForWindow(window, std::move(didEnd));
    }
    QList<QVariantMap> importedRecords() override
    {
        TREntourageImportController* made = fnd::SharedInstance<TREntourageImportController>::existing();
        return made ? made->importedRecords() : QList<QVariantMap>();
    }
};

} // namespace

TRImporter& TREntourageImporter()
{
    static EntourageImporter importer;
    return importer;
}
