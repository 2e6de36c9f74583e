#pragma once
// The Entourage importer: a sheet ("EntourageImport") listing "All" and the
// Entourage categories on the left and the contacts of the chosen category
// on the right, each with a tick. Entourage is reached only through the
// contact agent, run once per question; its answer is tagged text. Ticks are
// held by contact ID, so they span categories; OK imports every ticked
// contact once, in the agent's order, with first and last name, company, the
// one address chosen, and its "ID".

#include "SharedInstance.h"
#include "TRImportController.h"
#include "TRSheet.h"

#include <QSet>

#include <chrono>
#include <optional>

class TRPeopleListModel;
namespace Ui {
class EntourageImport;
}

class TREntourageImportController : public TRImportController {
    Q_OBJECT
public:
    // Shows the alert when the agent check fails: title, message, button.
    using Alert = std::function<void(const QString& title, const QString& message, const QString& button)>;

    // The shared instance, made on first use.
    static TREntourageImportController& sharedController();
    // The shared instance once the agent check passes; null while it fails
    // (after the alert), and the next call tries again.
    static TREntourageImportController* checkedController();
    static QString windowNibName() { return QStringLiteral("EntourageImport"); }
    // Null puts back the application-modal message box.
    static void setAlert(Alert alert);
    // How long one agent run may take before it is killed (30 s), with
    // every process it started: each run is a process group of its own.
    static void setAgentTimeout(std::chrono::milliseconds timeout);
    // TRV_CONTACT_AGENT, else ContactAgent beside the program.
    static QString agentPath();

    ~TREntourageImportController() override;

    // Starts an import with nothing ticked and the lists of the last one.
    bool showSheet() override;
    QDialog* window() override;
    // The ticked contacts, asked of the agent afresh, in its order.
    QList<QVariantMap> importedRecords() override;

    // The agent's answer as UTF-8 text; none when it cannot start, fails,
    // answers nothing or not UTF-8, runs too long or says too much.
    static std::optional<QString> runAgentWithArguments(const QStringList& arguments);
    // The values of every <key> element: leading white space dropped, the
    // rest up to the closing tag (or the end) kept as written.
    static QStringList componentsFromString(const QString& text, const QString& key);
    // A field value with its named and character references replaced.
    static QString decodedValue(const QString& value);
    // {"ID", "NAME"} per category, or none.
    static std::optional<QList<QVariantMap>> searchForCategories();
    // The contacts of the category, all without one, in the agent's order.
    static std::optional<QList<QVariantMap>> searchForContactsInCategory(const std::optional<QString>& categoryID);
    // The same, by first name, else last name, else company, ignoring case.
    static std::optional<QList<QVariantMap>> sortedMembers(const std::optional<QString>& categoryID);
    static QString displayName(const QVariantMap& contact);

    void selectAll();
    void selectNone();
    void toggle(const QString& contactID);
    // Fills the lists that are missing: the categories, then the contacts.
    void reloadData();

    const QSet<QString>& importSet() const { return _importSet; }
    const QList<QVariantMap>& shownContacts() const { return _addressCache ? *_addressCache : kNoContacts; }
    bool categoriesLoaded() const { return _categoryCache.has_value(); }

private:
    friend class fnd::SharedInstance<TREntourageImportController>;
    TREntourageImportController();
    static bool initCheck();
    void loadWindow();
    void categorySelectionChanged();
    void fillCategoryList();

    static const QList<QVariantMap> kNoContacts;
    TRPeopleListModel* _addressModel = nullptr;
    std::optional<QList<QVariantMap>> _categoryCache; // the categories, without the "All" row
    std::optional<QList<QVariantMap>> _addressCache;
    QSet<QString> _importSet;
    bool _justLoaded = false; // the lists were filled by the load, for the showing to come
    // Last: the sheet goes first, while what its widgets call is still here.
    TRSheet<Ui::EntourageImport> _sheet;
};

// The importer of tag 3 as the document window takes it: it asks for the
// shared instance at each import, so a failed agent check is tried again.
TRImporter& TREntourageImporter();
