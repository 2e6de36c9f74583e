#pragma once
// A picture as the label keeps it: its pixels and its size in points, which
// need not be the pixel size (a 300-dpi scan of one inch is 72 points wide).
// Archived in the platform's image shape: an "NSImage" with "NSSize" and
// "NSReps", holding one "NSBitmapImageRep" with its "NSTIFFRepresentation".

#include "ArchiveValue.h"
#include "Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <memory>

namespace fnd {
class ArchiveRegistry;
class KeyedUnarchiver;
} // namespace fnd

class TRImage : public fnd::Archivable {
public:
    TRImage(QImage bitmap, fnd::Size size);

    // Any format Qt reads; the size comes from the file's resolution, 72 dpi
    // when it gives none. Null with a reason in *error for unreadable,
    // damaged or oversized files.
    static std::shared_ptr<TRImage> imageWithContentsOfFile(const QString& path, QString* error);
    static std::shared_ptr<TRImage> imageWithData(const QByteArray& data, QString* error);
    // The size in points of pixels at their recorded resolution (72 dpi when none).
    static std::shared_ptr<TRImage> imageWithBitmap(QImage bitmap);
    // File name extensions an open panel offers.
    static QStringList imageFileTypes();

    const QImage& bitmap() const { return _bitmap; }
    fnd::Size size() const { return _size; }
    void setSize(fnd::Size size) { _size = size; }
    bool isFlipped() const { return _flipped; }
    void setFlipped(bool flipped) { _flipped = flipped; }
    bool scalesWhenResized() const { return _scalesWhenResized; }
    void setScalesWhenResized(bool scales) { _scalesWhenResized = scales; }

    // The pixels as TIFF, as the archive stores them.
    QByteArray TIFFRepresentation() const;

    QString className() const override { return QStringLiteral("NSImage"); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    static fnd::ArchivablePtr decodeWithCoder(fnd::KeyedUnarchiver& coder);

private:
    QImage _bitmap;
    fnd::Size _size;
    bool _flipped = false;
    bool _scalesWhenResized = false;
};

// Registers "NSImage" and "NSBitmapImageRep" for archiving.
void registerImageArchiveClasses(fnd::ArchiveRegistry& registry);
void registerImageArchiveClasses();
