// The document's print view: its items drawn offscreen at a printer's
// resolution, record by record, with serial numbers stepped per label.
#include "TRDocument.h"

#include "TRPrintView.h"
#include "TRTextItem.h"

std::unique_ptr<TRPrintView> TRDocument::openAndInitializePrintView(bool useRecords, float scale, int resolution,
                                                                    bool flipped)
{
    const fnd::Rect u = documentUsableBounds();
    auto view = std::make_unique<TRPrintView>(fnd::makeSize(scale * u.size.width, scale * u.size.height), u.size,
                                              resolution);
    view->setFlipped(flipped);
    view->addLabelItems(labelItems());
    const bool wasPreviewing = editMode() == TREditModePreview;
    beginPreviewMode();
    if (useRecords) {
        // Record 0 anew, so that it is selected, loaded and announced again.
        const int before = _currentRecord;
        _currentRecord = -1;
        _recordLoaded = false;
        const bool any = setCurrentRecordIndex(0);
        if (!any)
            _currentRecord = before;
        const bool printable = any
            && (labelData()[_currentRecord].value(kRecordPrintKey).toBool() || setCurrentRecordToNextPrintableRecord());
        if (!printable) {
            // Nothing to print: the label leaves preview as it came.
            if (!wasPreviewing)
                endPreviewMode();
            return nullptr;
        }
    }
    return view;
}

void TRDocument::closePrintView(std::unique_ptr<TRPrintView> view)
{
    endPreviewMode();
    view.reset();
}

void TRDocument::serializeBarcodes()
{
    beginPreviewMode();
    for (const auto& item : labelItems())
        if (auto* text = dynamic_cast<TRTextItem*>(item.get()); text && text->isSerialized())
            text->serialize();
}
