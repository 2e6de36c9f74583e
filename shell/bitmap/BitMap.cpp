// Making, turning and freeing 1-bit BitMaps, on the process heap.
#include "BitMap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool dimensionsFit(int width, int height, long rowBytes)
{
    return width >= 0 && height >= 0 && width <= kBitMapMaxDots && height <= kBitMapMaxDots
        && rowBytes >= (width + 7) / 8 && rowBytes <= kBitMapMaxDots;
}

// Byte k of the block is row k, its high bit column 0; afterwards byte i
// from the top holds column i, row 0 in its high bit.
inline uint64_t transpose8x8(uint64_t block)
{
    block = (block & 0xAA55AA55AA55AA55ull) | ((block & 0x00AA00AA00AA00AAull) << 7)
        | ((block >> 7) & 0x00AA00AA00AA00AAull);
    block = (block & 0xCCCC3333CCCC3333ull) | ((block & 0x0000CCCC0000CCCCull) << 14)
        | ((block >> 14) & 0x0000CCCC0000CCCCull);
    return (block & 0xF0F0F0F00F0F0F0Full) | ((block & 0x00000000F0F0F0F0ull) << 28)
        | ((block >> 28) & 0x00000000F0F0F0F0ull);
}

#if defined(__SSE2__)
// Sixteen whole blocks side by side (eight rows of 16 bytes from in): byte
// interleaves put each source byte's eight rows together, and the top bits
// of the bytes, one column at a time, are the turned bytes (the bottom row
// in the high bit). out is where source column 0 goes.
inline void turnSixteenBlocks(const unsigned char* in, size_t stride, unsigned char* out, size_t outStride)
{
    __m128i r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(k) * stride));
    const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpackhi_epi8(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi8(r[2], r[3]), a3 = _mm_unpackhi_epi8(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi8(r[4], r[5]), a5 = _mm_unpackhi_epi8(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi8(r[6], r[7]), a7 = _mm_unpackhi_epi8(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a2), b1 = _mm_unpackhi_epi16(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi16(a1, a3), b3 = _mm_unpackhi_epi16(a1, a3);
    const __m128i c0 = _mm_unpacklo_epi16(a4, a6), c1 = _mm_unpackhi_epi16(a4, a6);
    const __m128i c2 = _mm_unpacklo_epi16(a5, a7), c3 = _mm_unpackhi_epi16(a5, a7);
    // d[m]: rows 0 to 7 of source byte 2m, then of source byte 2m + 1.
    const __m128i d[8] = {_mm_unpacklo_epi32(b0, c0), _mm_unpackhi_epi32(b0, c0), _mm_unpacklo_epi32(b1, c1),
                          _mm_unpackhi_epi32(b1, c1), _mm_unpacklo_epi32(b2, c2), _mm_unpackhi_epi32(b2, c2),
                          _mm_unpacklo_epi32(b3, c3), _mm_unpackhi_epi32(b3, c3)};
    for (int m = 0; m < 8; ++m) {
        unsigned char* o = out + size_t(16 * m) * outStride;
        __m128i v = d[m];
        for (int c = 0; c < 8; ++c) {
            const unsigned bits = unsigned(_mm_movemask_epi8(v));
            o[size_t(c) * outStride] = (unsigned char)bits;
            o[size_t(8 + c) * outStride] = (unsigned char)(bits >> 8);
            v = _mm_add_epi8(v, v);
        }
    }
}
#endif

} // namespace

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

    // Each destination byte j (columns 8j to 8j + 7) comes from eight source
    // rows; each byte column of them is an 8 x 8 block of dots, turned with a
    // bit-matrix transpose, one destination byte per row.
    const auto* rows = reinterpret_cast<const unsigned char*>(source.baseAddr);
    const size_t stride = size_t(source.rowBytes);
    const size_t outStride = size_t(newRowBytes);
    const int usedBytes = (w + 7) / 8;
    const unsigned lastMask = w % 8 ? (0xFF00u >> (w % 8)) & 0xFF : 0xFF;
    for (int j = 0; j < newRowBytes; ++j) {
        const int base = h - 8 - 8 * j;  // source row of column 8j + 7; < 0 in the last, short block
        const int firstRow = base < 0 ? -base : 0;
        int byteIndex = 0;
        if (firstRow == 0) {
            // Whole blocks: eight rows and eight columns, loops of fixed length.
            const unsigned char* top = rows + size_t(base) * stride;
#if defined(__SSE2__)
            for (; byteIndex + 16 <= w / 8; byteIndex += 16)
                turnSixteenBlocks(top + byteIndex, stride, rotated + size_t(byteIndex * 8) * outStride + j, outStride);
#endif
            for (; byteIndex < w / 8; ++byteIndex) {
                const unsigned char* in = top + byteIndex;
                uint64_t block = uint64_t(in[0]) | uint64_t(in[stride]) << 8 | uint64_t(in[2 * stride]) << 16
                    | uint64_t(in[3 * stride]) << 24 | uint64_t(in[4 * stride]) << 32
                    | uint64_t(in[5 * stride]) << 40 | uint64_t(in[6 * stride]) << 48
                    | uint64_t(in[7 * stride]) << 56;
                if (!block)
                    continue;
                block = transpose8x8(block);
                unsigned char* out = rotated + size_t(byteIndex * 8) * outStride + j;
                out[0] = (unsigned char)(block >> 56);
                out[outStride] = (unsigned char)(block >> 48);
                out[2 * outStride] = (unsigned char)(block >> 40);
                out[3 * outStride] = (unsigned char)(block >> 32);
                out[4 * outStride] = (unsigned char)(block >> 24);
                out[5 * outStride] = (unsigned char)(block >> 16);
                out[6 * outStride] = (unsigned char)(block >> 8);
                out[7 * outStride] = (unsigned char)block;
            }
        }
        for (; byteIndex < usedBytes; ++byteIndex) {
            const unsigned mask = byteIndex == usedBytes - 1 ? lastMask : 0xFF;
            uint64_t block = 0;
            for (int k = firstRow; k < 8; ++k)
                block |= uint64_t(rows[size_t(base + k) * stride + byteIndex] & mask) << (8 * k);
            if (!block)
                continue;
            block = transpose8x8(block);
            // Byte i of the result, from the top, is source column byteIndex * 8 + i.
            const int xEnd = w - byteIndex * 8 < 8 ? w - byteIndex * 8 : 8;
            unsigned char* out = rotated + size_t(byteIndex * 8) * outStride + j;
            for (int i = 0; i < xEnd; ++i)
                out[size_t(i) * outStride] = (unsigned char)(block >> (56 - 8 * i));
        }
    }

    if (&destination == &source)
        std::free(source.baseAddr);
    destination.baseAddr = reinterpret_cast<char*>(rotated);
    destination.rowBytes = SInt16(newRowBytes);
    destination.bounds = Rect{ 0, 0, SInt16(w), SInt16(h) };
    return true;
}
