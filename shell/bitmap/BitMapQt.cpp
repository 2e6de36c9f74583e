/*
 * Turns a QImage into a 1-bit BitMap, either directly by a threshold or by way of a 32-bit GWorld
 * whose rect can also be dithered. Both routes clear the caller's record, get a buffer from
 * BitMapCreate, zero it to white and from then on only set bits for black dots. On success the
 * record owns the buffer, which goes back through BitMapDispose. Sizes are checked against the
 * BitMap limit before they are narrowed to SInt16, where a larger value would not fit.
 */
#include "BitMapQt.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool fitsBitMap(const QImage& image)
{
    return image.width() <= kBitMapMaxDots && image.height() <= kBitMapMaxDots;
}

unsigned char* rowOf(BitMap& bitmap, int y)
{
    return reinterpret_cast<unsigned char*>(bitmap.baseAddr) + size_t(y) * size_t(bitmap.rowBytes);
}

void setBlack(unsigned char* row, int x)
{
    // The high bit is the leftmost dot: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x & 7));
}

// Threshold of the plain copies: the same as for 8-bit RGB images.
bool isBlack(QRgb pixel)
{
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 384;
}

// Floyd-Steinberg over the grey level (0 to 255) of rect, errors carried in
// sixteenths across two rows.
void ditherInto(const QImage& pixels, const QRect& rect, BitMap& bitmap)
{
    const int width = rect.width();
    // Dot i keeps its carried error in slot i + 1, so the spare slot at each end takes what spills
    // past the edges and the loop needs no bounds tests.
    std::vector<int> current(size_t(width) + 2, 0), next(size_t(width) + 2, 0);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        unsigned char* row = rowOf(bitmap, y);
        std::fill(next.begin(), next.end(), 0);
        for (int i = 0; i < width; ++i) {
            const int x = rect.left() + i;
            const QRgb pixel = line[x];
            // Grey 100 gives 300 * 16 / 3 = 1600, below 2048, so the dot is black with error 1600:
            // 700 goes right, then 300, 500 and 100 to the three dots below.
            const int grey = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) * 16 / 3;
            const int wanted = grey + current[size_t(i) + 1];
            const bool black = wanted < 128 * 16;
            if (black)
                setBlack(row, x);
            const int error = wanted - (black ? 0 : 255 * 16);
            current[size_t(i) + 2] += error * 7 / 16;
            next[size_t(i)] += error * 3 / 16;
            next[size_t(i) + 1] += error * 5 / 16;
            next[size_t(i) + 2] += error / 16;
        }
        std::swap(current, next);
    }
}

} // namespace

Boolean NSImageToBitMap(const QImage& image, BitMap& bitmap)
{
    // The old record is overwritten, not freed, so a buffer it still owns must be disposed of
    // before the call.
    bitmap = kEmptyBitMap;
    if (!fitsBitMap(image))
        return false;
    const int width = image.width();
    const int height = image.height();
    Rect bounds{ 0, 0, SInt16(height), SInt16(width) };
    if (!BitMapCreate(bitmap, nullptr, (width + 7) / 8, bounds))
        return false;
    std::memset(bitmap.baseAddr, 0, size_t(height) * size_t(bitmap.rowBytes));

    if (image.format() == QImage::Format_RGB888) {
        for (int y = 0; y < height; ++y) {
            // The pointer is fetched again for each row because QImage pads its scan lines to four
            // bytes.
            const uchar* pixel = image.constScanLine(y);
            unsigned char* row = rowOf(bitmap, y);
            for (int x = 0; x < width; ++x, pixel += 3)
                if (pixel[0] + pixel[1] + pixel[2] < 384)
                    setBlack(row, x);
        }
        return true;
    }

    // Components as fractions: r + g + b < 0.5 is r + g + b < 127.5 in bytes.
    const QImage colours = image.convertToFormat(QImage::Format_ARGB32);
    if (colours.isNull() && !image.isNull()) {
        BitMapDispose(bitmap);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        unsigned char* row = rowOf(bitmap, y);
        for (int x = 0; x < width; ++x)
            if (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]) <= 127)
                setBlack(row, x);
    }
    return true;
}

GWorldPtr CreateGWorldFromNSImage(const QImage& image, Rect* bounds)
{
    if (!fitsBitMap(image))
        return nullptr;
    if (bounds)
        *bounds = Rect{ 0, 0, SInt16(image.height()), SInt16(image.width()) };
    auto world = std::make_unique<GWorld>();
    // A null image still yields a world, with null pixels; GWorldToBitMap turns that into an empty
    // BitMap and reports success.
    if (image.isNull())
        return world;
    // An opaque image converts straight (the 32-bit label printing renders is
    // shared as it is).
    if (!image.hasAlphaChannel()) {
        world->pixels = image.convertToFormat(QImage::Format_RGB32);
        return world->pixels.isNull() ? nullptr : std::move(world);
    }
    // The colours as they are, without their alpha: a straight conversion
    // would composite premultiplied pixels over black.
    world->pixels = image.convertToFormat(QImage::Format_ARGB32);
    if (world->pixels.isNull())
        return nullptr;
    const int width = world->pixels.width();
    const int height = world->pixels.height();
    for (int y = 0; y < height; ++y) {
        // The converted image may share its data with the caller's; scanLine() detaches it first,
        // so the alpha written below stays in this copy.
        auto* line = reinterpret_cast<QRgb*>(world->pixels.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= 0xFF000000u;
    }
    world->pixels.reinterpretAsFormat(QImage::Format_RGB32);
    return world;
}

Boolean GWorldToBitMap(GWorldPtr& world, BitMap& bitmap, Rect& rect, bool dither)
{
    bitmap = kEmptyBitMap;
    if (!world)
        return false;
    Rect bounds = world->bounds();
    // The stride is that of the 32-bit pixels, four bytes a dot: 100 dots give rows of 400 bytes.
    // Worlds wider than 8191 dots therefore exceed the 32767-byte limit and fail here.
    if (!BitMapCreate(bitmap, nullptr, world->rowBytes(), bounds))
        return false;
    std::memset(bitmap.baseAddr, 0, size_t(BitMapHeight(bitmap)) * size_t(bitmap.rowBytes));

    const QImage& pixels = world->pixels;
    // Right and bottom of a Rect are exclusive while QRect's corner points are inclusive, hence
    // the - 1. Clipping to the image keeps the loops inside both buffers.
    const QRect area = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1))
                           .intersected(pixels.rect());
    if (area.isEmpty())
        return true;
    if (dither) {
        ditherInto(pixels, area, bitmap);
        return true;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        unsigned char* row = rowOf(bitmap, y);
        for (int x = area.left(); x <= area.right(); ++x)
            if (isBlack(line[x]))
                setBlack(row, x);
    }
    return true;
}
