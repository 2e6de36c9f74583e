/*
 * Checks on the ways from a QImage to a one-bit BitMap: straight through NSImageToBitMap, or
 * through a GWorld that is then copied plainly or dithered. convert hides the choice of road, so
 * the same image can be sent down each of them and the dots compared. The tests fix where grey
 * turns black, which stride the result has, how a partial rect is treated and what is refused as
 * too large. Every BitMap that convert returns has to be disposed of by the test.
 */
#include "BitMapQt.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

namespace {

// Steps by the record's own rowBytes, since a BitMap made from a world has far longer rows than
// its dots need.
bool dot(const BitMap& bitmap, int x, int y)
{
    const auto* row = reinterpret_cast<const unsigned char*>(bitmap.baseAddr) + y * bitmap.rowBytes;
    return row[x / 8] & (0x80 >> (x % 8));
}

std::string rowText(const BitMap& bitmap, int y)
{
    std::string text;
    for (int x = 0; x < BitMapWidth(bitmap); ++x)
        text += dot(bitmap, x, y) ? '#' : '.';
    return text;
}

// An odd width gives the spare column to the white half: 19 / 2 = 9 black columns, then 10 white
// ones.
QImage halves(QImage::Format format, int width, int height)
{
    QImage image(width, height, format);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixelColor(x, y, Qt::black);
    return image;
}

// The three roads from an image to a BitMap.
enum class Road { Threshold, World, WorldDithered };

// A failed conversion is only recorded, not stopped at, because the function has to return a
// BitMap; the caller disposes of it.
BitMap convert(const QImage& image, Road road)
{
    BitMap bitmap = kEmptyBitMap;
    if (road == Road::Threshold) {
        EXPECT_TRUE(NSImageToBitMap(image, bitmap));
        return bitmap;
    }
    Rect bounds{};
    GWorldPtr world = CreateGWorldFromNSImage(image, &bounds);
    EXPECT_TRUE(world);
    // The bounds come back from the world's creation and are passed on as the rect to copy, so a
    // wrong size here would spoil the copy too.
    EXPECT_EQ(bounds.bottom, image.height());
    EXPECT_EQ(bounds.right, image.width());
    EXPECT_TRUE(GWorldToBitMap(world, bitmap, bounds, road == Road::WorldDithered));
    return bitmap;
}

TEST(BitMapQt, BlackAndWhiteHalvesSurviveEveryRoad)
{
    const QImage::Format formats[] = { QImage::Format_RGB888, QImage::Format_RGB32,
                                       QImage::Format_ARGB32_Premultiplied, QImage::Format_Grayscale8 };
    for (QImage::Format format : formats) {
        for (Road road : { Road::Threshold, Road::World, Road::WorldDithered }) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", road " << int(road));
            BitMap bitmap = convert(halves(format, 19, 3), road);
            EXPECT_EQ(BitMapWidth(bitmap), 19);
            EXPECT_EQ(BitMapHeight(bitmap), 3);
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(rowText(bitmap, y), "#########..........");
            BitMapDispose(bitmap);
        }
    }
}

TEST(BitMapQt, ThresholdsOfEachRoad)
{
    struct Case {
        QImage::Format format;
        Road road;
        QRgb pixel;
        bool black;
    };
    // The black and white cases sit on either side of each limit. By bytes, 127 + 127 + 129 = 383
    // is black and 3 * 128 = 384 white. By colour, 42 + 42 + 43 = 127 gives 127 / 255 = 0.498,
    // black, and 128 / 255 = 0.502, white.
    const Case cases[] = {
        // 8-bit RGB images are read byte by byte: black below a sum of 384.
        { QImage::Format_RGB888, Road::Threshold, qRgb(127, 127, 129), true },
        { QImage::Format_RGB888, Road::Threshold, qRgb(128, 128, 128), false },
        // Other images by their colour: black below a component sum of 0.5.
        { QImage::Format_RGB32, Road::Threshold, qRgb(42, 42, 43), true },
        { QImage::Format_RGB32, Road::Threshold, qRgb(42, 43, 43), false },
        { QImage::Format_ARGB32, Road::Threshold, qRgba(255, 255, 255, 0), false },
        // The world's plain copy: black below 384 for every kind of image.
        { QImage::Format_RGB32, Road::World, qRgb(127, 127, 129), true },
        { QImage::Format_RGB32, Road::World, qRgb(128, 128, 128), false },
        { QImage::Format_RGB888, Road::World, qRgb(127, 127, 129), true },
        // A transparent white is white, not composited over black.
        { QImage::Format_ARGB32, Road::World, qRgba(255, 255, 255, 0), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", road " << int(c.road) << ", pixel "
                                        << std::hex << c.pixel);
        QImage image(3, 2, c.format);
        // Filling with a QColor lets Qt convert it to the image's format; a bare QRgb would pick
        // the overload that takes a raw pixel value.
        image.fill(QColor::fromRgba(c.pixel));
        BitMap bitmap = convert(image, c.road);
        // The last column of the last row, so an image read with a wrong row step is likely to
        // show.
        EXPECT_EQ(dot(bitmap, 2, 1), c.black);
        BitMapDispose(bitmap);
    }
}

TEST(BitMapQt, DitheringSpreadsGreyAndKeepsTheStride)
{
    QImage image(64, 64, QImage::Format_RGB32);
    // 3 * 128 = 384 is just white for the plain copy, so any black dot in the dithered one comes
    // from the dithering.
    image.fill(qRgb(128, 128, 128));
    BitMap plain = convert(image, Road::World);
    BitMap dithered = convert(image, Road::WorldDithered);
    // 256 bytes a row, although 64 dots would fit in 8.
    EXPECT_EQ(plain.rowBytes, 64 * 4); // the world's own stride
    EXPECT_EQ(dithered.rowBytes, 64 * 4);
    int black = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            EXPECT_FALSE(dot(plain, x, y));
            black += dot(dithered, x, y);
        }
    // About half of the 4096 dots should be black; 1639 to 2456 are accepted, so the test does not
    // depend on the exact pattern.
    EXPECT_GT(black, 64 * 64 * 2 / 5);
    EXPECT_LT(black, 64 * 64 * 3 / 5);
    // No two neighbours in a row alike in the middle of a 50 % field.
    EXPECT_NE(dot(dithered, 30, 30), dot(dithered, 31, 30));
    BitMapDispose(plain);
    BitMapDispose(dithered);
}

TEST(BitMapQt, OnlyTheGivenRectIsCopied)
{
    QImage image(12, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    Rect bounds{};
    GWorldPtr world = CreateGWorldFromNSImage(image, &bounds);
    for (bool dither : { false, true }) {
        // Top, left, bottom, right, with the last two exclusive: rows 1 and 2, columns 2 to 9. The
        // image is black all over, so white outside the rect can only mean that it was not copied,
        // while the BitMap still has the world's full size.
        Rect rect{ 1, 2, 3, 10 };
        BitMap bitmap = kEmptyBitMap;
        ASSERT_TRUE(GWorldToBitMap(world, bitmap, rect, dither));
        EXPECT_EQ(rowText(bitmap, 0), "............");
        EXPECT_EQ(rowText(bitmap, 1), "..########..");
        EXPECT_EQ(rowText(bitmap, 2), "..########..");
        EXPECT_EQ(rowText(bitmap, 3), "............");
        BitMapDispose(bitmap);
    }
}

TEST(BitMapQt, ImagesTooLargeForABitMapAreRefused)
{
    // Filled beforehand, so that a null baseAddr afterwards proves the refusal cleared it.
    BitMap bitmap{ reinterpret_cast<char*>(&bitmap), 1, { 0, 0, 1, 1 } };
    EXPECT_FALSE(NSImageToBitMap(QImage(kBitMapMaxDots + 1, 1, QImage::Format_RGB888), bitmap));
    EXPECT_EQ(bitmap.baseAddr, nullptr);
    // The bounds pointer may be null, at least when the image is refused.
    EXPECT_EQ(CreateGWorldFromNSImage(QImage(1, kBitMapMaxDots + 1, QImage::Format_RGB32), nullptr), nullptr);

    // A world whose 32-bit stride overflows a BitMap's 16-bit rowBytes.
    Rect bounds{};
    // 8192 * 4 = 32768, one more than a signed 16-bit rowBytes can hold, though 8192 dots are well
    // within the width limit. The world itself is still made; only the copy fails.
    GWorldPtr wide = CreateGWorldFromNSImage(QImage(8192, 1, QImage::Format_RGB32), &bounds);
    ASSERT_TRUE(wide);
    EXPECT_FALSE(GWorldToBitMap(wide, bitmap, bounds, false));
    EXPECT_EQ(bitmap.baseAddr, nullptr);

    // A world that was never created must be refused and not read.
    GWorldPtr none;
    EXPECT_FALSE(GWorldToBitMap(none, bitmap, bounds, true));
}

} // namespace
