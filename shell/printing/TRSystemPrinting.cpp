/*
 * Prints a document's labels through the print service, one job per label, after checking that a
 * suitable queue and paper are there. TRPrintShowingPrintPanel checks the queues and the paper,
 * then goes through the print panel or directly to printPanelDidEnd, which checks the chosen
 * printer before printLabels draws. The panels and alerts return at once, so the next stage runs
 * from a callback and carries along whatever it needs. The stages share one QPrinter, so a choice
 * made in one panel is still there at the next. Paper, orientation and margins live in the
 * document's TRPrintInfo and are put onto the printer again before printing.
 */
#include "TRSystemPrinting.h"

#include "LocalizedStrings.h"
#include "NotificationCenter.h"
#include "ShareFolder.h"
#include "TRAlert.h"
#include "TRDocument.h"
#include "TRModifierKeys.h"
#include "TRNotifications.h"
#include "TRPrintInfo.h"
#include "TRPrintView.h"
#include "TRPrintingRoads.h"
#include "TRShellHooks.h"

#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {


const QString kCurrentRecordIndex = QStringLiteral("currentRecordIndex");

// The standard dialogs, as sheets that never block the caller.
class DialogPanels final : public TRSystemPrintPanels {
public:
    // The dialog works on the caller's printer by reference and is still up when this returns, so
    // the printer must outlive it. The callers here hold a shared pointer to it in didEnd.
    void runPageSetup(QWidget* window, QPrinter& printer, std::function<void(bool)> didEnd) override
    {
        run(new QPageSetupDialog(&printer, window), std::move(didEnd));
    }
    void runPrintPanel(QWidget* window, QPrinter& printer, std::function<void(bool)> didEnd) override
    {
        auto* dialog = new QPrintDialog(&printer, window);
        // A file has no make and model, which printPanelDidEnd needs to judge the choice.
        dialog->setOption(QAbstractPrintDialog::PrintToFile, false);
        run(dialog, std::move(didEnd));
    }

private:
    static void run(QDialog* dialog, std::function<void(bool)> didEnd)
    {
        // open() returns at once and no caller keeps the pointer, so the dialog has to delete
        // itself when it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QDialog::finished, dialog, [didEnd = std::move(didEnd)](int result) {
            if (didEnd)
                didEnd(result == QDialog::Accepted);
        });
        dialog->open();
    }
};

// Null means the standard dialogs. The pointer is borrowed: whoever sets it must keep the object
// alive until another one or null takes its place.
TRSystemPrintPanels* gPanels = nullptr;

// One printer object for the road's panels and jobs, kept while they run.
std::shared_ptr<QPrinter> sharedPrinter()
{
    // Made at the first call and not at load time, since a QPrinter needs the application object.
    // A printer picked in an earlier panel therefore also serves a later print that skips the
    // panel.
    static std::shared_ptr<QPrinter> printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return printer;
}

// Makes the print information on first need and stores it in the document, so a document without
// any gets defaults and later stages read the same settings.
std::shared_ptr<TRPrintInfo> printInfoOf(TRDocument& document)
{
    if (!document.printInfo())
        document.setPrintInfo(std::make_shared<TRPrintInfo>());
    return document.printInfo();
}

void postError(const QString& message, const QString& details)
{
    fnd::NotificationCenter::defaultCenter().post(TRErrorNotification, message, {{QStringLiteral("Details"), details}});
}

void printPanelDidEnd(TRDocumentWindow& window, const std::shared_ptr<QPrinter>& printer, bool accepted, bool warned);

// A case-sensitive search anywhere in the text, so what stands around the family name does not
// matter. An empty make and model is not of the family.
bool isFamilyPrinter(const QString& makeAndModel)
{
    return makeAndModel.contains(QLatin1String("KVX TRV"));
}

// Where the PPDs are: installed among the print service's drivers, or in the
// share folder in a build.
QString ppdFolder()
{
    const QString installed = QDir::cleanPath(fnd::shareFolderPath(QStringLiteral(TRV_PPD_FROM_SHARE)));
    const QString built = fnd::shareFolderPath(QStringLiteral("ppd"));
    // The build's folder is taken only when it exists and the installed one does not. With neither
    // there, the installed path is returned, so the message in postNoQueue still names a place.
    return QFileInfo(built).isDir() && !QFileInfo(installed).isDir() ? built : installed;
}

void postNoQueue()
{
    // The folder replaces %1 in the localized text, so a translation has to keep that mark.
    postError(fnd::localizedString("Localizable", "No print queue for a Tavrel Printer is set up."),
              fnd::localizedString("Localizable", "To print through the system print service, add a queue with the PPD of your printer's "
                                                  "model, for example for an M2:\r\rlpadmin -p Tavrel -E -v DEVICE -P %1/TRVM2.ppd\r\r"
                                                  "where DEVICE is the printer's address as \"lpinfo -v\" lists it.\r\rYou can print "
                                                  "without a queue by choosing direct printing in the Tavrel Printer preferences.")
                  .arg(ppdFolder()));
}

// The paper-size warning; Continue goes on with next.
void showPaperWarning(TRDocumentWindow& window, std::function<void()> next)
{
    TRAlert alert;
    alert.message = fnd::localizedString("Localizable", "The paper size you have specified in Page Setup is not the same as the size of the label.");
    alert.informativeText = fnd::localizedString("Localizable", "You should choose Page Setup and select the correct paper size unless you have special labels that require this configuration.");
    alert.buttons = {fnd::localizedString("Localizable", "Continue"), fnd::localizedString("Localizable", "Cancel"), fnd::localizedString("Localizable", "Go to Page Setup")};
    alert.defaultButton = 2;
    alert.cancelButton = 1;
    TRDocumentWindow* target = &window;
    // The answer is the button's index in the list above: 0 goes on, 2 opens Page Setup, and 1
    // matches neither test and ends the print. Page Setup ends it too, since next is not kept for
    // later.
    TRAlertPresenter::shared().present(window.window(), true, alert, [target, next = std::move(next)](int button) {
        if (button == 2)
            TRRunPageLayout(*target);
        else if (button == 0)
            next();
    });
}

// warned: the paper-size warning was answered already for this print.
void beginPrintPanel(TRDocumentWindow& window, bool warned)
{
    auto printer = sharedPrinter();
    TRDocumentWindow* target = &window;
    TRSystemPrintPanels::shared().runPrintPanel(window.window(), *printer, [target, printer, warned](bool accepted) {
        printPanelDidEnd(*target, printer, accepted, warned);
    });
}

// One job: the label at scale 1.0, drawn on the page at the printer's resolution.
bool printOneLabel(QPrinter& printer, TRPrintView& view, const TRPrintInfo& info)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The view draws in points, 72 to the inch. At 203 dpi the scale is about 2.82, so a label 144
    // points wide covers 406 dots.
    const qreal scale = printer.resolution() / 72.0;
    painter.scale(scale, scale);
    // This comes after the scale, so the margins count in points as well: 9 points move the label
    // about 25 dots at 203 dpi.
    painter.translate(info.leftMargin(), info.topMargin());
    view.drawInPainter(painter);
    // Ending the painter closes the job and hands it over. The status below must be read before
    // any further CUPS call replaces it.
    if (!painter.end())
        return false;
    // The print service may refuse the job after the page was made.
    if (printer.outputFormat() == QPrinter::NativeFormat && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        postError(fnd::localizedString("Localizable", "The label cannot be printed."), QString::fromUtf8(cupsLastErrorString()));
        return false;
    }
    return true;
}

// Prints the current label or, with the records tab selected, the current record and then each
// printable one after it. Starting at record 2 with 3 and 5 printable makes three jobs.
void printLabels(TRDocumentWindow& window, const std::shared_ptr<QPrinter>& printer)
{
    std::shared_ptr<TRDocument> document = window.document();
    if (!document)
        return;
    const bool records = window.recordsTabSelected();
    const int dpi = TRResolutionOfPrinter(printer->printerName());
    std::shared_ptr<TRPrintInfo> info = printInfoOf(*document);
    // The loop below moves the document's current record, so its index is kept here and put back
    // at the end.
    info->setAttribute(kCurrentRecordIndex, document->currentRecordIndex());

    std::unique_ptr<TRPrintView> view =
        document->openAndInitializePrintView(records, 1.0f, dpi, document->options() & TRFlipOption);
    if (view) {
        // The printer takes the resolution the view was opened with, and takes it before a painter
        // begins, because QPrinter does not change it during a job.
        printer->setResolution(dpi);
        document->serializeBarcodes();
        bool ok = printOneLabel(*printer, *view, *info);
        // ok is tested first, so a failed job stops the run before the document moves to another
        // record.
        while (ok && records && document->setCurrentRecordToNextPrintableRecord()) {
            document->serializeBarcodes();
            ok = printOneLabel(*printer, *view, *info);
        }
        document->closePrintView(std::move(view));
    }
    // This stands outside the view's block, so the user's record comes back also when no view
    // could be opened or a job failed.
    if (records) {
        const fnd::Value* saved = info->attribute(kCurrentRecordIndex);
        document->setCurrentRecordIndex(saved ? int(saved->toInteger()) : document->currentRecordIndex());
    }
}

void printPanelDidEnd(TRDocumentWindow& window, const std::shared_ptr<QPrinter>& printer, bool accepted, bool warned)
{
    std::shared_ptr<TRDocument> document = window.document();
    if (!accepted || !document)
        return;
    const bool family = isFamilyPrinter(QPrinterInfo(*printer).makeAndModel());
    const std::uint32_t both = TRCommandKey | TROptionKey;
    // Holding Command and Option together lets any printer through; one of them alone does not, as
    // both bits must be set.
    if (!family && (GetCurrentKeyModifiers() & both) != both) {
        // Two different reports: with no family queue at all the user is told how to add one,
        // otherwise to pick one of those that exist.
        const QStringList queues = TRSystemPrintPanels::shared().printQueues();
        if (std::none_of(queues.begin(), queues.end(), isFamilyPrinter)) {
            postNoQueue();
            return;
        }
        postError(fnd::localizedString("Localizable", "This application can only print to Tavrel Printers."),
                  fnd::localizedString("Localizable", "Please select a Tavrel Printer in the print dialog.\r\rIf you have not installed the Tavrel Printer drivers, "
                            "you will have to do so before you can print through the system print service.\r\rYou can "
                            "print without installing drivers by choosing direct printing in the Tavrel Printer preferences."));
        return;
    }
    // The print panel puts the queue's default paper back: the label's own
    // goes on again, and a paper the queue does not offer is said so, unless
    // the paper was asked about before the panel.
    if (!TRApplyPrintInfo(*printInfoOf(*document), *printer) && !warned) {
        // TRApplyPrintInfo stands first in the test because it must run even when warned is true;
        // with the two swapped, the layout would not go on. Continue leads straight to
        // printLabels, since coming back here would raise the same question again.
        TRDocumentWindow* target = &window;
        showPaperWarning(window, [target, printer] { printLabels(*target, printer); });
        return;
    }
    printLabels(window, printer);
}

} // namespace

// Two queues of the same model give two equal entries. An empty list means that there is nothing
// to print on.
QStringList TRSystemPrintPanels::printQueues() const
{
    QStringList queues;
    for (const QPrinterInfo& queue : QPrinterInfo::availablePrinters())
        queues << queue.makeAndModel();
    return queues;
}

TRSystemPrintPanels& TRSystemPrintPanels::shared()
{
    static DialogPanels dialogs;
    return gPanels ? *gPanels : dialogs;
}

void TRSystemPrintPanels::setShared(TRSystemPrintPanels* panels)
{
    gPanels = panels;
}

bool TRApplyPrintInfo(const TRPrintInfo& info, QPrinter& printer)
{
    const fnd::Size paper = info.paperSize();
    const QPageSize size(QSizeF(paper.width, paper.height), QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    printer.setFullPage(true);
    const QPageLayout layout(size, info.orientation() == TRPrintInfo::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(info.leftMargin(), info.topMargin(), info.rightMargin(), info.bottomMargin()),
                             QPageLayout::Point);
    if (!printer.setPageLayout(layout))
        return false;
    // Qt keeps its own size when the queue lacks ours.
    const QSizeF taken = printer.pageLayout().pageSize().size(QPageSize::Point);
    // A point of difference each way is allowed for rounding. A 288 by 432 label taken as 288 by
    // 431 passes, while a queue that falls back to A4, about 595 by 842, fails.
    return std::abs(taken.width() - paper.width) <= 1.0 && std::abs(taken.height() - paper.height) <= 1.0;
}

void TRTakePrintInfo(const QPrinter& printer, TRPrintInfo& info)
{
    const QPageLayout layout = printer.pageLayout();
    // A QPageSize is upright whatever the orientation, the same form TRApplyPrintInfo hands over,
    // so width and height do not swap on the way out and back.
    const QSizeF size = layout.pageSize().size(QPageSize::Point);
    info.setPaperSize(fnd::Size{float(size.width()), float(size.height())});
    info.setOrientation(layout.orientation() == QPageLayout::Landscape ? TRPrintInfo::Landscape : TRPrintInfo::Portrait);
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    // setMargins takes left, right, top, bottom, while QMarginsF is built as left, top, right,
    // bottom.
    info.setMargins(float(margins.left()), float(margins.right()), float(margins.top()), float(margins.bottom()));
}

int TRResolutionFromPPDValue(const char* value)
{
    if (!value)
        return TRDefaultSystemResolution;
    // strtol stops at the first character that is no digit, so "300x600dpi" gives 300. Text
    // without a leading number leaves end at value and gives the default. The upper bound also
    // keeps an overflowing number from reaching the cast to int.
    char* end = nullptr;
    const long dpi = std::strtol(value, &end, 10);
    return end != value && dpi > 0 && dpi <= 100000 ? int(dpi) : TRDefaultSystemResolution;
}

int TRResolutionOfPrinter(const QString& printerName)
{
    if (printerName.isEmpty())
        return TRDefaultSystemResolution;
    const QByteArray name = printerName.toUtf8();
    // The path lies in a buffer of the CUPS library, so no other cupsGetPPD call may come between
    // here and the unlink.
    const char* path = cupsGetPPD(name.constData());
    if (!path)
        return TRDefaultSystemResolution;
    int dpi = TRDefaultSystemResolution;
    if (ppd_file_t* ppd = ppdOpenFile(path)) {
        ppd_attr_t* attr = ppdFindAttr(ppd, "DefaultResolution", nullptr);
        // attr belongs to the open PPD, so its value is read before ppdClose frees it. A PPD that
        // cannot be opened leaves the default, and its file is still removed below.
        dpi = TRResolutionFromPPDValue(attr ? attr->value : nullptr);
        ppdClose(ppd);
    }
    // cupsGetPPD leaves a private copy behind.
    ::unlink(path);
    return dpi;
}

void TRRunPageLayout(TRDocumentWindow& window)
{
    std::shared_ptr<TRDocument> document = window.document();
    if (!document)
        return;
    auto printer = sharedPrinter();
    TRApplyPrintInfo(*printInfoOf(*document), *printer);
    // The document may be gone by the time the sheet ends. A weak pointer does not keep it alive,
    // and the result is then dropped.
    std::weak_ptr<TRDocument> weak = document;
    TRSystemPrintPanels::shared().runPageSetup(window.window(), *printer, [weak, printer](bool accepted) {
        if (auto d = weak.lock(); d && accepted)
            TRTakePrintInfo(*printer, *printInfoOf(*d));
    });
}

void TRPrintShowingPrintPanel(TRDocumentWindow& window, bool showPanel)
{
    std::shared_ptr<TRDocument> document = window.document();
    if (!document)
        return;
    // The print panel would offer nothing to print on.
    if (TRSystemPrintPanels::shared().printQueues().isEmpty()) {
        postNoQueue();
        return;
    }
    std::shared_ptr<TRPrintInfo> info = printInfoOf(*document);
    // The margins go on in inches as point values: the page is the usable area.
    const fnd::Size margins = document->documentMargins();
    info->setMargins(margins.width, margins.width, margins.height, margins.height);

    const fnd::Size paper = info->paperSize();
    const fnd::Rect usable = document->documentUsableBounds();
    // A difference of exactly 18 points still passes. For a 288 by 432 label, paper of 300 by 432
    // is accepted, while 288 by 460 is 28 points off and asks.
    const bool differs = std::abs(paper.width - usable.size.width) > TRPaperSizeTolerance
        || std::abs(paper.height - usable.size.height) > TRPaperSizeTolerance;
    TRDocumentWindow* target = &window;
    if (differs) {
        // Passing true records that the paper question was answered, so printPanelDidEnd does not
        // repeat it for a queue that lacks this paper.
        showPaperWarning(window, [target] { beginPrintPanel(*target, true); });
        return;
    }
    // Without the panel the shared printer counts as accepted, yet it still goes through the
    // checks of model and paper in printPanelDidEnd.
    if (showPanel)
        beginPrintPanel(window, false);
    else
        printPanelDidEnd(window, sharedPrinter(), true, false);
}
