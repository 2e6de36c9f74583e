/* The helpers that make, turn and free a 1-bit BitMap on the process heap.
 * The record itself is the platform's (QuickDrawTypes.h); these functions
 * are C++. A buffer made here is freed only with BitMapDispose. */
#ifndef TRV_BITMAP_H
#define TRV_BITMAP_H

#include "QuickDrawTypes.h"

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

#endif /* __cplusplus */

#endif /* TRV_BITMAP_H */
