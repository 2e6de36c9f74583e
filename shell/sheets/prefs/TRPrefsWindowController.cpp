/*
 * Shows the preferences from the user defaults, holds the edits in its widgets and a few members,
 * and writes them back when it ends with a non-zero tag. The first call of window() makes the main
 * sheet with its template and address sheets, connects them and fills them. The two smaller sheets
 * pass their result to the main one and not to the defaults, so it is stored only if the main
 * sheet is accepted too. Their buttons all end in dialogFinished, which works out the sheet from
 * the sender. Printer notifications keep the printer menu current while the window exists.
 */
#include "TRPrefsWindowController.h"
#include "SharedInstance.h"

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

// Holds the function that asks for a folder, which setFolderPanel can replace. A panel must call
// didEnd with 1 and the path for a choice, or with 0 otherwise. The default one makes no use of
// the context text.
TRPrefsWindowController::FolderPanel& folderPanel()
{
    static TRPrefsWindowController::FolderPanel panel = [](QWidget* parent, const QString& startFolder,
                                                          const QString&, std::function<void(int, const QString&)> didEnd) {
        auto* dialog = new QFileDialog(parent, QString(), TRExpandTildeInPath(startFolder));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        // Each request makes a new dialog, which deletes itself once closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, didEnd](int result) {
            const QStringList chosen = dialog->selectedFiles();
            didEnd(result == QDialog::Accepted && !chosen.isEmpty() ? 1 : 0, chosen.value(0));
        });
        dialog->open();
    };
    return panel;
}

// The tags of the buttons that end a sheet (0 Cancel).
int tagOf(const QObject* sender)
{
    // A null sender also gives 0, so dialogFinished needs the sender itself to tell a double click
    // from Cancel.
    return sender ? sender->property("tag").toInt() : 0;
}

} // namespace

TRPrefsWindowController& TRPrefsWindowController::sharedController()
{
    return fnd::SharedInstance<TRPrefsWindowController>::get();
}

void TRPrefsWindowController::releaseSharedController()
{
    fnd::SharedInstance<TRPrefsWindowController>::release();
}

void TRPrefsWindowController::setFolderPanel(FolderPanel panel)
{
    folderPanel() = std::move(panel);
}

TRPrefsWindowController::TRPrefsWindowController() = default;

TRPrefsWindowController::~TRPrefsWindowController()
{
    // The hook is cleared only while it points here, so another sheet installed in the meantime
    // stays.
    if (TRPreferencesSheet::shared() == this)
        TRPreferencesSheet::setShared(nullptr);
    // The callbacks capture this, so they go before the members they use.
    _observers.clear();
    _templateListController.reset();
}

QDialog* TRPrefsWindowController::window()
{
    if (!_sheet.dialog())
        loadWindow();
    return _sheet.dialog();
}

void TRPrefsWindowController::loadWindow()
{
    // The main sheet has to be made first, as its dialog is the parent of the other two.
    _sheet.make();
    _templateSheet.make({}, _sheet.dialog(), Qt::Sheet);
    _addressSheet.make({}, _sheet.dialog(), Qt::Sheet);

    // The ids must be set before windowDidLoad, which looks up the stored print method as a button
    // id, and before checkedId is stored as the setting.
    for (QAbstractButton* radio : _sheet->_directPrintingRadio->buttons())
        _sheet->_directPrintingRadio->setId(radio, tagOf(radio));

    // The button is passed along because dialogFinished needs both its tag and the window it sits
    // in.
    for (QPushButton* button : {_sheet->_preferencesOKButton, _sheet->_preferencesCancelButton, _templateSheet->_templateOKButton,
                                _templateSheet->_templateCancelButton, _addressSheet->_addressOKButton,
                                _addressSheet->_addressCancelButton})
        connect(button, &QPushButton::clicked, this, [this, button] { dialogFinished(button); });
    // idClicked follows the user's clicks and not setChecked, so windowDidLoad calls
    // changePrintMethod itself.
    connect(_sheet->_directPrintingRadio, &QButtonGroup::idClicked, this, &TRPrefsWindowController::changePrintMethod);
    connect(_sheet->_labelFolderButton, &QPushButton::clicked, this, &TRPrefsWindowController::changeLabelFolder);
    connect(_sheet->_templateFolderButton, &QPushButton::clicked, this, &TRPrefsWindowController::changeTemplateFolder);
    connect(_sheet->_templateButton, &QPushButton::clicked, this, &TRPrefsWindowController::changeTemplate);
    connect(_sheet->_addressButton, &QPushButton::clicked, this, &TRPrefsWindowController::changeAddress);
    // Escape and the close box of the preferences end them as Cancel does.
    connect(_sheet.dialog(), &QDialog::finished, this, [this] {
        if (_sheet.dialog() && _sheet.dialog()->parentWidget())
            _sheet.dialog()->setParent(nullptr, _sheet.dialog()->windowFlags());
    });

    // Loading a second time would otherwise leave two sets of observers, each answering every
    // notification.
    _observers.clear();
    _templateListController = std::make_unique<DirectoryListController>();
    _templateListController->awakeFromNib(_templateSheet->_templateList);
    _templateListController->setLocalizationTableName(QStringLiteral("Templates"));
    _templateListController->setVisibleTypes({QStringLiteral("trvTemplate")});
    // Runs last, since it fills the widgets and connects to the list controller made above.
    windowDidLoad();
}

void TRPrefsWindowController::windowDidLoad()
{
    const fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    _sheet->_printerMenu->clear();
    // Without a printer list the menu stays empty, and preferencesDidEnd then selects no printer.
    if (TRPrinterList* printers = TRPrinterList::shared())
        _sheet->_printerMenu->addItems(printers->printerNames());
    selectPrinterInMenu();

    // A stored density that no item has shows as the nearest one.
    TRFillPrintDensityMenu(*_sheet->_printQuality);
    _sheet->_fineModeCheckbox->setChecked(defaults.boolForKey(kDefaultFineMode));
    // The stored number is remembered because it may belong to no button. If none is checked,
    // checkedId gives -1 and OK writes this number back unchanged.
    _storedDirectPrinting = defaults.integerForKey(kUseDirectPrinting);
    if (QAbstractButton* radio = _sheet->_directPrintingRadio->button(_storedDirectPrinting))
        radio->setChecked(true);
    changePrintMethod();

    // The full paths are kept in members because the labels show just the last component, from
    // which the path could not be recovered.
    _labelFolderPath = defaults.stringForKey(kLabelDocumentFolder);
    _templateFolderPath = defaults.stringForKey(kLabelTemplateFolder);
    _templateName = defaults.stringForKey(kDefaultLabelTemplate);
    _sheet->_labelFolderText->setText(TRLastPathComponent(_labelFolderPath));
    _sheet->_templateFolderText->setText(TRLastPathComponent(_templateFolderPath));
    _sheet->_templateNameText->setText(displayNameForTemplate(_templateName));

    _templateListController->setDoubleAction([this] { outlineViewDoubleClickHandler(); });
    _sheet->_returnAddressText->setText(defaults.stringForKey(kLabelReturnAddress));

    fnd::NotificationCenter& center = fnd::NotificationCenter::defaultCenter();
    // One handler serves both notifications and tells them apart by name.
    auto changed = [this](const fnd::Notification& note) { printerConfigChanged(note); };
    _observers.emplace_back(center, center.addObserver(TRSelectedPrinterChangedNotification, changed));
    _observers.emplace_back(center, center.addObserver(TRPrinterConfigurationChangedNotification, changed));
    connect(_templateListController.get(), &DirectoryListController::selectionDidChange, this,
            &TRPrefsWindowController::outlineViewSelectionDidChange);
}

// Returns once the sheet is open. Without a parent the window opens by itself.
void TRPrefsWindowController::beginSheet(QWidget* parent)
{
    QDialog* sheet = window();
    if (parent)
        sheet->setParent(parent, sheet->windowFlags() | Qt::Sheet);
    sheet->open();
}

// The text is empty when the address book has no own card.
QString TRPrefsWindowController::meCardAddress()
{
    const std::optional<ABPerson> me = ABAddressBook::sharedAddressBook().me();
    return me ? stringFromABAddress(*me) : QString();
}

void TRPrefsWindowController::changePrintMethod()
{
    // No cell checked reads as direct printing, as every other reader of the setting does.
    const bool direct = _sheet->_directPrintingRadio->checkedId() != 0;
    // Quality and printer apply to direct printing only, so they are greyed out for the other
    // method. Their values are kept and still stored on OK.
    _sheet->_printQuality->setEnabled(direct);
    _sheet->_printQualityLabel->setEnabled(direct);
    _sheet->_printerMenu->setEnabled(direct);
}

void TRPrefsWindowController::selectPrinterInMenu()
{
    TRPrinterList* printers = TRPrinterList::shared();
    // No printer list, no selected printer or an index past the menu leaves the menu's current
    // item alone.
    const int index = printers ? printers->selectedPrinterIndex() : -1;
    if (index >= 0 && index < _sheet->_printerMenu->count())
        _sheet->_printerMenu->setCurrentIndex(index);
}

void TRPrefsWindowController::printerConfigChanged(const fnd::Notification& note)
{
    if (!_sheet.dialog())
        return;
    // Only a changed configuration refills the menu. Refilling loses the current item, so the
    // selection is made afterwards in either case; it shows the selected printer in place of a
    // choice not yet stored.
    if (note.name == TRPrinterConfigurationChangedNotification) {
        _sheet->_printerMenu->clear();
        if (TRPrinterList* printers = TRPrinterList::shared())
            _sheet->_printerMenu->addItems(printers->printerNames());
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
    // The panel answers later, when the window may be gone. The guarded pointer is tested before
    // anything of this object is touched.
    QPointer<QDialog> window = _sheet.dialog();
    folderPanel()(_sheet.dialog(), folder, context, [this, window, context](int returnCode, const QString& path) {
        if (window)
            openPanelDidEnd(returnCode, path, context);
    });
}

void TRPrefsWindowController::openPanelDidEnd(int returnCode, const QString& path, const QString& context)
{
    if (returnCode != 1)
        return;
    // Any context other than the label folder is taken as the template folder. The path goes to
    // the member and label here and reaches the defaults with OK.
    if (context == QLatin1String("LabelFolder")) {
        _labelFolderPath = path;
        _sheet->_labelFolderText->setText(TRLastPathComponent(path));
    } else {
        _templateFolderPath = path;
        _sheet->_templateFolderText->setText(TRLastPathComponent(path));
    }
}

void TRPrefsWindowController::changeTemplate()
{
    // The chooser shows the template folder as edited here, so that the
    // template chosen is relative to the folder OK stores with it.
    if (!_templateListController->setRootPath(_templateFolderPath))
        return;
    // Sets the template sheet's OK button for the present selection before the sheet shows,
    // without waiting for a selection signal.
    outlineViewSelectionDidChange();
    _templateSheet.dialog()->open();
}

void TRPrefsWindowController::outlineViewSelectionDidChange()
{
    const auto item = _templateListController->selectedItem();
    // A folder can be selected in the list but not chosen as the template.
    _templateSheet->_templateOKButton->setEnabled(item && !item->isFolder);
}

void TRPrefsWindowController::outlineViewDoubleClickHandler()
{
    const auto item = _templateListController->selectedItem();
    if (!item)
        return;
    // Looks at the disk and not at the list's own entry, so an item deleted since the list was
    // read does nothing.
    const QFileInfo info(item->path);
    if (!info.exists())
        return;
    // A folder opens or closes in place. A file ends the sheet as OK does, with the null sender
    // marking the double click.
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
    // The slash in the comparison keeps a sibling folder that merely begins with the root's name
    // from matching. With root /Labels/Templates, /Labels/Templates/Mail/Small.trvTemplate becomes
    // Mail/Small.trvTemplate. A path outside the root loses just its outer slashes.
    if (relative.startsWith(root + QLatin1Char('/')))
        relative = relative.mid(root.size() + 1);
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    while (relative.endsWith(QLatin1Char('/')))
        relative.chop(1);
    _templateName = relative;
    _sheet->_templateNameText->setText(displayNameForTemplate(relative));
}

void TRPrefsWindowController::changeAddress()
{
    // The text is copied in at every opening, so whatever was typed before an earlier Cancel is
    // overwritten.
    _addressSheet->_addressText->setPlainText(_sheet->_returnAddressText->text());
    _addressSheet.dialog()->open();
}

// Takes over the values of the sheet being ended, then closes it with the tag as its result. Tag 0
// closes without taking anything, except for a double click on a template.
void TRPrefsWindowController::dialogFinished(QObject* sender)
{
    const int tag = tagOf(sender);
    QDialog* sheet = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(sender))
        sheet = qobject_cast<QDialog*>(widget->window());
    if (!sheet) {
        // Without a sender the visible sheet is meant. The smaller sheets are tried first, because
        // the preferences stay visible beneath them.
        for (QDialog* candidate : {_addressSheet.dialog(), _templateSheet.dialog(), _sheet.dialog()})
            if (candidate && candidate->isVisible()) {
                sheet = candidate;
                break;
            }
    }
    if (!sheet)
        return;
    if (sheet == _addressSheet.dialog()) {
        if (tag != 0)
            _sheet->_returnAddressText->setText(_addressSheet->_addressText->toPlainText());
        sheet->done(tag);
    } else if (sheet == _templateSheet.dialog()) {
        // The double click has no sender and so carries tag 0, yet it counts as a choice.
        if (tag != 0 || !sender)
            takeChosenTemplate();
        sheet->done(tag);
    } else if (sheet == _sheet.dialog()) {
        // The values are read and stored before done() hides the sheet and sends finished.
        if (tag != 0)
            preferencesDidEnd(tag);
        sheet->done(tag);
    }
}

void TRPrefsWindowController::preferencesDidEnd(int)
{
    TRPrinterList* printers = TRPrinterList::shared();
    const int index = _sheet->_printerMenu->currentIndex();
    // The menu was filled from printerNames(), and its index is used on printers(), so the two
    // lists must keep the same order. The bounds test covers a list that shrank in between.
    if (printers && index >= 0 && index < printers->printers().size())
        printers->selectPrinterByID(printers->printers().at(index));

    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    defaults.setInteger(kDefaultPrintDensity, TRSelectedPrintDensity(*_sheet->_printQuality));
    defaults.setBool(kDefaultFineMode, _sheet->_fineModeCheckbox->isChecked());
    const int method = _sheet->_directPrintingRadio->checkedId();
    // With no button checked, the number found at loading is kept rather than -1.
    defaults.setInteger(kUseDirectPrinting, method >= 0 ? method : _storedDirectPrinting);
    defaults.setString(kLabelDocumentFolder, _labelFolderPath);
    defaults.setString(kLabelTemplateFolder, _templateFolderPath);
    defaults.setString(kDefaultLabelTemplate, _templateName);
    defaults.setString(kLabelReturnAddress, _sheet->_returnAddressText->text());
    // Posted last, so that observers find the new printer and defaults in place. This controller
    // observes it too and refills its own printer menu.
    fnd::NotificationCenter::defaultCenter().post(TRPrinterConfigurationChangedNotification);
}

QString TRPrefsWindowController::displayNameForTemplate(const QString& relativePath)
{
    // Splitting an empty path still gives one empty part, so last() is valid when no template is
    // set.
    QStringList parts = relativePath.split(QLatin1Char('/'));
    // A reference into the list: changing it changes what is joined below. Mail/Small.trvTemplate
    // keeps the folder Mail as it is, while Small loses its extension and is looked up in the
    // Templates table.
    QString& last = parts.last();
    last = fnd::localizedString("Templates", TRDeletingPathExtension(last));
    return parts.join(QLatin1Char('/'));
}

// Builds the address line by line and skips empty fields together with their separators. The first
// line reads "First Last, Title", then come the organization, the street, "City, State Zip" and
// the country.
QString TRPrefsWindowController::stringFromABAddress(const ABPerson& person)
{
    QString text = person.firstName;
    // The separator depends on the text so far, so a missing first name leaves no leading space.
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
        // The zip ends its line without a break, and the country brings its own. An address
        // without a country therefore ends at the zip, while a person without an address ends with
        // a line break after the name or organization.
        text += address->zip;
        if (!address->country.isEmpty())
            text += QLatin1Char('\n') + address->country;
    }
    return text;
}

void TRInstallPreferences()
{
    // Makes the controller available as the shell's preferences hook; its window is not built
    // until window() is called. The destructor removes the hook again.
    TRPreferencesSheet::setShared(&TRPrefsWindowController::sharedController());
}
