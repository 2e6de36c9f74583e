// The system print road: Page Setup, the paper check, the print panel and
// one print job per label through the print service, whose raster filter
// writes the printer's command stream. Panels go through an interface that
// tests answer.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;
class TRDocumentWindow;
class TRPrintInfo;

class TRSystemPrintPanels {
public:
    virtual ~TRSystemPrintPanels() = default;
    // Window-modal sheets on window; didEnd runs once, after the sheet has gone.
    virtual void runPageSetup(QWidget* window, QPrinter& printer, std::function<void(bool accepted)> didEnd) = 0;
    virtual void runPrintPanel(QWidget* window, QPrinter& printer, std::function<void(bool accepted)> didEnd) = 0;
    // The print service's queues, each by its make and model.
    virtual QStringList printQueues() const;

    static TRSystemPrintPanels& shared();
    // Null puts the dialog panels back.
    static void setShared(TRSystemPrintPanels* panels);
};

// Paper sizes within this many points of the label print without a warning.
constexpr double TRPaperSizeTolerance = 18.0;
// The resolution of a printer whose PPD gives none.
constexpr int TRDefaultSystemResolution = 203;

// The print information's paper, orientation and margins onto the printer;
// false when the printer cannot take that paper.
bool TRApplyPrintInfo(const TRPrintInfo& info, QPrinter& printer);
// The printer's page layout back into the print information.
void TRTakePrintInfo(const QPrinter& printer, TRPrintInfo& info);
// The integer part of a PPD's "DefaultResolution" ("300dpi", "300x600dpi"),
// or 203 when it is missing or not above 0.
int TRResolutionFromPPDValue(const char* value);
// The resolution of a print-service queue by its PPD.
int TRResolutionOfPrinter(const QString& printerName);

// Page Setup on the document's print information.
void TRRunPageLayout(TRDocumentWindow& window);
// Without any print queue, the report of how to set one up; else the paper
// check, then the print panel (showPanel) or printing at once.
void TRPrintShowingPrintPanel(TRDocumentWindow& window, bool showPanel);
