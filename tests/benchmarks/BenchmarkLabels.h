// The address label the printing benchmarks print: three merge fields and
// as many records as asked, every one marked for printing.
#pragma once

#include "TRDocument.h"
#include "TRPrintView.h"
#include "TRPrintingRoads.h"
#include "TRShellHooks.h"
#include "TRTextItem.h"

#include <QCoreApplication>

#include <memory>

inline std::shared_ptr<TRDocument> addressLabel(int records)
{
    auto doc = std::make_shared<TRDocument>(fnd::Size{1.125f, 3.5f}, fnd::Size{0.0625f, 0.0625f}, TRLandscapeOption);
    auto item = std::make_shared<TRTextItem>(fnd::makeRect(4, 4, 230, 66));
    item->setContents(QStringLiteral("<<Name>>\n<<Address>>\n<<City>>"));
    doc->insertLabelItem(item, 0);
    QList<QVariantMap> data;
    for (int i = 0; i < records; ++i) {
        QVariantMap r = TRDocument::prepareRecord({{"Name", QStringLiteral("Name %1").arg(i)},
                                                   {"Address", QStringLiteral("%1 Long Street").arg(i)},
                                                   {"City", QStringLiteral("City %1").arg(i % 97)}});
        r[TRDocument::kRecordPrintKey] = true;
        data.push_back(r);
    }
    doc->setLabelData(data);
    return doc;
}

// Every marked record rendered at the printer's resolution and queued, as
// the direct road does it, without the window around it.
inline void queueMarkedLabels(TRDocument& doc, TRPrintQueueInterface& queue, int dpi)
{
    auto view = doc.openAndInitializePrintView(true, float(dpi) / 72.0f, dpi, false);
    do {
        doc.serializeBarcodes();
        queue.addToQueue({{"Copies", 1}, {"Dither", 0}, {"Orientation", "Landscape"}, {"Image", TRRenderLabelImage(*view, doc.options())}},
                         doc.labelData().at(doc.currentRecordIndex()).value(TRDocument::kRecordUUIDKey).toString());
        QCoreApplication::processEvents();
    } while (doc.setCurrentRecordToNextPrintableRecord());
    doc.closePrintView(std::move(view));
}
