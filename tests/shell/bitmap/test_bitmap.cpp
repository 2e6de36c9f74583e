/*
 * Checks on making, freeing, owning and turning a one-bit BitMap. Small images are written as rows
 * of '#' and '.', packed into a buffer by fromRows and read back by toRows, so a wrong turn shows
 * up as readable text. Buffers that BitMapCreate hands out belong to the test, which frees them
 * with BitMapDispose or leaves that to a BitMapOwner. The last test compares BitMapRotate90 with a
 * plain coordinate formula, dot by dot, over many sizes and strides.
 */
#include "BitMap.h"
#include "BitMapOwner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// Defined in test_bitmap_from_c.c, so it needs C linkage for the linker to find it.
extern "C" int BitMapRecordSizeFromC(void);

namespace {

// Builds a BitMap from rows of '#' (black) and '.' (white).
BitMap fromRows(const std::vector<std::string>& rows, long rowBytes = 0)
{
    // The first row sets the width of the whole image, so later rows must be at least as long.
    const int width = rows.empty() ? 0 : int(rows[0].size());
    // A stride of 0 asks for the fewest bytes that hold a row: 11 dots take (11 + 7) / 8 = 2.
    if (rowBytes == 0)
        rowBytes = (width + 7) / 8;
    Rect bounds{ 0, 0, SInt16(rows.size()), SInt16(width) };
    BitMap bitmap = kEmptyBitMap;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_TRUE(BitMapCreate(bitmap, nullptr, rowBytes, bounds));
    for (size_t y = 0; y < rows.size(); ++y) {
        auto* row = reinterpret_cast<unsigned char*>(bitmap.baseAddr) + y * rowBytes;
        // Dots are only ever or-ed in below, so the whole stride, spare bytes included, is cleared
        // first.
        for (long b = 0; b < rowBytes; ++b)
            row[b] = 0;
        // The leftmost dot is the highest bit: dot 10 lands in byte 1 under the mask 0x80 >> 2 =
        // 0x20.
        for (int x = 0; x < width; ++x)
            if (rows[y][x] == '#')
                row[x / 8] |= 0x80 >> (x % 8);
    }
    // The caller takes over the buffer and has to dispose of it.
    return bitmap;
}

std::vector<std::string> toRows(const BitMap& bitmap)
{
    std::vector<std::string> rows;
    for (int y = 0; y < BitMapHeight(bitmap); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(bitmap.baseAddr) + y * bitmap.rowBytes;
        std::string text;
        for (int x = 0; x < BitMapWidth(bitmap); ++x)
            text += (row[x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
        rows.push_back(text);
    }
    return rows;
}

TEST(BitMap, RecordIsUsableFromC)
{
    // The C side adds bounds.top to its sizeof, so this also fails if kEmptyBitMap leaves top
    // non-zero in C.
    EXPECT_EQ(BitMapRecordSizeFromC(), int(sizeof(BitMap)));
}

TEST(BitMap, CreateCopiesDataAndKeepsStride)
{
    // Ten dots need two bytes, so the third byte of each three-byte row is spare; it has to be
    // copied as well.
    char data[6] = { 1, 2, 3, 4, 5, 6 };
    Rect bounds{ 0, 0, 2, 10 };
    BitMap bitmap = kEmptyBitMap;
    ASSERT_TRUE(BitMapCreate(bitmap, data, 3, bounds));
    EXPECT_EQ(bitmap.rowBytes, 3);
    EXPECT_EQ(BitMapWidth(bitmap), 10);
    EXPECT_EQ(BitMapHeight(bitmap), 2);
    EXPECT_EQ(std::string(bitmap.baseAddr, 6), std::string(data, 6));
    BitMapDispose(bitmap);
    EXPECT_EQ(bitmap.baseAddr, nullptr);
    EXPECT_EQ(bitmap.rowBytes, 0);
    EXPECT_EQ(bitmap.bounds.right, 0);
}

TEST(BitMap, CreateRefusesBoundsAndStridesOutsideTheRecord)
{
    struct Case {
        const char* what;
        Rect bounds;
        long rowBytes;
    };
    // Each case breaks one rule and keeps the others. The width of 32767 - (-2) = 32769 comes with
    // the 4097 bytes it needs, so only the width can be at fault; nine dots in one byte fail by a
    // single dot.
    const Case cases[] = {
        { "reversed rows", { 5, 0, 4, 8 }, 1 },
        { "reversed columns", { 0, 8, 4, 0 }, 1 },
        { "width over 32767", { 0, -2, 1, 32767 }, 4097 },
        { "height over 32767", { -32768, 0, 32767, 8 }, 1 },
        { "rows too short for the width", { 0, 0, 2, 9 }, 1 },
        { "negative stride", { 0, 0, 2, 0 }, -1 },
        { "stride over 16 bits", { 0, 0, 2, 8 }, 40000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record starts out filled, so the checks below show that a refusal empties it. Its
        // address is not from the heap, so it must not be freed on the way.
        BitMap bitmap{ reinterpret_cast<char*>(&bitmap), 7, { 1, 2, 3, 4 } };
        Rect bounds = c.bounds;
        EXPECT_FALSE(BitMapCreate(bitmap, nullptr, c.rowBytes, bounds));
        EXPECT_EQ(bitmap.baseAddr, nullptr);
        EXPECT_EQ(bitmap.rowBytes, 0);
    }
}

TEST(BitMap, DisposeOfAnEmptyRecordLeavesItEmpty)
{
    BitMap bitmap = kEmptyBitMap;
    BitMapDispose(bitmap);
    EXPECT_EQ(bitmap.baseAddr, nullptr);
    EXPECT_EQ(bitmap.rowBytes, 0);
    EXPECT_EQ(BitMapWidth(bitmap), 0);
}

// Under the address sanitizer, a buffer freed twice or never fails here.
TEST(BitMap, OwnerFreesEachBufferOnceThroughMovesAndResets)
{
    BitMapOwner first;
    BitMapOwner second;
    Rect bounds{0, 0, 4, 12};
    ASSERT_TRUE(BitMapCreate(first.get(), nullptr, 2, bounds));
    ASSERT_TRUE(BitMapCreate(second.get(), nullptr, 2, bounds));
    const char* firstBuffer = first->baseAddr;

    second = std::move(first); // second's own buffer goes
    EXPECT_EQ(second->baseAddr, firstBuffer);
    EXPECT_EQ(first->baseAddr, nullptr);

    BitMapOwner third(std::move(second));
    EXPECT_EQ(second->baseAddr, nullptr);
    // Turned in place, the old buffer is freed by the turn, the new one by the owner.
    ASSERT_TRUE(BitMapRotate90(third.get(), third.get()));
    EXPECT_EQ(BitMapWidth(third.get()), 4);
    third.reset();
    EXPECT_EQ(third->baseAddr, nullptr);
    EXPECT_EQ(third->rowBytes, 0);
    ASSERT_TRUE(BitMapCreate(third.get(), nullptr, 2, bounds)); // freed as the test ends
}

TEST(BitMap, RotateTurnsAQuarterClockwise)
{
    // Three dots wide, two lines: the top row of the result is the former
    // left column read from the bottom up.
    BitMap source = fromRows({ "#..",
                               "##." });
    BitMap turned = kEmptyBitMap;
    // The result has two columns and three rows. Its second row is the source's middle column read
    // upwards, '#' then '.'.
    ASSERT_TRUE(BitMapRotate90(source, turned));
    EXPECT_EQ(turned.rowBytes, 1);
    EXPECT_EQ(toRows(turned), (std::vector<std::string>{ "##", "#.", ".." }));
    // Into another record: the source is untouched.
    EXPECT_EQ(toRows(source), (std::vector<std::string>{ "#..", "##." }));
    BitMapDispose(turned);
    BitMapDispose(source);
}

TEST(BitMap, RotateInPlaceAcrossByteBoundariesAndStrides)
{
    // 11 x 9 with a wide stride: four turns give the image back.
    std::vector<std::string> rows = {
        "#.........#", "...........", "..#........", "...........", "......#....",
        "...........", "...........", "#..........", "##########.",
    };
    // Two bytes would hold 11 dots; the other three must not disturb the turn.
    BitMap bitmap = fromRows(rows, 5);
    ASSERT_TRUE(BitMapRotate90(bitmap, bitmap));
    EXPECT_EQ(BitMapWidth(bitmap), 9);
    EXPECT_EQ(BitMapHeight(bitmap), 11);
    // The result gets its own stride, (9 + 7) / 8 = 2, and does not inherit the 5.
    EXPECT_EQ(bitmap.rowBytes, 2);
    // The left column from the bottom up: rows 8 and 7 are black, 6 to 1 white, 0 black.
    EXPECT_EQ(toRows(bitmap)[0], "##......#");
    EXPECT_EQ(toRows(bitmap)[10], "........#");
    for (int turn = 0; turn < 3; ++turn)
        ASSERT_TRUE(BitMapRotate90(bitmap, bitmap));
    EXPECT_EQ(toRows(bitmap), rows);
    BitMapDispose(bitmap);
}

TEST(BitMap, RotateRefusesAnInvalidSourceAndLeavesBothRecords)
{
    // Bounds with dots in them but no buffer. Unlike BitMapCreate, a refused turn leaves the
    // destination as it was, which the made-up address and stride 3 reveal.
    BitMap source{ nullptr, 1, { 0, 0, 4, 8 } };
    BitMap destination{ reinterpret_cast<char*>(&source), 3, { 0, 0, 1, 1 } };
    EXPECT_FALSE(BitMapRotate90(source, destination));
    EXPECT_EQ(destination.baseAddr, reinterpret_cast<char*>(&source));
    EXPECT_EQ(destination.rowBytes, 3);

    char dots[4] = {};
    // Nine dots do not fit a stride of one byte. In place, the refusal must also keep the caller's
    // buffer.
    BitMap narrow{ dots, 1, { 0, 0, 4, 9 } };
    EXPECT_FALSE(BitMapRotate90(narrow, narrow));
    EXPECT_EQ(narrow.baseAddr, dots);
}

TEST(BitMap, RotatesTheLargestImageAlongOneAxis)
{
    BitMap line = fromRows({ std::string(kBitMapMaxDots, '#') });
    ASSERT_TRUE(BitMapRotate90(line, line));
    EXPECT_EQ(BitMapHeight(line), kBitMapMaxDots);
    EXPECT_EQ(BitMapWidth(line), 1);
    // At one byte a row, the last row is byte kBitMapMaxDots - 1. The cast matters where char is
    // signed, as 0x80 would otherwise compare as -128.
    EXPECT_EQ(static_cast<unsigned char>(line.baseAddr[kBitMapMaxDots - 1]), 0x80);
    BitMapDispose(line);
}

TEST(BitMap, RotateMatchesDotByDotOnRandomImages)
{
    // Sizes round the 8 x 8 blocks of the turn and round runs of sixteen
    // whole blocks, strides with spare bytes and junk past the width, which
    // must stay out of the result.
    std::vector<int> widths;
    for (int w = 1; w <= 27; ++w)
        widths.push_back(w);
    widths.insert(widths.end(), { 127, 128, 129, 136, 255, 263 });
    // A fixed seed gives the same images on every run, so a failure can be repeated.
    std::mt19937 random(3110);
    for (int h = 1; h <= 19; ++h) {
        for (int w : widths) {
            const int rowBytes = (w + 7) / 8 + int(random() % 3);
            std::vector<char> dots(size_t(h * rowBytes));
            for (char& d : dots)
                d = char(random());
            Rect bounds{ 0, 0, SInt16(h), SInt16(w) };
            BitMap source = kEmptyBitMap, turned = kEmptyBitMap;
            ASSERT_TRUE(BitMapCreate(source, dots.data(), rowBytes, bounds));
            ASSERT_TRUE(BitMapRotate90(source, turned));
            for (int y = 0; y < w; ++y) {
                for (int x = 0; x < h; ++x) {
                    // Dot (x, y) of the result comes from column y, row h - 1 - x of the source:
                    // with h = 2, the top left dot comes from the left dot of row 1.
                    const int sx = y, sy = h - 1 - x;
                    const bool expected = (dots[size_t(sy * rowBytes + sx / 8)] >> (7 - sx % 8)) & 1;
                    const bool got = (turned.baseAddr[y * turned.rowBytes + x / 8] >> (7 - x % 8)) & 1;
                    ASSERT_EQ(got, expected) << w << " x " << h << " at " << x << ", " << y;
                }
                // Bits past the image's width up to the end of the stride must be white: with h =
                // 19 in three bytes, dots 19 to 23.
                for (int x = h; x < turned.rowBytes * 8; ++x)
                    ASSERT_FALSE((turned.baseAddr[y * turned.rowBytes + x / 8] >> (7 - x % 8)) & 1);
            }
            BitMapDispose(turned);
            BitMapDispose(source);
        }
    }
}

} // namespace
