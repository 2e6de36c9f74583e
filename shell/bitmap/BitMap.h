/* A 1-bit image as the printers print it, and the helpers that make, turn and
 * free one. The record is plain C so that the printer library's C interface
 * can take it; the functions are C++.
 *
 * A set bit is black; the most significant bit of a row's first byte is the
 * leftmost dot; rows run from the top. The buffer holds height x rowBytes
 * bytes and is freed only with BitMapDispose, by whoever made the BitMap.
 * Both dimensions are at most 32767 dots (the counters are 16-bit). */
#ifndef TRV_BITMAP_H
#define TRV_BITMAP_H

#include <stdint.h>

#ifndef TRV_MAC_TYPES_DEFINED
#define TRV_MAC_TYPES_DEFINED
typedef int16_t SInt16;
typedef int32_t SInt32;
typedef uint16_t UInt16;
typedef uint32_t UInt32;
typedef unsigned char Boolean;

typedef struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
} Rect;
#endif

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

/* A new buffer of height x rowBytes bytes for bounds, filled from data when
 * data is given (not cleared otherwise). Fails, with the record cleared, when
 * the bounds are reversed or over 32767 dots, when rowBytes is too small for
 * the width or over 32767, or when memory runs out. */
Boolean BitMapCreate(BitMap& bitmap, char* data, long rowBytes, Rect& bounds);

/* Frees the buffer, if any, and clears the record. */
void BitMapDispose(BitMap& bitmap);

/* A quarter turn clockwise into a new buffer with rows of (height + 7) / 8
 * bytes: the source's left column, read from the bottom up, becomes the top
 * row. destination may be source (the old buffer is then freed). On failure
 * both records are left as they were. */
Boolean BitMapRotate90(BitMap& source, BitMap& destination);

inline int BitMapWidth(const BitMap& bitmap) { return bitmap.bounds.right - bitmap.bounds.left; }
inline int BitMapHeight(const BitMap& bitmap) { return bitmap.bounds.bottom - bitmap.bounds.top; }

/* Whether the record describes a buffer the helpers can read: bounds in
 * order and within 32767 dots, rows wide enough, and a buffer when there are
 * dots at all. */
bool BitMapIsValid(const BitMap& bitmap);

#endif /* __cplusplus */

#endif /* TRV_BITMAP_H */
