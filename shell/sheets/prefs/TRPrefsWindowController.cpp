#include "TRPrefsWindowController.h"

#include "DirectoryListController.h"
#include "LocalizedStrings.h"
#include "TRFiles.h"
#include "TRNotifications.h"
#include "TRPrintDensity.h"
#include "TRPrintingNotifications.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "ui_Preferences.h"
#include "ui_PreferencesAddress.h"
#include "ui_PreferencesTemplate.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

namespace {

TRPrefsWindowController::FolderPanel& folderPanel()
{
    static TRPrefsWindowController::FolderPanel panel = [](QWidget* parent, const QString& startFolder,
                                                          const QString&, std::function<void(int, const QString&)> didEnd) {
        auto* dialog = new QFileDialog(parent, QString(), TRExpandTildeInPath(startFolder));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, didEnd](int result) {
            const QStringList chosen = dialog->selectedFiles();
            didEnd(result == QDialog::Accepted && !chosen.isEmpty() ? 1 : 0, chosen.value(0));
        });
        dialog->open();
    };
    return panel;
}

TRPrefsWindowController* gShared = nullptr;

// The tags of the buttons that end a sheet (0 Cancel).
int tagOf(const QObject* sender)
{
    return sender ? sender->property("tag").toInt() : 0;
}

} // namespace

TRPrefsWindowController& TRPrefsWindowController::sharedController()
{
    if (!gShared) {
        gShared = new TRPrefsWindowController;
        // Widgets must go before the application does.
        static bool routineAdded = false;
        if (!std::exchange(routineAdded, true))
            qAddPostRoutine(releaseSharedController);
    }
    return *gShared;
}

void TRPrefsWindowController::releaseSharedController()
{
    if (gShared && TRPreferencesSheet::shared() == gShared)
        TRPreferencesSheet::setShared(nullptr);
    delete std::exchange(gShared, nullptr);
}

void TRPrefsWindowController::setFolderPanel(FolderPanel panel)
{
    folderPanel() = std::move(panel);
}

TRPrefsWindowController::TRPrefsWindowController() = default;

TRPrefsWindowController::~TRPrefsWindowController()
{
    _observers.clear();
    _templateListController.reset();
    delete _window.data();
}

QDialog* TRPrefsWindowController::window()
{
    if (!_window)
        loadWindow();
    return _window;
}

void TRPrefsWindowController::loadWindow()
{
    _window = new QDialog;
    _ui = std::make_unique<Ui::Preferences>();
    _ui->setupUi(_window);
    _templateWindow = new QDialog(_window, Qt::Sheet);
    _templateUi = std::make_unique<Ui::PreferencesTemplate>();
    _templateUi->setupUi(_templateWindow);
    _addressWindow = new QDialog(_window, Qt::Sheet);
    _addressUi = std::make_unique<Ui::PreferencesAddress>();
    _addressUi->setupUi(_addressWindow);

    for (QAbstractButton* radio : _ui->_directPrintingRadio->buttons())
        _ui->_directPrintingRadio->setId(radio, tagOf(radio));

    for (QPushButton* button : {_ui->_preferencesOKButton, _ui->_preferencesCancelButton, _templateUi->_templateOKButton,
                                _templateUi->_templateCancelButton, _addressUi->_addressOKButton,
                                _addressUi->_addressCancelButton})
        connect(button, &QPushButton::clicked, this, [this, button] { dialogFinished(button); });
    connect(_ui->_directPrintingRadio, &QButtonGroup::idClicked, this, &TRPrefsWindowController::changePrintMethod);
    connect(_ui->_labelFolderButton, &QPushButton::clicked, this, &TRPrefsWindowController::changeLabelFolder);
    connect(_ui->_templateFolderButton, &QPushButton::clicked, this, &TRPrefsWindowController::changeTemplateFolder);
    connect(_ui->_templateButton, &QPushButton::clicked, this, &TRPrefsWindowController::changeTemplate);
    connect(_ui->_addressButton, &QPushButton::clicked, this, &TRPrefsWindowController::changeAddress);
    // Escape and the close box of the preferences end them as Cancel does.
    connect(_window.data(), &QDialog::finished, this, [this] {
        if (_window && _window->parentWidget())
            _window->setParent(nullptr, _window->windowFlags());
    });

    _observers.clear();
    _templateListController = std::make_unique<DirectoryListController>();
    _templateListController->awakeFromNib(_templateUi->_templateList);
    _templateListController->setLocalizationTableName(QStringLiteral("Templates"));
    _templateListController->setVisibleTypes({QStringLiteral("trvTemplate")});
    windowDidLoad();
}

void TRPrefsWindowController::windowDidLoad()
{
    const fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    _ui->_printerMenu->clear();
    if (TRPrinterList* printers = TRPrinterList::shared())
        _ui->_printerMenu->addItems(printers->printerNames());
    selectPrinterInMenu();

    // A stored density that no item has shows as the nearest one.
    TRFillPrintDensityMenu(*_ui->_printQuality);
    _ui->_fineModeCheckbox->setChecked(defaults.boolForKey(kDefaultFineMode));
    _storedDirectPrinting = defaults.integerForKey(kUseDirectPrinting);
    if (QAbstractButton* radio = _ui->_directPrintingRadio->button(_storedDirectPrinting))
        radio->setChecked(true);
    changePrintMethod();

    _labelFolderPath = defaults.stringForKey(kLabelDocumentFolder);
    _templateFolderPath = defaults.stringForKey(kLabelTemplateFolder);
    _templateName = defaults.stringForKey(kDefaultLabelTemplate);
    _ui->_labelFolderText->setText(TRLastPathComponent(_labelFolderPath));
    _ui->_templateFolderText->setText(TRLastPathComponent(_templateFolderPath));
    _ui->_templateNameText->setText(displayNameForTemplate(_templateName));

    _templateListController->setDoubleAction([this] { outlineViewDoubleClickHandler(); });
    _ui->_returnAddressText->setText(defaults.stringForKey(kLabelReturnAddress));

    fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
    auto changed = [this](const fnd::Notification& note) { printerConfigChanged(note); };
    _observers.emplace_back(center, center.addObserver(TRSelectedPrinterChangedNotification, changed));
    _observers.emplace_back(center, center.addObserver(TRPrinterConfigurationChangedNotification, changed));
    connect(_templateListController.get(), &DirectoryListController::selectionDidChange, this,
            &TRPrefsWindowController::outlineViewSelectionDidChange);
}

void TRPrefsWindowController::beginSheet(QWidget* parent)
{
    QDialog* sheet = window();
    if (parent)
        sheet->setParent(parent, sheet->windowFlags() | Qt::Sheet);
    sheet->open();
}

QString TRPrefsWindowController::meCardAddress()
{
    const std::optional<ABPerson> me = ABAddressBook::sharedAddressBook().me();
    return me ? stringFromABAddress(*me) : QString();
}

void TRPrefsWindowController::changePrintMethod()
{
    // No cell checked reads as direct printing, as every other reader of the setting does.
    const bool direct = _ui->_directPrintingRadio->checkedId() != 0;
    _ui->_printQuality->setEnabled(direct);
    _ui->_printQualityLabel->setEnabled(direct);
    _ui->_printerMenu->setEnabled(direct);
}

void TRPrefsWindowController::selectPrinterInMenu()
{
    TRPrinterList* printers = TRPrinterList::shared();
    const int index = printers ? printers->selectedPrinterIndex() : -1;
    if (index >= 0 && index < _ui->_printerMenu->count())
        _ui->_printerMenu->setCurrentIndex(index);
}

void TRPrefsWindowController::printerConfigChanged(const fnd::Notification& note)
{
    if (!_window)
        return;
    if (note.name == TRPrinterConfigurationChangedNotification) {
        _ui->_printerMenu->clear();
        if (TRPrinterList* printers = TRPrinterList::shared())
            _ui->_printerMenu->addItems(printers->printerNames());
    }
    selectPrinterInMenu();
}

void TRPrefsWindowController::changeLabelFolder()
{
    runFolderPanel(_labelFolderPath, QStringLiteral("LabelFolder"));
}

void TRPrefsWindowController::changeTemplateFolder()
{
    runFolderPanel(_templateFolderPath, QStringLiteral("TemplateFolder"));
}

void TRPrefsWindowController::runFolderPanel(const QString& folder, const QString& context)
{
    QPointer<QDialog> window = _window;
    folderPanel()(_window, folder, context, [this, window, context](int returnCode, const QString& path) {
        if (window)
            openPanelDidEnd(returnCode, path, context);
    });
}

void TRPrefsWindowController::openPanelDidEnd(int returnCode, const QString& path, const QString& context)
{
    if (returnCode != 1)
        return;
    if (context == QLatin1String("LabelFolder")) {
        _labelFolderPath = path;
        _ui->_labelFolderText->setText(TRLastPathComponent(path));
    } else {
        _templateFolderPath = path;
        _ui->_templateFolderText->setText(TRLastPathComponent(path));
    }
}

void TRPrefsWindowController::changeTemplate()
{
    // The chooser shows the template folder as edited here, so that the
    // template chosen is relative to the folder OK stores with it.
    if (!_templateListController->setRootPath(_templateFolderPath))
        return;
    outlineViewSelectionDidChange();
    _templateWindow->open();
}

void TRPrefsWindowController::outlineViewSelectionDidChange()
{
    const auto item = _templateListController->selectedItem();
    _templateUi->_templateOKButton->setEnabled(item && !item->isFolder);
}

void TRPrefsWindowController::outlineViewDoubleClickHandler()
{
    const auto item = _templateListController->selectedItem();
    if (!item)
        return;
    const QFileInfo info(item->path);
    if (!info.exists())
        return;
    if (info.isDir())
        _templateListController->toggleExpanded(item->path);
    else
        dialogFinished(nullptr);
}

void TRPrefsWindowController::takeChosenTemplate()
{
    const auto item = _templateListController->selectedItem();
    if (!item || item->isFolder)
        return;
    const QString root = _templateListController->rootPath();
    QString relative = item->path;
    if (relative.startsWith(root + QLatin1Char('/')))
        relative = relative.mid(root.size() + 1);
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    while (relative.endsWith(QLatin1Char('/')))
        relative.chop(1);
    _templateName = relative;
    _ui->_templateNameText->setText(displayNameForTemplate(relative));
}

void TRPrefsWindowController::changeAddress()
{
    _addressUi->_addressText->setPlainText(_ui->_returnAddressText->text());
    _addressWindow->open();
}

void TRPrefsWindowController::dialogFinished(QObject* sender)
{
    const int tag = tagOf(sender);
    QDialog* sheet = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(sender))
        sheet = qobject_cast<QDialog*>(widget->window());
    if (!sheet) {
        for (QDialog* candidate : {_addressWindow.data(), _templateWindow.data(), _window.data()})
            if (candidate && candidate->isVisible()) {
                sheet = candidate;
                break;
            }
    }
    if (!sheet)
        return;
    if (sheet == _addressWindow) {
        if (tag != 0)
            _ui->_returnAddressText->setText(_addressUi->_addressText->toPlainText());
        sheet->done(tag);
    } else if (sheet == _templateWindow) {
        if (tag != 0 || !sender)
            takeChosenTemplate();
        sheet->done(tag);
    } else if (sheet == _window) {
        if (tag != 0)
            preferencesDidEnd(tag);
        sheet->done(tag);
    }
}

void TRPrefsWindowController::preferencesDidEnd(int)
{
    TRPrinterList* printers = TRPrinterList::shared();
    const int index = _ui->_printerMenu->currentIndex();
    if (printers && index >= 0 && index < printers->printers().size())
        printers->selectPrinterByID(printers->printers().at(index));

    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setInteger(kDefaultPrintDensity, TRSelectedPrintDensity(*_ui->_printQuality));
    defaults.setBool(kDefaultFineMode, _ui->_fineModeCheckbox->isChecked());
    const int method = _ui->_directPrintingRadio->checkedId();
    defaults.setInteger(kUseDirectPrinting, method >= 0 ? method : _storedDirectPrinting);
    defaults.setString(kLabelDocumentFolder, _labelFolderPath);
    defaults.setString(kLabelTemplateFolder, _templateFolderPath);
    defaults.setString(kDefaultLabelTemplate, _templateName);
    defaults.setString(kLabelReturnAddress, _ui->_returnAddressText->text());
    fnd::NotificationCenter::defaultCenter().post(TRPrinterConfigurationChangedNotification);
}

QString TRPrefsWindowController::displayNameForTemplate(const QString& relativePath)
{
    QStringList parts = relativePath.split(QLatin1Char('/'));
    QString& last = parts.last();
    last = fnd::localizedString("Templates", TRDeletingPathExtension(last));
    return parts.join(QLatin1Char('/'));
}

QString TRPrefsWindowController::stringFromABAddress(const ABPerson& person)
{
    QString text = person.firstName;
    if (!person.lastName.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + person.lastName;
    if (!person.jobTitle.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + person.jobTitle;
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    if (!person.organization.isEmpty())
        text += person.organization + QLatin1Char('\n');
    if (const ABAddress* address = person.primaryAddress()) {
        if (!address->street.isEmpty())
            text += address->street + QLatin1Char('\n');
        if (!address->city.isEmpty())
            text += address->city + QStringLiteral(", ");
        if (!address->state.isEmpty())
            text += address->state + QLatin1Char(' ');
        text += address->zip;
        if (!address->country.isEmpty())
            text += QLatin1Char('\n') + address->country;
    }
    return text;
}

void TRInstallPreferences()
{
    TRPreferencesSheet::setShared(&TRPrefsWindowController::sharedController());
}
