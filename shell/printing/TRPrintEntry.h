// A label handed to a printer's queue, and what the queue lists back of each
// label it holds. Entries never leave the process: the queue keeps its own
// 1-bit copy of the image and hands none back.
#pragma once

#include <QImage>
#include <QString>

// Portrait prints the image as it stands; Landscape turns it a quarter, as
// the printer's head runs across a landscape label.
enum class TRPrintOrientation { Landscape, Portrait };

struct TRPrintEntry {
    QString reference; // the record's identifier; empty for the layout's label
    int copies = 1;    // the queue refuses fewer than one
    bool dither = false;
    TRPrintOrientation orientation = TRPrintOrientation::Landscape;
    QImage image; // null in the queue's contents
};
