#include "TRImage.h"

#include "ArchiveRegistry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <optional>

namespace {

constexpr double kMetresPerInch = 0.0254;

// The bitmap representation inside an archived image: the pixels as TIFF data.
class NSBitmapImageRep : public fnd::Archivable {
public:
    explicit NSBitmapImageRep(std::shared_ptr<TRImage> image) : image(std::move(image)) {}
    QString className() const override { return QStringLiteral("NSBitmapImageRep"); }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override
    {
        coder.encodeData(image->TIFFRepresentation(), "NSTIFFRepresentation");
    }
    std::shared_ptr<TRImage> image; // the pixels at the representation's own size
};

// Qt gives a picture without a recorded resolution its own default.
bool hasDefaultResolution(const QImage& image)
{
    static const QImage plain(1, 1, QImage::Format_Mono);
    return image.dotsPerMeterX() == plain.dotsPerMeterX() && image.dotsPerMeterY() == plain.dotsPerMeterY();
}

QString readerError(const QImageReader& reader)
{
    if (reader.error() == QImageReader::UnsupportedFormatError)
        return QStringLiteral("The file is not a picture in a known format.");
    const QString detail = reader.errorString();
    return detail.isEmpty() ? QStringLiteral("The picture is damaged.") : detail;
}

// PNG keeps its resolution in a pHYs chunk before the image data; nullopt
// when the data is no PNG.
std::optional<bool> pngRecordsResolution(const QByteArray& data)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!data.startsWith(signature))
        return std::nullopt;
    qsizetype at = signature.size();
    while (at + 8 <= data.size()) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
        const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
        const QByteArray type = data.mid(at + 4, 4);
        if (type == "pHYs")
            return length >= 9 && at + 8 + 9 <= data.size() && p[8 + 8] == 1; // unit: metre
        if (type == "IDAT" || type == "IEND")
            return false;
        at += 12 + qsizetype(length);
    }
    return false;
}

fnd::Size sizeAtResolution(const QImage& bitmap, bool recorded)
{
    double dpiX = 72, dpiY = 72;
    if (recorded && bitmap.dotsPerMeterX() > 0 && bitmap.dotsPerMeterY() > 0) {
        dpiX = bitmap.dotsPerMeterX() * kMetresPerInch;
        dpiY = bitmap.dotsPerMeterY() * kMetresPerInch;
    }
    return {float(bitmap.width() * 72.0 / dpiX), float(bitmap.height() * 72.0 / dpiY)};
}

// Files larger than this are refused before anything is decoded.
constexpr qint64 kMaximumFileSize = qint64(256) << 20;

} // namespace

TRImage::TRImage(QImage bitmap, fnd::Size size) : _bitmap(std::move(bitmap)), _size(size) {}

std::shared_ptr<TRImage> TRImage::imageWithBitmap(QImage bitmap)
{
    const fnd::Size size = sizeAtResolution(bitmap, !hasDefaultResolution(bitmap));
    return std::make_shared<TRImage>(std::move(bitmap), size);
}

std::shared_ptr<TRImage> TRImage::imageWithContentsOfFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    if (file.size() > kMaximumFileSize) {
        if (error)
            *error = QStringLiteral("The file is too large for a label picture.");
        return nullptr;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    return imageWithData(data, error);
}

std::shared_ptr<TRImage> TRImage::imageWithData(const QByteArray& data, QString* error)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt refuses pictures that would need more than its allocation limit,
    // so an enormous picture fails here instead of exhausting memory.
    QImage bitmap;
    if (!reader.read(&bitmap) || bitmap.isNull()) {
        if (error)
            *error = readerError(reader);
        return nullptr;
    }
    const bool recorded = pngRecordsResolution(data).value_or(!hasDefaultResolution(bitmap));
    const fnd::Size size = sizeAtResolution(bitmap, recorded);
    return std::make_shared<TRImage>(std::move(bitmap), size);
}

QStringList TRImage::imageFileTypes()
{
    QStringList types;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        types << QString::fromLatin1(format);
    return types;
}

QByteArray TRImage::TIFFRepresentation() const
{
    QImage bitmap = _bitmap;
    // Record the resolution that makes the pixels cover the size in points.
    if (_size.width > 0 && _size.height > 0) {
        bitmap.setDotsPerMeterX(int(std::lround(bitmap.width() * 72.0 / _size.width / kMetresPerInch)));
        bitmap.setDotsPerMeterY(int(std::lround(bitmap.height() * 72.0 / _size.height / kMetresPerInch)));
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(bitmap)) {
        // Without the TIFF plugin, PNG is the other form the archive takes.
        data.clear();
        buffer.seek(0);
        QImageWriter png(&buffer, "png");
        png.write(bitmap);
    }
    return data;
}

void TRImage::encodeWithCoder(fnd::KeyedArchiver& coder) const
{
    coder.encodeSize(_size, "NSSize");
    auto rep = std::make_shared<NSBitmapImageRep>(std::make_shared<TRImage>(_bitmap, _size));
    // The platform keeps each representation beside its kind, 0 for a bitmap.
    coder.encodeValue(fnd::ValueArray{fnd::Value(fnd::ValueArray{fnd::Value(0), fnd::Value(rep)})}, "NSReps");
}

fnd::ArchivablePtr TRImage::decodeWithCoder(fnd::KeyedUnarchiver& coder)
{
    std::shared_ptr<NSBitmapImageRep> rep;
    for (const fnd::Value& entry : coder.decodeArrayForKey("NSReps")) {
        if (auto direct = entry.toObjectOf<NSBitmapImageRep>()) {
            rep = direct;
        } else {
            for (const fnd::Value& part : entry.toArray())
                if (auto inner = part.toObjectOf<NSBitmapImageRep>())
                    rep = inner;
        }
        if (rep)
            break;
    }
    if (coder.failed())
        return nullptr;
    if (!rep) {
        coder.failWithError(QStringLiteral("The archived picture holds no bitmap."));
        return nullptr;
    }
    fnd::Size size = rep->image->size();
    if (coder.containsValueForKey("NSSize"))
        size = coder.decodeSizeForKey("NSSize");
    if (!(size.width >= 0 && size.height >= 0)) {
        coder.failWithError(QStringLiteral("The archived picture has a negative size."));
        return nullptr;
    }
    return std::make_shared<TRImage>(rep->image->bitmap(), size);
}

namespace {

fnd::ArchivablePtr decodeBitmapImageRep(fnd::KeyedUnarchiver& coder)
{
    const QByteArray data = coder.decodeDataForKey("NSTIFFRepresentation");
    if (coder.failed())
        return nullptr;
    QString error;
    auto image = TRImage::imageWithData(data, &error);
    if (!image) {
        coder.failWithError(QStringLiteral("The archived picture cannot be read: ") + error);
        return nullptr;
    }
    return std::make_shared<NSBitmapImageRep>(std::move(image));
}

} // namespace

void registerImageArchiveClasses(fnd::ArchiveRegistry& registry)
{
    registry.registerClass(QStringLiteral("NSImage"), {}, &TRImage::decodeWithCoder);
    registry.registerClass(QStringLiteral("NSBitmapImageRep"), {QStringLiteral("NSImageRep")}, &decodeBitmapImageRep);
}

void registerImageArchiveClasses()
{
    registerImageArchiveClasses(fnd::ArchiveRegistry::shared());
}
