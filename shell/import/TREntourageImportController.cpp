#include "TREntourageImportController.h"

#include "FieldSubstitution.h"
#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "TRNotifications.h"
#include "TRTickListModel.h"
#include "ui_EntourageImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QStringDecoder>

#include <algorithm>

namespace {

TREntourageImportController* gShared = nullptr;
TREntourageImportController::Alert gAlert;
std::chrono::milliseconds gAgentTimeout{30000};

// An agent that says more than this is not answering a question.
constexpr qint64 kMaxAgentOutput = 16 * 1024 * 1024;

const char* const kContactFields[] = {"FirstName", "LastName", "Company", "Address",
                                      "City",      "State",    "ZIP",     "Country"};

QString fieldKey(const char* field)
{
    return merge::localizedNameForFieldName(fnd::localizedString("Localizable", field));
}

QString communicationFailure()
{
    return fnd::localizedString("Localizable", "Could not communicate with Microsoft Office.");
}

// The contacts of the chosen category, with a tick each.
class ContactModel : public TRTickListModel {
public:
    ContactModel(TREntourageImportController& owner, QObject* parent)
        : TRTickListModel(fnd::localizedString("Localizable", "Import"), fnd::localizedString("Localizable", "Person"),
                          parent),
          _owner(owner)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(_owner.shownContacts().size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= _owner.shownContacts().size())
            return {};
        const QVariantMap& contact = _owner.shownContacts()[index.row()];
        if (index.column() == 0 && role == Qt::CheckStateRole)
            return _owner.importSet().contains(contact.value("ID").toString()) ? Qt::Checked : Qt::Unchecked;
        if (index.column() == 1 && role == Qt::DisplayRole)
            return TREntourageImportController::displayName(contact);
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant&, int role) override
    {
        // A click changes the tick, whatever value comes with it.
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole
            || index.row() >= _owner.shownContacts().size())
            return false;
        _owner.toggle(_owner.shownContacts()[index.row()].value("ID").toString());
        return true;
    }

private:
    TREntourageImportController& _owner;
};

ContactModel* model(QAbstractTableModel* m) { return static_cast<ContactModel*>(m); }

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
    auto* box = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::NoButton);
    box->setInformativeText({});
    box->setTextFormat(Qt::PlainText);
    box->addButton(button, QMessageBox::AcceptRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->open();
}

} // namespace

const QList<QVariantMap> TREntourageImportController::kNoContacts;

// ---- Running the agent

QString TREntourageImportController::agentPath()
{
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
    agent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    agent.start(QIODevice::ReadOnly);
    if (!agent.waitForStarted())
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    bool failed = false;
    for (;;) {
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
        agent.waitForReadyRead(int(std::min<qint64>(left, 1000)));
    }
    if (failed) {
        // Killed by its pid and reaped here, never left behind.
        agent.kill();
        agent.waitForFinished(-1);
        return std::nullopt;
    }
    if (agent.exitStatus() != QProcess::NormalExit || agent.exitCode() != 0 || output.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool TREntourageImportController::initCheck()
{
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
    static const std::pair<QLatin1String, QChar> named[] = {{QLatin1String("amp"), u'&'},
                                                            {QLatin1String("lt"), u'<'},
                                                            {QLatin1String("gt"), u'>'},
                                                            {QLatin1String("quot"), u'"'},
                                                            {QLatin1String("apos"), u'\''}};
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype semi = value[i] == u'&' ? value.indexOf(u';', i + 1) : -1;
        bool replaced = false;
        if (semi > i + 1) {
            const QStringView name = QStringView(value).mid(i + 1, semi - i - 1);
            for (const auto& [entity, c] : named)
                if (name == entity) {
                    out += c;
                    replaced = true;
                }
            if (!replaced && name.size() > 1 && name[0] == u'#') {
                const bool hex = name[1] == u'x' || name[1] == u'X';
                bool ok = false;
                const QStringView digits = name.mid(hex ? 2 : 1);
                const uint cp = digits.size() <= 8 && !digits.isEmpty() && digits[0].isLetterOrNumber()
                                    ? digits.toUInt(&ok, hex ? 16 : 10)
                                    : 0;
                // NUL, surrogates and what lies beyond Unicode stay as written.
                if (ok && cp != 0 && cp <= 0x10FFFF && !QChar::isSurrogate(cp)) {
                    out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
                    replaced = true;
                }
            }
        }
        if (replaced) {
            i = semi + 1;
        } else {
            out += value[i];
            ++i;
        }
    }
    return out;
}

std::optional<QList<QVariantMap>> TREntourageImportController::searchForCategories()
{
    const std::optional<QString> answer = runAgentWithArguments({QStringLiteral("searchForCategories")});
    if (!answer)
        return std::nullopt;
    const QStringList ids = componentsFromString(*answer, QStringLiteral("RECORD_ID"));
    const QStringList names = componentsFromString(*answer, QStringLiteral("NAME"));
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
        if (ids.isEmpty())
            continue;
        QVariantMap contact{{QStringLiteral("ID"), ids.front()}};
        auto add = [&contact](const QStringList& found, const char* field) {
            contact.insert(fieldKey(field), found.isEmpty() ? QString() : found.front());
        };
        add(values("FIRST_NAME"), "FirstName");
        add(values("LAST_NAME"), "LastName");
        add(values("COMPANY"), "Company");
        const QStringList isDefault = values("DEFAULT_ADDRESS");
        const QStringList business = values("BUSINESS_ADDRESS");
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
    std::stable_sort(contacts->begin(), contacts->end(), [](const QVariantMap& a, const QVariantMap& b) {
        const QString ka = sortKey(a), kb = sortKey(b);
        if (ka.isEmpty() || kb.isEmpty())
            return !ka.isEmpty() && kb.isEmpty(); // contacts without a name or company go last
        return ka.compare(kb, Qt::CaseInsensitive) < 0;
    });
    return contacts;
}

QString TREntourageImportController::displayName(const QVariantMap& contact)
{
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

TREntourageImportController* TREntourageImportController::sharedController()
{
    if (!gShared) {
        if (!initCheck())
            return nullptr;
        gShared = new TREntourageImportController;
        qAddPostRoutine([] {
            delete gShared;
            gShared = nullptr;
        });
    }
    return gShared;
}

TREntourageImportController::TREntourageImportController()
{
    _addressModel = new ContactModel(*this, this);
    loadWindow();
}

TREntourageImportController::~TREntourageImportController()
{
    delete _window.data();
}

void TREntourageImportController::loadWindow()
{
    _window = new QDialog;
    _ui = std::make_unique<Ui::EntourageImport>();
    _ui->setupUi(_window);
    _window->setObjectName(windowNibName());
    _ui->_addressList->setModel(_addressModel);
    _ui->_splitter->setStretchFactor(1, 1);
    _ui->_splitter->setSizes({170, 370});
    _ui->_addressList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(_ui->_okButton, &QPushButton::clicked, this, [this] { dialogFinished(1); });
    connect(_ui->_cancelButton, &QPushButton::clicked, this, [this] { dialogFinished(0); });
    connect(_ui->_allButton, &QPushButton::clicked, this, &TREntourageImportController::selectAll);
    connect(_ui->_noneButton, &QPushButton::clicked, this, &TREntourageImportController::selectNone);
    connect(_ui->_categoryList, &QListWidget::currentRowChanged, this,
            &TREntourageImportController::categorySelectionChanged);
    // The document window takes the sheet down with it when it goes.
    connect(_window.data(), &QObject::destroyed, this, [this] { _ui.reset(); });
    fillCategoryList();
    reloadData();
}

QDialog* TREntourageImportController::window()
{
    if (!_window)
        loadWindow();
    return _window;
}

bool TREntourageImportController::showSheet()
{
    window();
    _importSet.clear();
    reloadData();
    model(_addressModel)->ticksChanged();
    return true;
}

void TREntourageImportController::reloadData()
{
    if (!_categoryCache) {
        _categoryCache = searchForCategories();
        if (_categoryCache)
            fillCategoryList();
    }
    if (!_addressCache && _ui && _ui->_categoryList->currentRow() >= 0)
        categorySelectionChanged();
}

void TREntourageImportController::fillCategoryList()
{
    if (!_ui)
        return;
    const int row = std::max(_ui->_categoryList->currentRow(), 0);
    {
        const QSignalBlocker block(_ui->_categoryList);
        _ui->_categoryList->clear();
        if (_categoryCache) {
            _ui->_categoryList->addItem(fnd::localizedString("Localizable", "All"));
            for (const QVariantMap& category : *_categoryCache)
                _ui->_categoryList->addItem(category.value("NAME").toString());
            _ui->_categoryList->setCurrentRow(row < _ui->_categoryList->count() ? row : 0);
        }
    }
    _addressCache.reset();
}

void TREntourageImportController::categorySelectionChanged()
{
    if (!_ui)
        return;
    const int row = _ui->_categoryList->currentRow();
    _addressCache.reset();
    if (row == 0)
        _addressCache = sortedMembers(std::nullopt);
    else if (_categoryCache && row > 0 && row - 1 < _categoryCache->size())
        _addressCache = sortedMembers(_categoryCache->at(row - 1).value("ID").toString());
    model(_addressModel)->reset();
}

QList<QVariantMap> TREntourageImportController::importedRecords()
{
    QList<QVariantMap> records;
    if (_importSet.isEmpty())
        return records;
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
    for (const QVariantMap& contact : shownContacts())
        _importSet.insert(contact.value("ID").toString());
    model(_addressModel)->ticksChanged();
}

void TREntourageImportController::selectNone()
{
    for (const QVariantMap& contact : shownContacts())
        _importSet.remove(contact.value("ID").toString());
    model(_addressModel)->ticksChanged();
}

void TREntourageImportController::toggle(const QString& contactID)
{
    if (!_addressCache)
        return;
    if (!_importSet.remove(contactID))
        _importSet.insert(contactID);
    model(_addressModel)->ticksChanged();
}

// ---- The hook

namespace {

class EntourageImporter : public TRImporter {
public:
    bool showSheet() override
    {
        if (TREntourageImportController* importer = TREntourageImportController::sharedController())
            return importer->showSheet();
        return true; // no window: the document window starts nothing
    }
    QDialog* window() override { return gShared ? gShared->window() : nullptr; }
    void runModalForWindow(QWidget* window, std::function<void(QDialog*, int)> didEnd) override
    {
        if (TREntourageImportController* importer = TREntourageImportController::sharedController())
            importer->runModalForWindow(window, std::move(didEnd));
    }
    QList<QVariantMap> importedRecords() override { return gShared ? gShared->importedRecords() : QList<QVariantMap>(); }
};

} // namespace

TRImporter& TREntourageImporter()
{
    static EntourageImporter importer;
    return importer;
}
