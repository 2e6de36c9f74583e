/*
 * Runs the application around one open label: constructing the controller registers the default
 * settings, starts the printer library, reads its label list and installs the templates. The first
 * controller constructed becomes the shared one, which the printer callback, the window commands
 * and the text service look up when they run. New and Open ask canCloseDocument about the current
 * label before addDocument replaces it, as addDocument itself asks nothing. Text from the service
 * goes straight into the label, or waits in a queue while a sheet, a modal window or a print being
 * prepared stands in the way.
 */
#include "TRApplicationController.h"

#include "KVXTavrelPrinter.h"
#include "TRAlert.h"
#include "LocalizedStrings.h"
#include "ShareFolder.h"
#include "NotificationCenter.h"
#include "PlistNodes.h"
#include "TRCommandNames.h"
#include "TRDocument.h"
#include "TRDocumentView.h"
#include "TRFiles.h"
#include "TRNotifications.h"
#include "TRPrintDensity.h"
#include "TRTemplateInstall.h"
#include "TRPrintingRoads.h"
#include "TRTextService.h"
#include "TextLayout.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>

#include <plist/plist.h>

#include <cmath>

#ifndef TRV_BUNDLE_VERSION
#define TRV_BUNDLE_VERSION "1.0"
#endif

namespace {

TRApplicationController* gShared = nullptr;

const QString kLabelType = QStringLiteral("Label");
const QString kTemplateType = QStringLiteral("Template");

fnd::UserDefaults& defaults()
{
    return fnd::UserDefaults::standard();
}

// Besides being registered, these values are what usableSizeSetting falls back on without checking
// them again, so the size and margins here must parse and be usable themselves.
const QMap<QString, QVariant>& registeredDefaults()
{
    static const QMap<QString, QVariant> values = {
        {kLabelDefaultUnits, QStringLiteral("1")},
        {kUseDirectPrinting, QStringLiteral("1")},
        {kLabelDefaultSize, QStringLiteral("{ 2.15, 4.0 }")},
        {kLabelDefaultMargins, QStringLiteral("{ 0.13, 0.12 }")},
        {kLabelDefaultOptions, QStringLiteral("2")},
        {kDefaultPrintDensity, QString::number(TRNormalPrintDensity)},
        {kDefaultFineMode, QStringLiteral("0")},
        {kLabelDocumentFolder, QStringLiteral("~/Documents/Tavrel Printer/Labels/")},
        {kLabelTemplateFolder, QStringLiteral("~/Documents/Tavrel Printer/Templates/")},
        {kDefaultLabelTemplate, QStringLiteral("Address/US.trvTemplate")},
    };
    return values;
}

// A size setting the label can use, else the registered value: a label
// needs a positive size, and margins cannot be negative.
fnd::Size usableSizeSetting(const QString& key, bool isMargin)
{
    auto usable = [isMargin](std::optional<fnd::Size> s) {
        if (!s || !std::isfinite(s->width) || !std::isfinite(s->height))
            return false;
        // The settings are in inches and the limit in points: 1388 inches make 99936 and pass,
        // 1389 make 100008 and do not. Negative values get through here and are caught by the next
        // line.
        if (s->width * 72.0 > 100000.0 || s->height * 72.0 > 100000.0)
            return false;
        return isMargin ? s->width >= 0 && s->height >= 0 : s->width > 0 && s->height > 0;
    };
    std::optional<fnd::Size> value = fnd::sizeFromString(defaults().stringForKey(key).toStdString());
    if (usable(value))
        return *value;
    // The whole pair is replaced, not just the bad half: a stored size of { 0, 3.0 } gives 2.15 by
    // 4.0. As margins the same text would be kept.
    return fnd::sizeFromString(registeredDefaults().value(key).toString().toStdString()).value_or(fnd::Size{});
}

// Turns a node into Qt values by recursion, so the result no longer depends on the tree. The limit
// bounds the recursion: the node passed in is at depth 0, and a node deeper than 32 becomes an
// invalid variant.
QVariant variantFromPlist(plist_t node, int depth = 0)
{
    if (!node || depth > 32)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant::fromValue(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        QString value = QString::fromUtf8(text ? text : "");
        free(text);
        return value;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        for (plist_t item : fnd::plistArrayItems(node))
            list << variantFromPlist(item, depth + 1);
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        for (const auto& [key, value] : fnd::plistDictItems(node))
            map.insert(QString::fromStdString(key), variantFromPlist(value, depth + 1));
        return map;
    }
    // Dates, raw data and other kinds become invalid variants, which still keep their place in a
    // list or their key in a map.
    default:
        return {};
    }
}

void postError(const QString& message, const QString& details)
{
    fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, message, {{QStringLiteral("Details"), details}});
}

} // namespace

void KVXTRV_FrameworkCallback(KVXTRV_LabelPrinterRef, KVXTRV_ChangeType change, long)
{
    if (change != kKVXTRVPrinterAdded && change != kKVXTRVPrinterRemoved)
        return;
    if (TRApplicationController* controller = TRApplicationController::existingController())
        controller->rebuildPrinterList();
}

void TRApplicationController::initializeClass()
{
    defaults().registerDefaults(registeredDefaults());
}

TRApplicationController& TRApplicationController::sharedController()
{
    if (!gShared)
        new TRApplicationController(); // becomes gShared; lives for the run
    return *gShared;
}

// Null before the first controller is made and after it is gone. Callbacks use this form, as
// sharedController would create a controller and with it start the printer library.
TRApplicationController* TRApplicationController::existingController()
{
    return gShared;
}

// The order matters. The defaults are registered first, because installing the templates reads the
// template folder from the settings; gShared is set before the printer library starts, so that a
// printer callback finds the controller. A second controller initializes the library too but
// leaves the shared roles with the first.
TRApplicationController::TRApplicationController(std::unique_ptr<TRApplicationPanels> panels)
    : _panels(panels ? std::move(panels) : TRApplicationPanels::makeStandard())
{
    initializeClass();
    if (!gShared) {
        gShared = this;
        TRDocumentController::setShared(this);
        TRPrinterList::setShared(this);
    }
    KVXTRV_Initialize(KVXTRV_FrameworkCallback, 0);
    readStandardLabels();
    installTemplates();
}

TRApplicationController::~TRApplicationController()
{
    if (qApp)
        qApp->removeEventFilter(this);
    applicationWillTerminate();
    if (gShared == this) {
        gShared = nullptr;
        // Each role is given up only if this controller still holds it, so one taken over by
        // another object stays.
        if (TRDocumentController::shared() == this)
            TRDocumentController::setShared(nullptr);
        if (TRPrinterList::shared() == this)
            TRPrinterList::setShared(nullptr);
    }
}

void TRApplicationController::readStandardLabels()
{
    const void* list = nullptr;
    // On success the list is ours to free. It is turned into variants before that, so
    // _standardLabels keeps nothing of the tree.
    if (KVXTRV_GetLabelTypes(&list) != 0)
        return;
    plist_t types = const_cast<plist_t>(list);
    if (types)
        _standardLabels.insert(QStringLiteral("Kovaro Instruments"), variantFromPlist(types));
    plist_free(types);
}

void TRApplicationController::installTemplates()
{
    TRTemplateInstall install{fnd::shareFolderPath(QStringLiteral("Templates")),
                              defaults().stringForKey(kLabelTemplateFolder),
                              QStringLiteral(TRV_BUNDLE_VERSION)};
    install.run(defaults());
}

// ---- Defaults

fnd::Size TRApplicationController::defaultLabelSize() const
{
    return usableSizeSetting(kLabelDefaultSize, false);
}

// Stored unchecked: usableSizeSetting judges the value each time it is read.
void TRApplicationController::setDefaultLabelSize(fnd::Size inches)
{
    defaults().setSize(kLabelDefaultSize, inches);
}

fnd::Size TRApplicationController::defaultLabelMargins() const
{
    return usableSizeSetting(kLabelDefaultMargins, true);
}

void TRApplicationController::setDefaultLabelMargins(fnd::Size inches)
{
    defaults().setSize(kLabelDefaultMargins, inches);
}

int TRApplicationController::defaultLabelOptions() const
{
    return defaults().integerForKey(kLabelDefaultOptions);
}

void TRApplicationController::setDefaultLableOptions(int options)
{
    defaults().setInteger(kLabelDefaultOptions, options);
}

int TRApplicationController::defaultUnits() const
{
    return defaults().integerForKey(kLabelDefaultUnits);
}

void TRApplicationController::setDefaultUnits(int units)
{
    defaults().setInteger(kLabelDefaultUnits, units);
}

// ---- Launch and end

void TRApplicationController::openLaunchDocument(const QStringList& paths)
{
    // Of several paths the first is opened and the others are ignored.
    if (!paths.isEmpty()) {
        QString error;
        if (auto document = readDocument(paths.first(), error)) {
            addDocument(document);
            return;
        }
        // The untitled label goes up before the report, so its window is already made when the
        // failure is announced.
        addDocument(makeUntitledDocumentOfType(kTemplateType));
        reportOpenFailure(paths.first(), error);
        return;
    }
    addDocument(makeUntitledDocumentOfType(kTemplateType));
}

void TRApplicationController::applicationDidFinishLaunching()
{
    // Comes first, since the test below looks at the rebuilt list. The notice is left out when
    // direct printing is switched off.
    rebuildPrinterList();
    if (_printers.isEmpty() && defaults().integerForKey(kUseDirectPrinting) != 0)
        postError(fnd::localizedString("Localizable", "Tavrel Printer cannot find any label printers attached to your computer."),
                  fnd::localizedString("Localizable", "You must have a Tavrel Printer attached to your computer in order to print labels."));
    // The shared controller registers the service, and only if that has not been done. The
    // function captures nothing and looks the controller up per call, so it may outlive this one;
    // with no controller it answers with an empty string.
    if (gShared == this && !TRTextService::registered())
        TRTextService::registerService([](const QString& text) {
            TRApplicationController* controller = TRApplicationController::existingController();
            return controller ? controller->labelService(text) : QString();
        });
}

// The destructor calls this as well, so the flag keeps KVXTRV_Finalize to one call per controller
// when it has already run.
void TRApplicationController::applicationWillTerminate()
{
    if (_finalized)
        return;
    _finalized = true;
    KVXTRV_Finalize();
}

// ---- Documents

QString TRApplicationController::typeForPath(const QString& path)
{
    // Looks at the part after the last dot, in upper or lower case: my.labels.TRVLABEL is a label.
    // The empty string means neither type, and readDocument refuses the file on it.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("trvLabel"), Qt::CaseInsensitive) == 0)
        return kLabelType;
    if (suffix.compare(QLatin1String("trvTemplate"), Qt::CaseInsensitive) == 0)
        return kTemplateType;
    return QString();
}

// Builds a label without a file of its own. Size, margins and options come from the setup if
// given, else from the settings; for the Template type the default template is then read into it
// when that file exists. A template that cannot be read gives a warning and the document is still
// returned, so the result is never null.
std::shared_ptr<TRDocument> TRApplicationController::makeUntitledDocumentOfType(const QString& type,
                                                                                const std::optional<LabelSetup>& setup)
{
    QString templatePath = defaults().stringForKey(kLabelTemplateFolder) + QLatin1Char('/')
        + defaults().stringForKey(kDefaultLabelTemplate);
    templatePath = TRExpandedPath(templatePath);
    LabelSetup values = setup.value_or(LabelSetup{defaultLabelSize(), defaultLabelMargins(), defaultLabelOptions()});
    auto document = std::make_shared<TRDocument>(values.size, values.margins, values.options);
    if (type == kTemplateType && QFileInfo(templatePath).isFile()) {
        QString error;
        if (!document->readFromFile(templatePath, kTemplateType, error))
            qWarning("The default template cannot be read: %s", qPrintable(error));
    }
    return document;
}

// Returns null when the file is refused or cannot be read. It puts nothing on screen and leaves
// the open label alone, so the callers decide what follows.
std::shared_ptr<TRDocument> TRApplicationController::readDocument(const QString& path, QString& error) const
{
    const QString type = typeForPath(path);
    QFileInfo info(path);
    if (type.isEmpty()) {
        error = fnd::localizedString("Localizable", "Only labels (.trvLabel) and templates (.trvTemplate) can be opened.");
        return nullptr;
    }
    if (!info.exists()) {
        error = fnd::localizedString("Localizable", "The file does not exist.");
        return nullptr;
    }
    // A FIFO or a device would stall the read.
    if (!info.isFile()) {
        error = fnd::localizedString("Localizable", "It is not a regular file.");
        return nullptr;
    }
    auto document = std::make_shared<TRDocument>(defaultLabelSize(), defaultLabelMargins(), defaultLabelOptions());
    if (!document->readFromFile(info.absoluteFilePath(), type, error))
        return nullptr;
    return document;
}

void TRApplicationController::reportOpenFailure(const QString& path, const QString& reason) const
{
    postError(fnd::localizedString("Localizable", "The document \"%1\" could not be opened.").arg(QFileInfo(path).fileName()), reason);
}

void TRApplicationController::addDocument(const std::shared_ptr<TRDocument>& document)
{
    // The old document goes without a question; the flows that replace it asked already.
    std::shared_ptr<TRDocument> old = std::move(_document);
    // Set before the window controllers are made, so code they run finds the new label as the
    // current one. The old one stays alive in a local until the window has changed over.
    _document = document;
    document->makeWindowControllers();
    for (const auto& controller : document->windowControllers())
        if (auto* window = dynamic_cast<TRDocumentWindow*>(controller.get())) {
            window->setDocument(document);
            installWindowCommands(*window);
            if (QMainWindow* w = window->window()) {
                w->show();
                w->raise();
            }
        }
    old.reset();
}

// The window outlives any one controller: its commands find the controller when they run.
void TRApplicationController::installWindowCommands(TRDocumentWindow& window)
{
    // Help is offered only while its document is installed beside the program.
    window.setCommandHandler(
        TRCommand::ShowHelp,
        [] {
            if (TRApplicationController* controller = existingController())
                controller->showHelp();
        },
        [] { return QFileInfo(helpDocumentPath()).isFile(); });
    window.setCommandHandler(TRCommand::BuyLabels, [] {
        if (TRApplicationController* controller = existingController())
            controller->buyLabels();
    });
}

QMainWindow* TRApplicationController::documentWindow() const
{
    if (!_document)
        return nullptr;
    for (const auto& controller : _document->windowControllers())
        if (auto* window = dynamic_cast<TRDocumentWindow*>(controller.get()))
            return window->window();
    return nullptr;
}

// Null while the window is hidden as well as when it is missing, so a sheet is not attached to a
// window that is not showing.
QWidget* TRApplicationController::windowForSheets() const
{
    QMainWindow* window = documentWindow();
    return window && window->isVisible() ? window : nullptr;
}

void TRApplicationController::endEditingInWindow()
{
    if (TRDocumentWindow* window = TRDocumentWindow::shared(); window && window->documentView())
        window->documentView()->endEditing();
}

// True means the label may go: there is none, it is unedited, the user declined to save, or the
// save succeeded. Cancel and an unsuccessful save give false. The call blocks, running a nested
// event loop while the save is unanswered.
bool TRApplicationController::canCloseDocument()
{
    // Text typed in place reaches the label, and marks it edited, only when the editing ends.
    endEditingInWindow();
    if (!_document || !_document->isDocumentEdited())
        return true;
    switch (_panels->askToSaveChanges(windowForSheets(), _document->displayName())) {
    case TRApplicationPanels::SaveAnswer::Cancel: return false;
    case TRApplicationPanels::SaveAnswer::DontSave: return true;
    case TRApplicationPanels::SaveAnswer::Save: break;
    }
    // An untitled label is saved through the save sheet, which answers later.
    struct Wait {
        std::optional<bool> saved;
        QEventLoop loop;
    };
    // Shared with the callback, so an answer that comes after this function has returned still
    // finds it.
    auto wait = std::make_shared<Wait>();
    // Holds the label for as long as the nested loop runs, even if _document changes meanwhile.
    std::shared_ptr<TRDocument> document = _document;
    document->saveDocumentWithDelegate([wait](TRDocument&, bool saved) {
        wait->saved = saved;
        wait->loop.quit();
    });
    // A save that answers at once has already called quit, which does nothing to a loop not yet
    // running. Entering the loop then would wait for an answer that has been given.
    if (!wait->saved)
        wait->loop.exec();
    // A loop ended without an answer, as when the application quits, counts as not saved.
    return wait->saved.value_or(false);
}

bool TRApplicationController::shouldCloseDocument()
{
    return canCloseDocument();
}

void TRApplicationController::terminateApplication()
{
    QCoreApplication::quit();
}

void TRApplicationController::newDocument()
{
    if (!_document) {
        createNewLabel(false);
        return;
    }
    if (!canCloseDocument())
        return;
    // Runs from the event loop, once this call and its save question have unwound. With the
    // controller as context, it is dropped if the controller goes first.
    QTimer::singleShot(0, this, [this] { createNewLabel(true); });
}

// With a setup sheet, the label is made when the sheet is answered: a code other than 0 takes the
// sheet's values, and 0 leaves things as they are. Without one, a label with the default settings
// goes up at once.
void TRApplicationController::createNewLabel(bool asSheet)
{
    TRLabelSetupSheet* sheet = TRLabelSetupSheet::shared();
    if (!sheet) {
        addDocument(makeUntitledDocumentOfType(kLabelType));
        return;
    }
    sheet->beginSheet(asSheet ? windowForSheets() : nullptr, [this, sheet](int returnCode) {
        // The new label takes the sheet's values while it still shows.
        if (returnCode != 0)
            addDocument(makeUntitledDocumentOfType(kLabelType, LabelSetup{sheet->labelSize(), sheet->labelMargins(), sheet->labelOptions()}));
        sheet->closeSheet();
    });
}

void TRApplicationController::openDocument()
{
    // Asked before the panel is shown. The label itself stays until a chosen file has been read,
    // so cancelling the panel or picking an unreadable file leaves it open.
    if (_document && !canCloseDocument())
        return;
    QTimer::singleShot(0, this, [this] {
        // In the labels folder, where the labels are saved; home while it is missing.
        QString folder = TRExpandTildeInPath(defaults().stringForKey(kLabelDocumentFolder));
        if (!QFileInfo(folder).isDir())
            folder = QDir::homePath();
        std::optional<QString> path = _panels->runOpenPanel(windowForSheets(), {QStringLiteral("trvLabel"), QStringLiteral("trvTemplate")}, folder);
        if (!path)
            return;
        QString error;
        if (auto document = readDocument(*path, error))
            addDocument(document);
        else
            reportOpenFailure(*path, error);
    });
}

// True only once the file's label is up. An unreadable file is reported; a label the user chose to
// keep open is not.
bool TRApplicationController::openDocumentWithContentsOfFile(const QString& path)
{
    // Read first: a file that is no label leaves the open one untouched, unasked.
    QString error;
    std::shared_ptr<TRDocument> document = readDocument(path, error);
    if (!document) {
        reportOpenFailure(path, error);
        return false;
    }
    if (!canCloseDocument())
        return false;
    addDocument(document);
    return true;
}

// The file name passes through the localized strings, so a translation can name a document of its
// own.
QString TRApplicationController::helpDocumentPath()
{
    return fnd::shareFolder() + QLatin1Char('/') + fnd::localizedString("Localizable", "TRV Documentation") + QStringLiteral(".pdf");
}

void TRApplicationController::showHelp()
{
    const QString path = helpDocumentPath();
    if (QFileInfo(path).isFile())
        _panels->openURL(QUrl::fromLocalFile(path));
}

void TRApplicationController::buyLabels()
{
    _panels->openURL(QUrl(fnd::localizedString("Localizable", "https://www.kovaro.com/labels")));
}

// The result is a message for the caller: empty when the text was taken whole, an error when there
// was none, a notice when it was cut. A cut text is still added, and a text that has to wait gets
// its answer before it is placed.
QString TRApplicationController::labelService(const QString& text)
{
    if (text.isEmpty())
        return fnd::localizedString("Localizable", "Error: Nothing to add to your label.  Please select some text and try again.");
    // A longer text would hold up the window each time it is drawn.
    const qsizetype kept = textlayout::cutLength(text);
    const QString reply = kept < text.size()
        ? fnd::localizedString("Localizable", "The text is too long for one item: only its first %1 characters "
                                              "were added to your label.")
              .arg(kept)
        : QString();
    // Later texts queue behind waiting ones even when the label could be edited now, so they are
    // placed in the order they came.
    if (!_pendingServiceTexts.isEmpty() || !serviceCanEditNow()) {
        // A sheet edits the label or asks about it: the text waits for it to end.
        if (_pendingServiceTexts.isEmpty())
            qApp->installEventFilter(this);
        _pendingServiceTexts << text.left(kept);
        return reply;
    }
    placeServiceText(text.left(kept));
    return reply;
}

bool TRApplicationController::serviceCanEditNow() const
{
    // A run being prepared prints the label as it stood at OK.
    if (QApplication::activeModalWidget() || TRPrintIsBeingPrepared())
        return false;
    QMainWindow* window = documentWindow();
    // No window counts as free: without a label, placeServiceText makes one.
    return !window || !TRWindowHasSheet(window);
}

void TRApplicationController::placePendingServiceTexts()
{
    // Tested anew for each text, since placing one may bring up a sheet. The rest then stay
    // queued, oldest first, and the filter stays installed.
    while (!_pendingServiceTexts.isEmpty() && serviceCanEditNow())
        placeServiceText(_pendingServiceTexts.takeFirst());
    if (_pendingServiceTexts.isEmpty())
        qApp->removeEventFilter(this);
}

// Heard only while texts wait: a window that goes may have been the last sheet.
bool TRApplicationController::eventFilter(QObject* watched, QEvent* event)
{
    // The event comes while the window is still being hidden, so the queue is looked at later,
    // from the event loop. Several windows closing together may schedule several calls; one that
    // finds the queue empty places nothing.
    if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        QTimer::singleShot(0, this, &TRApplicationController::placePendingServiceTexts);
    return QObject::eventFilter(watched, event);
}

void TRApplicationController::placeServiceText(const QString& text)
{
    // Without a label the text goes into a new one made from the default template, which
    // addDocument also shows.
    if (!_document)
        addDocument(makeUntitledDocumentOfType(kTemplateType));
    // The text replaces what an in-place editor holds; the editor would write its old text back.
    endEditingInWindow();
    _document->insertTextIntoLabel(text);
    // Never over a sheet of its own: a report of the text's own may hang on it now.
    if (QMainWindow* window = documentWindow(); window && !TRWindowHasSheet(window)) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}
