// The preferences sheet: print method, printer, density, fine mode, the
// folders of saved labels and templates, the template of new labels and the
// return address, with two sheets of its own (the template chooser, a folder
// browser over the template folder being edited, and the address editor).
// OK selects the printer, writes the settings and announces the change;
// Cancel writes nothing, and the controls keep what the user left in them.
#pragma once

#include "ABAddressBook.h"
#include "NotificationCenter.h"
#include "SharedInstance.h"
#include "TRSheet.h"
#include "TRShellHooks.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DirectoryListController;

class QWidget;
namespace Ui {
class Preferences;
class PreferencesTemplate;
class PreferencesAddress;
}

class TRPrefsWindowController : public QObject, public TRPreferencesSheet {
    Q_OBJECT
public:
    // A folder chooser: folders only, starting in startFolder; didEnd gets 1
    // and the chosen folder, or 0. Replaced by tests so that nothing blocks.
    using FolderPanel = std::function<void(QWidget* parent, const QString& startFolder, const QString& context,
                                           std::function<void(int returnCode, const QString& path)> didEnd)>;

    static TRPrefsWindowController& sharedController();
    // Drops the shared instance, so that the next one fills its controls
    // from the settings again (tests start each from their own settings).
    static void releaseSharedController();
    static QString windowNibName() { return QStringLiteral("Preferences"); }
    static void setFolderPanel(FolderPanel panel);

    ~TRPrefsWindowController() override;

    void beginSheet(QWidget* window) override;
    QString meCardAddress() override;

    // Loads and fills the window on first use.
    QDialog* window();
    QDialog* templateWindow() const { return _templateSheet.dialog(); }
    QDialog* addressWindow() const { return _addressSheet.dialog(); }
    DirectoryListController& templateListController() const { return *_templateListController; }

    void dialogFinished(QObject* sender);
    void changePrintMethod();
    void changeLabelFolder();
    void changeTemplateFolder();
    void openPanelDidEnd(int returnCode, const QString& path, const QString& context);
    void changeTemplate();
    void outlineViewSelectionDidChange();
    void outlineViewDoubleClickHandler();
    void changeAddress();
    void printerConfigChanged(const fnd::Notification& note);

    const QString& labelFolderPath() const { return _labelFolderPath; }
    const QString& templateFolderPath() const { return _templateFolderPath; }
    const QString& templateName() const { return _templateName; }

    static QString displayNameForTemplate(const QString& relativePath);
    static QString stringFromABAddress(const ABPerson& person);

private:
    friend class fnd::SharedInstance<TRPrefsWindowController>;
    TRPrefsWindowController();
    void loadWindow();
    void windowDidLoad();
    void selectPrinterInMenu();
    void takeChosenTemplate();
    void preferencesDidEnd(int tag);
    void runFolderPanel(const QString& folder, const QString& context);

    std::unique_ptr<DirectoryListController> _templateListController;
    QString _labelFolderPath;
    QString _templateFolderPath;
    QString _templateName;
    // A stored print method no radio shows: kept until the user picks one.
    int _storedDirectPrinting = 1;
    std::vector<fnd::ScopedObserver> _observers;
    // Last: the sheets go first, while what their widgets call is still here.
    TRSheet<Ui::Preferences> _sheet;
    TRSheet<Ui::PreferencesTemplate> _templateSheet;
    TRSheet<Ui::PreferencesAddress> _addressSheet;
};

// Makes the preferences sheet the document window opens.
void TRInstallPreferences();
