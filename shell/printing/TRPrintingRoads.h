// The printing commands of the document window: Print by the direct road
// (labels rendered at the printer's resolution and queued on its print
// queue) and the label images that road makes.
#pragma once

#include <QImage>

class TRDocumentWindow;
class TRPrintView;

// Option bits of a label that printing reads.
constexpr int TRFoldoverOption = 1;
constexpr int TRLandscapeOption = 2;
constexpr int TRFlipOption = 8;

// The print view's label without anti-aliasing, then doubled for foldover
// (landscape: the label in the lower half, the copy turned half a turn above
// it; portrait: the label at the left, the turned copy at the right) and
// turned half a turn for flip.
QImage TRRenderLabelImage(TRPrintView& view, int options);

class TRDocument;
// How many dots of the document's label lie across a printer's head at a
// resolution: the rendered image's width, or its height for a landscape
// label, which the queue turns a quarter.
int TRLabelDotsAcrossHead(const TRDocument& document, int dpi);

// The Print command: "There is nothing to print." on a records tab without
// marked records, else the printing sheet on the window (direct printing)
// or the system road.
void TRPrintDocument(TRDocumentWindow& window);
// The direct road after the printing sheet ended with returnCode.
void TRPrintSheetDidEnd(TRDocumentWindow& window, int returnCode);

// While the labels of a run are being prepared (events are let through
// between labels): edits that reach the label from outside wait for it.
bool TRPrintIsBeingPrepared();

// Registers Print and Page Setup on the window.
void TRInstallPrintingCommands(TRDocumentWindow& window);
