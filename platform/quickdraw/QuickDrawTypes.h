/* The old platform's integer types and its 1-bit drawing record, shared by
 * the printer library, the bitmap helpers and the raster filter. Plain C
 * (C99 and C++) and free of Qt, so the printer library's flat interface can
 * hand it to C clients; every one of these names is defined here only.
 *
 * A BitMap's set bit is black; the most significant bit of a row's first
 * byte is the leftmost dot; rows run from the top. The buffer holds
 * height x rowBytes bytes and belongs to whoever made the record. Both
 * dimensions are at most 32767 dots (the counters are 16-bit). */
#ifndef TRV_QUICKDRAW_TYPES_H
#define TRV_QUICKDRAW_TYPES_H

#include <stdint.h>

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef int32_t OSStatus;
typedef unsigned char Boolean;

typedef struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
} Rect;

typedef struct BitMap {
    char* baseAddr;
    SInt16 rowBytes; /* at least (width + 7) / 8; larger strides are allowed */
    Rect bounds;     /* height = bottom - top, width = right - left */
} BitMap;

/* The all-zero record, used to reset one. */
static const BitMap kEmptyBitMap = { 0, 0, { 0, 0, 0, 0 } };

/* Largest width or height of a BitMap, in dots. */
#define kBitMapMaxDots 32767

#ifdef __cplusplus

inline int BitMapWidth(const BitMap& bitmap) { return bitmap.bounds.right - bitmap.bounds.left; }
inline int BitMapHeight(const BitMap& bitmap) { return bitmap.bounds.bottom - bitmap.bounds.top; }

/* Whether the record describes a buffer that can be read: bounds in order
 * and within 32767 dots, rows wide enough, and a buffer when there are dots
 * at all. */
inline bool BitMapIsValid(const BitMap& bitmap)
{
    const int width = BitMapWidth(bitmap);
    const int height = BitMapHeight(bitmap);
    if (width < 0 || height < 0 || width > kBitMapMaxDots || height > kBitMapMaxDots)
        return false;
    if (bitmap.rowBytes < (width + 7) / 8)
        return false;
    return bitmap.baseAddr != nullptr || long(height) * bitmap.rowBytes == 0;
}

#endif /* __cplusplus */

#endif /* TRV_QUICKDRAW_TYPES_H */
