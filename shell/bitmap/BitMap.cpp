// Making, turning and freeing 1-bit BitMaps, on the process heap.
#include "BitMap.h"

#include <cstdlib>
#include <cstring>

namespace {

bool dimensionsFit(int width, int height, long rowBytes)
{
    return width >= 0 && height >= 0 && width <= kBitMapMaxDots && height <= kBitMapMaxDots
        && rowBytes >= (width + 7) / 8 && rowBytes <= kBitMapMaxDots;
}

} // namespace

bool BitMapIsValid(const BitMap& bitmap)
{
    const int width = BitMapWidth(bitmap);
    const int height = BitMapHeight(bitmap);
    if (!dimensionsFit(width, height, bitmap.rowBytes))
        return false;
    return bitmap.baseAddr != nullptr || long(height) * bitmap.rowBytes == 0;
}

Boolean BitMapCreate(BitMap& bitmap, char* data, long rowBytes, Rect& bounds)
{
    bitmap = kEmptyBitMap;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (!dimensionsFit(width, height, rowBytes))
        return false;

    const size_t size = size_t(height) * size_t(rowBytes);
    // One byte at least, so that an empty image still owns a buffer and a
    // null baseAddr always means failure.
    char* buffer = static_cast<char*>(std::malloc(size ? size : 1));
    if (!buffer)
        return false;
    bitmap.baseAddr = buffer;
    bitmap.rowBytes = SInt16(rowBytes);
    bitmap.bounds = bounds;
    if (data && size >= 1)
        std::memcpy(buffer, data, size);
    return true;
}

void BitMapDispose(BitMap& bitmap)
{
    std::free(bitmap.baseAddr);
    bitmap = kEmptyBitMap;
}

Boolean BitMapRotate90(BitMap& source, BitMap& destination)
{
    if (!BitMapIsValid(source))
        return false;
    const int h = BitMapHeight(source);
    const int w = BitMapWidth(source);
    const int newRowBytes = (h + 7) / 8;
    const size_t size = size_t(w) * size_t(newRowBytes);
    auto* rotated = static_cast<unsigned char*>(std::calloc(size ? size : 1, 1));
    if (!rotated)
        return false;

    const auto* rows = reinterpret_cast<const unsigned char*>(source.baseAddr);
    const int usedBytes = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = rows + size_t(y) * size_t(source.rowBytes);
        // Source row y becomes destination column h - 1 - y.
        const int column = h - 1 - y;
        const unsigned char columnBit = 0x80 >> (column & 7);
        unsigned char* columnByte = rotated + column / 8;
        for (int byteIndex = 0; byteIndex < usedBytes; ++byteIndex) {
            const unsigned char dots = row[byteIndex];
            if (!dots)
                continue;
            const int xEnd = byteIndex * 8 + 8 < w ? byteIndex * 8 + 8 : w;
            for (int x = byteIndex * 8; x < xEnd; ++x) {
                if (dots & (0x80 >> (x & 7)))
                    columnByte[size_t(x) * size_t(newRowBytes)] |= columnBit;
            }
        }
    }

    if (&destination == &source)
        std::free(source.baseAddr);
    destination.baseAddr = reinterpret_cast<char*>(rotated);
    destination.rowBytes = SInt16(newRowBytes);
    destination.bounds = Rect{ 0, 0, SInt16(w), SInt16(h) };
    return true;
}
