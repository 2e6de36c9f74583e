#include "TRPrintingRoads.h"

#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "TRCommandNames.h"
#include "TRDocument.h"
#include "TRPrintEntry.h"
#include "TRNotifications.h"
#include "TRPrintView.h"
#include "TRPrintingWindowController.h"
#include "TRShellHooks.h"
#include "TRSystemPrinting.h"
#include "TRTextItem.h"
#include "UndoManager.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QMainWindow>
#include <QPainter>

#include <cmath>
#include <optional>

namespace {

// Edits from outside wait while a run is being prepared.
int gPreparing = 0;

struct PreparingScope {
    PreparingScope() { ++gPreparing; }
    ~PreparingScope() { --gPreparing; }
};

// The document as it stood when the user confirmed Print, to render the run
// from: edits reaching the window's document meanwhile, and the record
// drawer showing each label's record as it prints, leave the run alone.
std::unique_ptr<TRDocument> printSnapshot(TRDocument& document, QString& error)
{
    // Reading items back runs their setters, which remember their values as
    // the defaults of new items: printing changes no defaults.
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    const QMap<QString, QVariant> stored = defaults.storedValues();
    // The items through the archive, as a template holds them; the records
    // are shared as they stand (a later edit copies them for the window).
    QByteArray data;
    auto copy = std::make_unique<TRDocument>(document.documentSize(), document.documentMargins(), document.options());
    const bool made = document.dataRepresentationOfType(QStringLiteral("Template"), data, error)
        && copy->loadDataRepresentation(data, QStringLiteral("Template"), error);
    copy->setLabelData(document.labelData());
    defaults.restoreStoredValues(stored);
    if (!made)
        return nullptr;
    return copy;
}

// The serial numbers the run used go on in the window's document.
void takeSerialNumbers(TRDocument& document, const TRLabelItemList& itemsAtOK, const TRDocument& snapshot)
{
    const TRLabelItemList& printed = snapshot.labelItems();
    if (document.labelItems() != itemsAtOK || printed.size() != itemsAtOK.size())
        return;
    bool changed = false;
    for (size_t i = 0; i < itemsAtOK.size(); ++i) {
        auto* live = dynamic_cast<TRTextItem*>(itemsAtOK[i].get());
        auto* used = dynamic_cast<const TRTextItem*>(printed[i].get());
        if (!live || !used || !live->isSerialized() || live->serializationStart() == used->serializationStart())
            continue;
        fnd::UndoRegistrationPause pause(&document.undoManager());
        live->setSerializationStart(used->serializationStart());
        changed = true;
    }
    if (changed)
        document.updateChangeCount(ChangeDone);
}


void postError(const QString& message, const QString& details)
{
    fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, message, {{QStringLiteral("Details"), details}});
}

QImage halfTurned(const QImage& image)
{
    return image.transformed(QTransform().rotate(180), Qt::FastTransformation);
}

// The printer the sheet chose and its queue, for the whole run: a rebuild of
// the list while labels are prepared may change the selection, not this queue.
struct RunPrinter {
    TRPrinterList* list = nullptr;
    QString printerID;
    std::shared_ptr<TRPrintQueueInterface> queue;
    int dpi = 0;
    float scale = 0;
};

// Null, with the sheet closed and the reason reported, when no printer is
// chosen or it does not tell its resolution.
std::optional<RunPrinter> chooseRunPrinter(TRPrintingWindowController& sheet)
{
    RunPrinter printer;
    printer.list = TRPrinterList::shared();
    printer.printerID = sheet.printerID();
    if (printer.list && !printer.printerID.isEmpty())
        printer.queue = printer.list->queueForPrinter(printer.printerID);
    if (printer.printerID.isEmpty() || !printer.queue) {
        sheet.closeSheet();
        postError(fnd::localizedString("Localizable", "Cannot print because there is no printer selected."),
                  fnd::localizedString("Localizable", "Please make sure that your printer is plugged in and turned on, and that its USB cable is connected to your computer."));
        return std::nullopt;
    }
    printer.dpi = printer.list->printerDPI(printer.printerID);
    printer.scale = float(printer.dpi) / 72.0f;
    if (!(printer.scale > 0)) {
        sheet.closeSheet();
        postError(fnd::localizedString("Localizable", "Cannot print because communication with the printer failed."),
                  fnd::localizedString("Localizable", "Please make sure that your printer is plugged in and turned on, and that its USB cable is connected to your computer, then try again."));
        return std::nullopt;
    }
    return printer;
}

// The sheet's printer becomes the selected one, with the sheet's density and fine mode.
void configureRunPrinter(const RunPrinter& printer, const TRPrintingWindowController& sheet)
{
    printer.list->selectPrinterByID(printer.printerID);
    printer.list->setPrintDensity(sheet.printDensity(), printer.printerID);
    printer.list->setFineMode(sheet.fineMode() ? 1 : 0, printer.printerID);
}

struct QueuedRun {
    int queued = 0; // labels the queue took
    int copies = 1; // of each
    bool pausedBefore = false;
};

// Renders each label to print from the snapshot and queues it. The run
// starts with the first label and is held for the others while they are
// prepared, so a long batch does not wait for its last record; the caller
// releases it.
QueuedRun queueLabels(TRDocument& snapshot, std::unique_ptr<TRPrintView> view, bool records, int options,
                      const RunPrinter& printer, TRPrintingWindowController& sheet)
{
    QueuedRun run;
    run.copies = sheet.numCopies();
    const int recordCount = int(snapshot.labelData().size());
    const int labelsToPrint = records ? int(snapshot.labelDataToPrint().size()) : 1;
    sheet.beginRun(printer.printerID, labelsToPrint * run.copies);
    // Only a pause from before the run is lifted once the labels are queued:
    // a pause that an error put on meanwhile waits for its alert, whose
    // notice may still be on its way.
    run.pausedBefore = printer.queue->isQueuePaused();
    printer.queue->holdRun(true);

    while (view) {
        snapshot.serializeBarcodes();
        const int current = snapshot.currentRecordIndex();
        {
            // The rendered image goes with the entry, before the next is rendered.
            TRPrintEntry entry;
            entry.copies = run.copies;
            entry.orientation = (options & TRLandscapeOption) ? TRPrintOrientation::Landscape : TRPrintOrientation::Portrait;
            entry.image = TRRenderLabelImage(*view, options);
            if (records && current >= 0 && current < recordCount)
                entry.reference = snapshot.labelData().at(current).value(TRDocument::kRecordUUIDKey).toString();
            if (printer.queue->addToQueue(entry))
                ++run.queued;
        }

        const bool more = records && recordCount > 0 && sheet.showProcessingWithValue(current + 1, recordCount);
        if (!(more && snapshot.setCurrentRecordToNextPrintableRecord())) {
            snapshot.closePrintView(std::move(view));
            sheet.closeProcessingWindow();
        }
    }
    return run;
}

} // namespace

bool TRPrintIsBeingPrepared()
{
    return gPreparing > 0;
}

QImage TRRenderLabelImage(TRPrintView& view, int options)
{
    view.setShouldAntiAlias(false);
    QImage label = view.render(QImage::Format_RGB32);
    if (label.isNull())
        return label;
    const int w = label.width(), h = label.height();
    if (options & TRFoldoverOption) {
        const bool landscape = options & TRLandscapeOption;
        QImage folded(landscape ? w : 2 * w, landscape ? 2 * h : h, QImage::Format_RGB32);
        if (folded.isNull())
            return folded;
        folded.fill(Qt::white);
        QPainter painter(&folded);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The fold's origin is the lower left: the upright label sits there.
        if (landscape) {
            painter.drawImage(0, h, label);
            painter.drawImage(0, 0, halfTurned(label));
        } else {
            painter.drawImage(0, 0, label);
            painter.drawImage(w, 0, halfTurned(label));
        }
        painter.end();
        label = folded;
    }
    if (options & TRFlipOption)
        label = halfTurned(label);
    return label;
}

int TRLabelDotsAcrossHead(const TRDocument& document, int dpi)
{
    // As the print view sizes the image, then doubled by the fold.
    const fnd::Rect usable = document.documentUsableBounds();
    const int options = document.options();
    const float scale = float(dpi) / 72.0f;
    const float across = scale * ((options & TRLandscapeOption) ? usable.size.height : usable.size.width);
    const int dots = int(std::lround(across));
    return options & TRFoldoverOption ? 2 * dots : dots;
}

void TRPrintDocument(TRDocumentWindow& window)
{
    std::shared_ptr<TRDocument> document = window.document();
    if (!document)
        return;
    if (window.recordsTabSelected() && document->labelDataToPrint().isEmpty()) {
        postError(fnd::localizedString("Localizable", "There is nothing to print."),
                  fnd::localizedString("Localizable", "In the Advanced tab, you must select the records you want to print by turning on their checkboxes in the drawer."));
        return;
    }
    if (fnd::UserDefaults::standard().integerForKey(kUseDirectPrinting) == 0) {
        TRPrintShowingPrintPanel(window, true);
        return;
    }
    TRDocumentWindow* target = &window;
    std::weak_ptr<TRDocument> weak = document;
    TRPrintingWindowController::sharedController().setLabelDotsAcross([weak](int dpi) {
        std::shared_ptr<TRDocument> d = weak.lock();
        return d ? TRLabelDotsAcrossHead(*d, dpi) : 0;
    });
    TRPrintingWindowController::sharedController().beginSheet(window.window(), [target](int returnCode) {
        TRPrintSheetDidEnd(*target, returnCode);
    });
}

void TRPrintSheetDidEnd(TRDocumentWindow& window, int returnCode)
{
    TRPrintingWindowController& sheet = TRPrintingWindowController::sharedController();
    std::shared_ptr<TRDocument> document = window.document();
    if (returnCode == 0 || !document) {
        sheet.closeSheet();
        return;
    }
    const std::optional<RunPrinter> printer = chooseRunPrinter(sheet);
    if (!printer)
        return;
    const bool records = window.recordsTabSelected();

    const PreparingScope preparing;
    QString snapshotError;
    const TRLabelItemList itemsAtOK = document->labelItems();
    std::unique_ptr<TRDocument> snapshot = printSnapshot(*document, snapshotError);
    if (!snapshot) {
        sheet.closeSheet();
        postError(fnd::localizedString("Localizable", "The label could not be prepared for printing."), snapshotError);
        return;
    }
    std::unique_ptr<TRPrintView> view = snapshot->openAndInitializePrintView(records, printer->scale, printer->dpi, false);
    if (view)
        view->setShouldAntiAlias(false);
    // The layout tab prints the label as it shows, a previewed record included.
    if (view && !records && document->editMode() == TREditModePreview && document->recordLoaded())
        snapshot->setCurrentRecordIndex(document->currentRecordIndex());

    configureRunPrinter(*printer, sheet);
    const QueuedRun run = queueLabels(*snapshot, std::move(view), records, document->options(), *printer, sheet);
    // The window may show another document by now; the one printed keeps counting.
    takeSerialNumbers(*document, itemsAtOK, *snapshot);

    sheet.closeSheet();
    sheet.setExpectedCopies(run.queued * run.copies);
    const bool failed = sheet.endPreparing(printer->queue->totalCopiesInQueue() >= 1);
    printer->queue->holdRun(false);
    if (run.pausedBefore && !failed)
        printer->queue->resumeQueue();
}

void TRInstallPrintingCommands(TRDocumentWindow& window)
{
    TRDocumentWindow* target = &window;
    window.setCommandHandler(TRCommand::PrintDocument, [target] { TRPrintDocument(*target); },
                             [target] { return target->document() != nullptr; });
    window.setCommandHandler(TRCommand::RunPageLayout, [target] { TRRunPageLayout(*target); },
                             [target] { return target->document() != nullptr; });
}
