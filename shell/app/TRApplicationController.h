// The application's spine: the registered defaults, the printer library
// started and stopped, the stock list, the built-in templates, the one open
// document and the one document window, the printer list with a print queue
// per printer, and the text service's entry. Main thread only, but for
// labelPrinterRefFromID, which print tasks call too.
#pragma once

#include "Geometry.h"
#include "KVXTavrelPrinter.h"
#include "TRApplicationPanels.h"
#include "TRShellHooks.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMainWindow;
class TRDocument;

// Runs on the main event loop, inside the printer library's USB notice.
extern "C" void KVXTRV_FrameworkCallback(KVXTRV_LabelPrinterRef printer, KVXTRV_ChangeType change, long refCon);

class TRApplicationController : public QObject, public TRDocumentController, public TRPrinterList {
    Q_OBJECT
public:
    struct LabelSetup {
        fnd::Size size;    // inches
        fnd::Size margins; // inches
        int options = 0;
    };

    // Registers the application's defaults; idempotent.
    static void initializeClass();
    // Made on first use; the shared instance answers the hooks' shared().
    static TRApplicationController& sharedController();
    // The shared instance as it stands, never made here.
    static TRApplicationController* existingController();

    // Starts the printer library, reads the stock list and installs the
    // templates. The first instance becomes the shared one.
    explicit TRApplicationController(std::unique_ptr<TRApplicationPanels> panels = TRApplicationPanels::makeStandard());
    ~TRApplicationController() override;

    // ---- Defaults (inches); a malformed or non-positive value reads as the registered one.
    fnd::Size defaultLabelSize() const;
    void setDefaultLabelSize(fnd::Size inches);
    fnd::Size defaultLabelMargins() const;
    void setDefaultLabelMargins(fnd::Size inches);
    int defaultLabelOptions() const;
    void setDefaultLableOptions(int options);
    int defaultUnits() const;
    void setDefaultUnits(int units);
    // {"Kovaro Instruments": the stock list}, or empty when the library gave none.
    const QVariantMap& standardLabels() const { return _standardLabels; }

    // ---- Launch and end
    // The untitled template, or the file the command line names.
    void openLaunchDocument(const QStringList& paths);
    // The first pass of the event loop: printers, the no-printer report, the text service.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // ---- Documents (TRDocumentController)
    std::shared_ptr<TRDocument> currentDocument() const override { return _document; }
    void newDocument() override;
    void openDocument() override;
    bool openDocumentWithContentsOfFile(const QString& path) override;
    bool shouldCloseDocument() override;
    void terminateApplication() override;
    // "Label" or "Template" by the file's extension, or "" for any other file.
    static QString typeForPath(const QString& path);
    std::shared_ptr<TRDocument> makeUntitledDocumentOfType(const QString& type, const std::optional<LabelSetup>& setup = {});
    // Closes the open document without asking and shows this one in the window.
    void addDocument(const std::shared_ptr<TRDocument>& document);
    // True when the open document may go: unedited, saved, or not to be saved.
    bool canCloseDocument();
    void showHelp();
    // The help document beside the program; it may be missing.
    static QString helpDocumentPath();
    void buyLabels();
    // The text another application sends; the error text, or "" when it was
    // taken. While the service cannot edit, it waits and is placed later.
    QString labelService(const QString& text);
    // Whether a text from the service may go into the label now: not while a
    // sheet or another modal window is up.
    bool serviceCanEditNow() const;
    // Places the texts that waited, in the order they came, while the service can edit.
    void placePendingServiceTexts();
    QMainWindow* documentWindow() const;

    // ---- Printers (TRPrinterList)
    static KVXTRV_LabelPrinterRef labelPrinterRefFromID(const QString& printerID);
    QStringList printers() const override { return _printers; }
    QStringList printerNames() const override { return _printerNames; }
    void rebuildPrinterList();
    QString selectedPrinterID() const override { return _selectedPrinter; }
    QString selectedPrinterName() const;
    int selectedPrinterIndex() const override;
    bool selectPrinterByID(const QString& printerID) override;
    bool selectPrinterByName(const QString& name);
    int printerDPI(const QString& printerID) const override;
    int printerMaxSize(const QString& printerID) const override;
    // 0, or why the setting did not reach the printer.
    OSStatus setPrintDensity(int density, const QString& printerID) override;
    OSStatus setFineMode(int fine, const QString& printerID) override;
    void resetPrinters();
    std::shared_ptr<TRPrintQueueInterface> queueForPrinter(const QString& printerID) const override;

    // Queue of the selected printer.
    bool addToQueue(const TRPrintEntry& entry) override;
    bool removeFromQueue(const QString& reference);
    QList<TRPrintEntry> itemsInQueue() const;
    int totalCopiesInQueue() const;
    void pauseQueue();
    bool isQueuePaused() const;
    void resumeQueue();
    void clearQueue();

private:
    void installTemplates();
    void readStandardLabels();
    // Opens the file as a document without touching the open one; null and the reason on failure.
    std::shared_ptr<TRDocument> readDocument(const QString& path, QString& error) const;
    void reportOpenFailure(const QString& path, const QString& reason) const;
    static void installWindowCommands(TRDocumentWindow& window);
    void createNewLabel(bool asSheet);
    void endEditingInWindow();
    void placeServiceText(const QString& text);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* windowForSheets() const;
    TRPrintQueueInterface* selectedQueue() const;
    OSStatus sendPrinterSetting(const QString& printerID, const std::function<OSStatus(KVXTRV_LabelPrinterRef)>& send);

    std::unique_ptr<TRApplicationPanels> _panels;
    std::shared_ptr<TRDocument> _document;
    QVariantMap _standardLabels;
    QStringList _printers;
    QStringList _printerNames;
    std::vector<std::shared_ptr<TRPrintQueueInterface>> _printerQueues;
    // Every queue still alive, by printer ID: a printer plugged back gets the
    // queue that a run may still hold, so that one queue opens and closes it.
    std::map<QString, std::weak_ptr<TRPrintQueueInterface>> _queuesByID;
    std::vector<int> _printerResolutions;
    QString _selectedPrinter;
    bool _finalized = false;
    QStringList _pendingServiceTexts;
};
