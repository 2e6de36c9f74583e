// What the document window and the application controller need of the
// sheets, lists, importers and print queues around them. Each piece of the
// shell implements its interface and is installed once at start-up (the
// application controller does it in one place); tests install fakes. A hook
// nobody installed is null, and the command that needs it is disabled.
#pragma once

#include "Geometry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QMainWindow;
class QWidget;
class TRDocument;
class TRDocumentView;
class TRPrintQueueInterface;
struct TRPrintEntry; // TRPrintEntry.h, beside the print queue

// The application controller's documents (TRApplicationController), as the
// document window reaches them. One document is open at a time; every call
// that replaces it asks an edited document first, and Cancel keeps it.
class TRDocumentController {
public:
    virtual ~TRDocumentController() = default;
    virtual std::shared_ptr<TRDocument> currentDocument() const = 0;
    virtual void newDocument() = 0;
    // The Open command: the open panel, then the chosen file.
    virtual void openDocument() = 0;
    // False when the file was not opened (refused, or the user kept the open document).
    virtual bool openDocumentWithContentsOfFile(const QString& path) = 0;
    // Closing the window asks here; false keeps the window and the document.
    virtual bool shouldCloseDocument() = 0;
    virtual void terminateApplication() = 0;

    static TRDocumentController* shared();
    static void setShared(TRDocumentController* controller);
};

// The one document window (TRWindowController), as the application
// controller drives it. It is made once, through TRDocument's window-controller
// factory (TRInstallDocumentWindow installs the factory), and then shows each
// document in turn; it never closes with a document.
class TRDocumentWindow {
public:
    virtual ~TRDocumentWindow() = default;
    // The document the window shows from now on (null: none). Call it after
    // the document's makeWindowControllers, then show window().
    virtual void setDocument(const std::shared_ptr<TRDocument>& document) = 0;
    virtual QMainWindow* window() = 0;
    // What the printing commands need of the window; a plain window without
    // tabs or commands keeps the answers below.
    virtual std::shared_ptr<TRDocument> document() const { return nullptr; }
    virtual TRDocumentView* documentView() const { return nullptr; }
    // Tab 1, the records tab, is selected (printing takes the records then).
    virtual bool recordsTabSelected() const { return false; }
    // A menu command by name (TRCommand::PrintDocument, RunPageLayout, ShowHelp),
    // performed when the focused widget and the window do not take it. A
    // command without a handler is disabled; validate may disable it too.
    virtual void setCommandHandler(const QString& command, std::function<void()> perform,
                                   std::function<bool()> validate = {})
    {
    }

    static TRDocumentWindow* shared();
    static void setShared(TRDocumentWindow* window);
};

// The label setup sheet (TREditLabelWindowController). Sizes and margins in
// inches, portrait terms; options the document's option bits.
class TRLabelSetupSheet {
public:
    virtual ~TRLabelSetupSheet() = default;
    virtual void setLabelSize(fnd::Size inches) = 0;
    virtual fnd::Size labelSize() const = 0;
    virtual void setLabelMargins(fnd::Size inches) = 0;
    virtual fnd::Size labelMargins() const = 0;
    virtual void setLabelOptions(int options) = 0;
    virtual int labelOptions() const = 0;
    // A sheet on window, or application-modal when window is null. didEnd gets
    // the button's tag (0 Cancel) while the sheet still shows; the caller reads
    // the values and then calls closeSheet().
    virtual void beginSheet(QWidget* window, std::function<void(int returnCode)> didEnd) = 0;
    virtual void closeSheet() = 0;

    static TRLabelSetupSheet* shared();
    static void setShared(TRLabelSetupSheet* sheet);
};

// An importer of merge records; tag 1 text file, 2 Address Book, 3 Entourage.
class TRImporter {
public:
    virtual ~TRImporter() = default;
    // True: the caller opens window() as a sheet itself and gets its result
    // from the dialog's finished(); false: the caller sends runModalForWindow.
    virtual bool showSheet() = 0;
    virtual QDialog* window() = 0;
    // The importer runs its own panels on window; didEnd runs exactly once,
    // with the sheet it showed (or null) and the return code (0 nothing).
    virtual void runModalForWindow(QWidget* window, std::function<void(QDialog* sheet, int returnCode)> didEnd) = 0;
    // Records without the private keys, in the order they are added.
    virtual QList<QVariantMap> importedRecords() = 0;

    static TRImporter* shared(int tag);
    static void setShared(int tag, TRImporter* importer);
};

// The record entry sheet (TRDataEntryWindowController): edits the document's
// records, starting at its current record; no end handler.
class TRRecordEntrySheet {
public:
    virtual ~TRRecordEntrySheet() = default;
    virtual void beginSheet(QWidget* window, const std::shared_ptr<TRDocument>& document) = 0;

    static TRRecordEntrySheet* shared();
    static void setShared(TRRecordEntrySheet* sheet);
};

// The record drawer (TRDocumentDrawer), one per document window: a side
// panel that fits the window when it opens and closes. fill asks the window
// to open the record entry sheet on the document's current record.
class TRRecordDrawer {
public:
    virtual ~TRRecordDrawer() = default;
    virtual void setLabelDocument(const std::shared_ptr<TRDocument>& document) = 0;
    virtual void reloadData() = 0;
    virtual void openDrawer() = 0;
    virtual void closeDrawer() = 0;
    virtual bool isOpen() const = 0;

    using Factory = std::function<std::unique_ptr<TRRecordDrawer>(QMainWindow* window, std::function<void()> fill)>;
    static void setFactory(Factory factory);
    static std::unique_ptr<TRRecordDrawer> make(QMainWindow* window, std::function<void()> fill);
};

// A folder list of labels or templates (DirectoryListController).
class TRFolderList {
public:
    struct Item {
        QString path;
        QString parentPath; // "" when the item sits in the root
        QString displayName;
        bool isFolder = false;
    };

    virtual ~TRFolderList() = default;
    // The list's view, placed by the window in its layout.
    virtual QWidget* listView() = 0;
    // Set before the types and the root: it takes effect when the root is rebuilt.
    virtual void setLocalizationTableName(const QString& table) = 0;
    virtual void setVisibleTypes(const QStringList& extensions) = 0;
    // False, with the old tree kept and an error reported, when the folder
    // cannot be made.
    virtual bool setRootPath(const QString& path) = 0;
    virtual QString rootPath() const = 0;
    virtual void reload() = 0;
    virtual std::optional<Item> selectedItem() const = 0;
    // Expands a collapsed folder item, collapses an expanded one.
    virtual void toggleExpanded(const QString& path) = 0;
    virtual void setDoubleAction(std::function<void()> action) = 0;
    // Sent when the selection settles on a file (not a folder, not nothing).
    virtual void setAction(std::function<void()> action) {}

    using Factory = std::function<std::unique_ptr<TRFolderList>(QWidget* parent)>;
    static void setFactory(Factory factory);
    static std::unique_ptr<TRFolderList> make(QWidget* parent);
};

// The preferences sheet (TRPrefsWindowController); no end handler. It also
// makes the return address text of the user's own Address Book card.
class TRPreferencesSheet {
public:
    virtual ~TRPreferencesSheet() = default;
    virtual void beginSheet(QWidget* window) = 0;
    // The "me" card's address as a return address, or "" without one.
    virtual QString meCardAddress() = 0;

    static TRPreferencesSheet* shared();
    static void setShared(TRPreferencesSheet* sheet);
};

// The application's printer list (TRApplicationController), as the drawer,
// the preferences and the printing sheets see it. Main thread only.
class TRPrinterList {
public:
    virtual ~TRPrinterList() = default;
    virtual QStringList printers() const = 0;     // printer IDs, in the framework's order
    virtual QStringList printerNames() const = 0; // display names, same order
    virtual int selectedPrinterIndex() const = 0; // -1 when none is selected
    virtual QString selectedPrinterID() const = 0;
    virtual bool selectPrinterByID(const QString& printerID) = 0;
    virtual int printerDPI(const QString& printerID) const = 0;
    // What the printing road asks of the list besides; a list that cannot
    // reach printers answers no printer.
    // Dots per line of the printer's head, 0 when it cannot be asked.
    virtual int printerMaxSize(const QString& printerID) const { return 0; }
    // 0, or the printer library's result when the setting did not reach the printer.
    virtual int setPrintDensity(int density, const QString& printerID) { return -6990; }
    virtual int setFineMode(int fine, const QString& printerID) { return -6990; }
    // The printer's queue, kept across rebuilds of the list; null for a printer not listed.
    virtual std::shared_ptr<TRPrintQueueInterface> queueForPrinter(const QString& printerID) const { return nullptr; }
    // Into the selected printer's queue; without one, false and an error report.
    virtual bool addToQueue(const TRPrintEntry& entry) { return false; }

    static TRPrinterList* shared();
    static void setShared(TRPrinterList* list);
};

// One printer's print queue (TRPrintQueue), as the printer list keeps it.
class TRPrintQueueInterface {
public:
    virtual ~TRPrintQueueInterface() = default;
    virtual QString printerID() const = 0;
    // False when the entry is refused.
    virtual bool addToQueue(const TRPrintEntry& entry) = 0;
    virtual bool removeFromQueue(const QString& reference) = 0;
    virtual QList<TRPrintEntry> contentsOfQueue() const = 0;
    virtual int totalCopiesInQueue() const = 0;
    virtual void pauseQueue() = 0;
    virtual bool isQueuePaused() const = 0;
    virtual void resumeQueue() = 0;
    virtual void clearQueue() = 0;
    // While held, a run whose queue runs empty waits for further entries
    // instead of finishing, so that a batch prints as one run while it is
    // still being prepared. Releasing it lets an empty run finish.
    virtual void holdRun(bool held) { (void)held; }
};

using TRPrintQueueFactory = std::function<std::shared_ptr<TRPrintQueueInterface>(const QString& printerID)>;
void setPrintQueueFactory(TRPrintQueueFactory factory);
// A new queue for the printer, or null when no factory is installed.
std::shared_ptr<TRPrintQueueInterface> makePrintQueue(const QString& printerID);
