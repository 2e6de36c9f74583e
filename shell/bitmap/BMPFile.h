// Windows BMP files of 1-bit bitmaps: a reader and a writer, offered for
// saving and loading a queue's bitmap. Little-endian throughout.
#pragma once

#include "BitMap.h"

#include <cstdint>
#include <cstdio>

// The on-disk shapes, held field by field (never read or written as a
// block, so their padding does not matter).
struct BITMAPFILEHEADER {
    uint16_t bfType; // "BM"
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits; // start of the dot rows from the start of the file
};

struct BITMAPINFOHEADER {
    uint32_t biSize; // 40
    int32_t biWidth;
    int32_t biHeight; // positive: rows stored bottom to top
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage; // 0 allowed
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

// The info header and room for 256 colours, in one block of 1064 bytes.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO) == 1064);

inline constexpr uint16_t kBMPFileType = 0x4D42; // "BM"
inline constexpr uint32_t kBMPFileHeaderSize = 14;
inline constexpr uint32_t kBMPInfoHeaderSize = 40;
inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

// Bytes of one stored row: rows are padded to a multiple of four bytes.
uint32_t BMPRowBytes(int32_t width, uint16_t bitsPerPixel);

// Reads a 1-bit BMP file. Returns its dot rows as stored (padded rows, in the
// file's row order) and the info block, both malloc'ed and freed by the
// caller with free() (info may be null when only the dots are wanted); the
// data is turned so that a set bit is black. On
// failure returns null, allocates nothing and points errorText at one of
// "Could not open file", "Not a BMP file", "Out of memory",
// "Error reading the BMP header", "End of file error".
unsigned char* LoadDIBitmap(const char* path, BITMAPINFO** info, const char** errorText);

// Writes info and bits as a BMP file, replacing path only once the whole file
// is written. Returns 0, or -1 on failure.
int SaveDIBitmap(const char* path, BITMAPINFO* info, const void* bits);

// Little-endian values through the stdio character functions. The readers
// give 0 for missing bytes; check feof/ferror. The writers return the last
// putc result (EOF on failure).
uint16_t read_word(FILE* fp);
uint32_t read_dword(FILE* fp);
int32_t read_long(FILE* fp);
int write_word(FILE* fp, uint16_t value);
int write_dword(FILE* fp, uint32_t value);
int write_long(FILE* fp, int32_t value);
