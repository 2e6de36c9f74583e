/*
 * Shows a document in a main window and leaves the canvas work to other objects. The constructor
 * nests the document view in the clip view and keeps the controller that the view makes; both
 * invalidate methods pass straight on to it, so it must exist before they are called. Closing asks
 * the shared document controller first.
 */
#include "TRPlainDocumentWindow.h"

#include "LocalizedStrings.h"

#include "SCCenteringClipView.h"
#include "TRDocument.h"
#include "TRDocumentView.h"

#include <QCloseEvent>
#include <QCoreApplication>

TRPlainDocumentWindow::TRPlainDocumentWindow()
    : _clipView(new TRDocumentClipView(this)), _documentView(new TRDocumentView(_clipView))
{
    setWindowTitle(fnd::localizedString("Localizable", "Tavrel Printer"));
    _clipView->setDocumentView(_documentView);
    setCentralWidget(_clipView);
    _canvas = _documentView->makeWindowController();
    resize(720, 520);
}

TRPlainDocumentWindow::~TRPlainDocumentWindow() = default;

void TRPlainDocumentWindow::invalidateLabelItem(TRLabelItem* item)
{
    _canvas->invalidateLabelItem(item);
}

void TRPlainDocumentWindow::invalidateLabelItems(const std::vector<std::shared_ptr<TRLabelItem>>& items)
{
    _canvas->invalidateLabelItems(items);
}

void TRPlainDocumentWindow::setDocument(const std::shared_ptr<TRDocument>& document)
{
    _clipView->setDocument(document);
    _documentView->setDocument(document.get());
    _documentView->setScalePercent(200);
    _clipView->centerDocument();
    // With a null document both views are still updated, but the earlier title stays.
    if (document)
        setWindowTitle(document->displayName());
}

void TRPlainDocumentWindow::closeEvent(QCloseEvent* event)
{
    TRDocumentController* controller = TRDocumentController::shared();
    // A refusal keeps the window open; with no controller the window closes without ending the
    // application.
    if (controller && !controller->shouldCloseDocument()) {
        event->ignore();
        return;
    }
    event->accept();
    if (controller)
        controller->terminateApplication();
}
