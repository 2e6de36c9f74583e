/*
 * Turns picture bytes into a bitmap with a size in points, and writes both back into an archive. A
 * path is read into memory and handed to imageWithData, which decodes it, rejects data that stops
 * short, and works out the size from the recorded resolution. Archived pictures take the same
 * route: decodeBitmapImageRep feeds its bytes to imageWithData, and decodeWithCoder then wraps the
 * bitmap with the archived size. The two archive classes must be registered through
 * registerImageArchiveClasses before an archive holding them is decoded. While a picture is being
 * decoded, the process-wide Qt message handler is replaced.
 */
#include "TRImage.h"

#include "ArchiveRegistry.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr double kMetresPerInch = 0.0254;

// The bitmap representation inside an archived image: the pixels as TIFF data.
class NSBitmapImageRep : public fnd::Archivable {
public:
    // Takes a shared picture, so encoding needs no copy of the pixels. The pointer must not be
    // null, because encodeWithCoder follows it unchecked.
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

// An unknown format gets its own wording. Any other failure passes on Qt's text, with a general
// sentence when that text is empty, so the caller has something to show.
QString readerError(const QImageReader& reader)
{
    if (reader.error() == QImageReader::UnsupportedFormatError)
        return QStringLiteral("The file is not a picture in a known format.");
    const QString detail = reader.errorString();
    return detail.isEmpty() ? QStringLiteral("The picture is damaged.") : detail;
}

// Beyond Qt's allocation limit at four bytes a pixel.
bool tooLarge(QSize pixels)
{
    // The limit is in megabytes and 0 means none. With a limit of 256, 10000 x 10000 pixels need
    // 400,000,000 bytes against 268,435,456 and count as too large. The product is formed in
    // double because it could overflow an int.
    const int limit = QImageReader::allocationLimit();
    return pixels.isValid() && limit > 0 && double(pixels.width()) * pixels.height() * 4 > double(limit) * 1024 * 1024;
}

// PNG keeps its resolution in a pHYs chunk before the image data; nullopt
// when the data is no PNG.
std::optional<bool> pngRecordsResolution(const QByteArray& data)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!data.startsWith(signature))
        return std::nullopt;
    // Each chunk is a four-byte big-endian length, a four-byte type, the data and a four-byte
    // checksum, so the next one starts 12 bytes plus the length further on. A 13-byte IHDR at 8
    // leads to 33. The loop condition guarantees the eight header bytes before they are read.
    qsizetype at = signature.size();
    while (at + 8 <= data.size()) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
        const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
        const QByteArray type = data.mid(at + 4, 4);
        // The chunk data holds two four-byte densities and then the unit, which puts the unit at
        // p[16]. Any other unit gives only an aspect ratio and counts as no resolution.
        if (type == "pHYs")
            return length >= 9 && at + 8 + 9 <= data.size() && p[8 + 8] == 1; // unit: metre
        if (type == "IDAT" || type == "IEND")
            return false;
        at += 12 + qsizetype(length);
    }
    return false;
}

// The caller must make sure that four bytes exist at this offset; isBMP does so for the header
// fields read below.
quint32 littleEndian32(const QByteArray& data, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// 54 bytes are the 14-byte file header plus the 40-byte information header. Older, shorter headers
// have no resolution fields and place width and height differently, so they are turned away here.
bool isBMP(const QByteArray& data)
{
    return data.size() >= 54 && data.startsWith("BM") && littleEndian32(data, 14) >= 40;
}

// BMP keeps its resolution in the header; zero means none. nullopt when the
// data is no BMP.
std::optional<bool> bmpRecordsResolution(const QByteArray& data)
{
    if (!isBMP(data))
        return std::nullopt;
    return littleEndian32(data, 38) != 0 && littleEndian32(data, 42) != 0;
}

// Some decoders answer a picture when the file ends early, the missing part
// left grey or undefined; such a file is damaged, not a picture.
bool endsEarly(const QByteArray& data, const QByteArray& format)
{
    if (format == "bmp" && isBMP(data)) {
        const quint32 compression = littleEndian32(data, 30);
        if (compression != 0 && compression != 3 && compression != 6)
            return false; // run-length rows have no fixed size
        const qint64 width = qint32(littleEndian32(data, 18));
        // A negative height marks rows stored from the top down, so the field is read as signed
        // and its absolute value used below.
        const qint64 height = qint32(littleEndian32(data, 22));
        const qint64 bits = quint16(uchar(data[28]) | (uchar(data[29]) << 8));
        // Qt has decoded it, so width, height and depth are within its limits.
        const qint64 rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
        return data.size() < qint64(littleEndian32(data, 10)) + rowBytes * std::abs(height);
    }
    if (format == "gif") {
        // Zero bytes padded behind the trailer are skipped, so a complete file with such padding
        // still passes.
        qsizetype end = data.size();
        while (end > 0 && data[end - 1] == '\0')
            --end;
        return end == 0 || data[end - 1] != ';'; // the trailer
    }
    return false;
}

// The JPEG decoder only warns when the data stops inside the picture.
class EndOfDataWatch {
public:
    // The handler is a plain function, so the watch and the earlier handler live in statics. One
    // watch may exist at a time: a second would overwrite both, and the first handler could not be
    // put back.
    EndOfDataWatch()
    {
        previous() = qInstallMessageHandler(&EndOfDataWatch::handle);
        active() = this;
    }
    ~EndOfDataWatch()
    {
        // The watch is withdrawn before the handler goes back, so a message arriving in between
        // cannot reach an object that is being destroyed.
        active() = nullptr;
        qInstallMessageHandler(previous());
    }
    EndOfDataWatch(const EndOfDataWatch&) = delete;
    EndOfDataWatch& operator=(const EndOfDataWatch&) = delete;
    bool seen = false;

private:
    static EndOfDataWatch*& active()
    {
        static EndOfDataWatch* watch = nullptr;
        return watch;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Both the category prefix and the text must match, so other warnings leave the flag
        // alone. Every message is then passed on to the earlier handler, so watching hides nothing
        // from the log.
        if (EndOfDataWatch* watch = active(); watch && context.category && qstrncmp(context.category, "qt.gui.imageio", 14) == 0
            && message.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
            watch->seen = true;
        if (QtMessageHandler next = previous())
            next(type, context, message);
    }
};

// Each axis is converted on its own, so unequal densities give a size with a different aspect from
// the pixels. 300 pixels at 5906 dots per metre are about 150 dpi and become about 144 points;
// without a resolution they stay 300 points.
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

// There are no file bytes to inspect here, so Qt's default density is taken to mean that none was
// recorded.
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
    // Checked before readAll, so a huge file is never loaded. A file of exactly 256 MB still
    // passes.
    if (file.size() > kMaximumFileSize) {
        if (error)
            *error = QStringLiteral("The file is too large for a label picture.");
        return nullptr;
    }
    const QByteArray data = file.readAll();
    // readAll has no failure result of its own and may return part of the file, so the error state
    // has to be asked for.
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
    const QByteArray format = reader.format();
    // Asked before decoding, because the failure message needs the dimensions when no bitmap comes
    // out.
    const QSize pixels = reader.size();
    QImage bitmap;
    bool incomplete = false;
    {
        // The watch lives just for this block, so the earlier message handler is back in place on
        // the early return as well as after a successful read.
        EndOfDataWatch watch;
        if (!reader.read(&bitmap) || bitmap.isNull()) {
            if (error)
                *error = tooLarge(pixels) ? QStringLiteral("The picture is too large: %1 x %2 pixels.").arg(pixels.width()).arg(pixels.height())
                                          : readerError(reader);
            return nullptr;
        }
        incomplete = watch.seen || endsEarly(data, format);
    }
    if (incomplete) {
        if (error)
            *error = QStringLiteral("The picture is damaged: the file ends before the picture does.");
        return nullptr;
    }
    // The bytes decide for PNG and BMP. Only when both checks answer nullopt does the comparison
    // with Qt's default density count.
    const bool recorded = pngRecordsResolution(data).value_or(bmpRecordsResolution(data).value_or(!hasDefaultResolution(bitmap)));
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
    // Setting the density on a copy leaves the kept bitmap unchanged. 300 pixels across 72 points
    // are written as 11811 dots per metre. The rounding to whole numbers means the size read back
    // from these bytes can differ slightly; the archive's own size entry avoids that.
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
        // The failed attempt may have moved the write position, and clearing the array does not
        // move it back.
        buffer.seek(0);
        QImageWriter png(&buffer, "png");
        png.write(bitmap);
    }
    return data;
}

// The flipped and scaling flags are not written; TRImageItem::setImage sets them again when an
// item is decoded.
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
    // Accepts a representation standing directly in the list as well as one inside a pair with its
    // kind. The first entry that yields one ends the search.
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
    // Tested before the missing bitmap, so an error already reported by the nested decoding is not
    // replaced by the more general one.
    if (coder.failed())
        return nullptr;
    if (!rep) {
        coder.failWithError(QStringLiteral("The archived picture holds no bitmap."));
        return nullptr;
    }
    // The size derived from the bitmap's density serves when the archive has no size of its own.
    fnd::Size size = rep->image->size();
    if (coder.containsValueForKey("NSSize"))
        size = coder.decodeSizeForKey("NSSize");
    // Written as a negated test so that NaN is refused too, since every comparison with it is
    // false. Zero is accepted.
    if (!(size.width >= 0 && size.height >= 0)) {
        coder.failWithError(QStringLiteral("The archived picture has a negative size."));
        return nullptr;
    }
    return std::make_shared<TRImage>(rep->image->bitmap(), size);
}

namespace {

// Data that cannot be decoded fails the whole unarchiving with the reader's reason, instead of
// producing a representation without an image that decodeWithCoder would then follow.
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
