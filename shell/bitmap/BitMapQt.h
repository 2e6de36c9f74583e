// Turning rendered label images into 1-bit BitMaps. The image is a QImage;
// the "offscreen world" is a 32-bit copy of it.
#pragma once

#include "BitMap.h"

#include <QImage>

#include <memory>

// An offscreen world: a 32-bit (0xffRRGGBB) image with bounds (0, 0, height, width).
struct GWorld {
    QImage pixels;

    Rect bounds() const { return Rect{ 0, 0, SInt16(pixels.height()), SInt16(pixels.width()) }; }
    long rowBytes() const { return long(pixels.bytesPerLine()); }
};
using GWorldPtr = std::unique_ptr<GWorld>;

// Black and white by a threshold, into a new BitMap of (width + 7) / 8 byte
// rows. An 8-bit RGB image is read byte by byte and a dot is black when
// red + green + blue < 384; any other image is read colour by colour and a dot
// is black when the components (0 to 1, alpha not counted) add up to less
// than 0.5. False, with the record cleared, for an image over 32767 dots or
// when memory runs out.
Boolean NSImageToBitMap(const QImage& image, BitMap& bitmap);

// A 32-bit copy of the image; bounds, when given, receives (0, 0, height,
// width). None for an image over 32767 dots or when memory runs out.
GWorldPtr CreateGWorldFromNSImage(const QImage& image, Rect* bounds);

// The 1-bit image of the world's rect, in a BitMap with the world's bounds
// and stride (dots outside rect white). Plain: black when red + green + blue
// < 384. Dithered: Floyd-Steinberg error diffusion over the grey level.
// False, with the record cleared, without a world, when the world's stride
// does not fit a BitMap or when memory runs out.
Boolean GWorldToBitMap(GWorldPtr& world, BitMap& bitmap, Rect& rect, bool dither);
