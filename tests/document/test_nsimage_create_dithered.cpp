/*
 * Checks NSImageCreateDithered, which turns a picture into an 8-bit grey image of pure black and
 * white dots. Small pictures are compared dot by dot for thresholding, Floyd-Steinberg and Burkes
 * and for several brightness and contrast settings. The helpers build these pictures and turn a
 * result into rows of "#" and ".", so that a mismatch can be read as a picture. Larger flat greys
 * are judged by their share of white dots, and the last test covers size, resolution and a null
 * picture.
 */
#include "NSImageCreateDithered.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Rows of grey levels, one string per row of the picture.
QImage greyPicture(const std::vector<std::vector<int>>& rows)
{
    // The first row sets the width, so there must be at least one row and no later row may be
    // shorter.
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(rows[y][x], rows[y][x], rows[y][x]));
    return image;
}

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// "#" for black, "." for white; anything else shows as "?".
std::vector<std::string> dots(const QImage& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            // Reads one byte per pixel, which fits an 8-bit grey image only; with four bytes per
            // pixel x would walk through the colour channels.
            const int level = image.constScanLine(y)[x];
            row += level == 0 ? '#' : level == 255 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> repeated(const std::string& row, int count)
{
    return std::vector<std::string>(count, row);
}

QImage ramp()
{
    // The levels run from 0 to 200 in the top row and from 20 to 220 in the bottom row, with a
    // mean of 110. The third column ends at 100 and the fourth starts at 120, so a plain threshold
    // splits every row in the middle.
    std::vector<std::vector<int>> rows(3, std::vector<int>(6));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            rows[y][x] = x * 40 + y * 10;
    return greyPicture(rows);
}

QImage greyWithOneWhiteCorner()
{
    // One white pixel among 31 of level 100 lifts the mean to (3100 + 255) / 32, about 104.8. The
    // grey then lies below the threshold and only the corner prints white.
    QImage image = filled(8, 4, qRgb(100, 100, 100));
    image.setPixel(7, 3, qRgb(255, 255, 255));
    return image;
}

QImage halfAndHalf()
{
    // Three black and three white columns give a mean of 127.5, and no pixel has an error to pass
    // on, so all methods agree.
    QImage image = filled(6, 2, qRgb(0, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 3; x < 6; ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

struct Case {
    const char* name;
    QImage picture;
    // A plain number, so that a value outside the known methods, such as 7, can be tried too.
    int32_t method;
    float brightness;
    float contrast;
    // One string per row of the picture, in the form that dots() returns.
    std::vector<std::string> expected;
};

TEST(NSImageCreateDithered, MatchesTheArithmeticBitForBit)
{
    const std::string white6 = "......", black6 = "######";
    // Brightness 1 and contrast 1 leave the levels alone. An example of error diffusion: grey 128
    // ties with its mean of 128 and prints black, leaving an error of 128. Floyd-Steinberg hands
    // 7/16 of it, 56, to the right, so the next pixel stands at 184 and prints white. The expected
    // rows also fit brightness as an offset: 1.5 adds 127.5 to the ramp, for a mean near 215.8, so
    // the third column is black at 207.5 in the top row but white at 217.5 in the next.
    const Case cases[] = {
        // A flat level ties with its own mean: the threshold alone makes it black,
        // error diffusion a halftone of the level.
        {"uniform grey 128, threshold", filled(6, 3, qRgb(128, 128, 128)), 0, 1, 1, repeated(black6, 3)},
        {"uniform grey 128, Floyd-Steinberg", filled(6, 3, qRgb(128, 128, 128)), 1, 1, 1,
         {"#.#.#.", ".#.#.#", "#.#.#."}},
        {"uniform grey 128, Burkes", filled(6, 3, qRgb(128, 128, 128)), 2, 1, 1,
         {"#.#.#.", ".#.#.#", "#.#.#."}},
        {"uniform grey 100, Burkes", filled(6, 3, qRgb(100, 100, 100)), 2, 1, 1,
         {"#.#.##", ".##.#.", "#.##.#"}},
        {"uniform grey 200, Burkes", filled(6, 3, qRgb(200, 200, 200)), 2, 1, 1,
         {"#..#..", ".....#", "#..#.."}},
        {"all black, threshold", filled(6, 3, qRgb(0, 0, 0)), 0, 1, 1, repeated(black6, 3)},
        {"all black, Floyd-Steinberg", filled(6, 3, qRgb(0, 0, 0)), 1, 1, 1, repeated(black6, 3)},
        {"all black, Burkes", filled(6, 3, qRgb(0, 0, 0)), 2, 1, 1, repeated(black6, 3)},
        {"all white, threshold", filled(6, 3, qRgb(255, 255, 255)), 0, 1, 1, repeated(white6, 3)},
        {"all white, Floyd-Steinberg", filled(6, 3, qRgb(255, 255, 255)), 1, 1, 1, repeated(white6, 3)},
        {"all white, Burkes", filled(6, 3, qRgb(255, 255, 255)), 2, 1, 1, repeated(white6, 3)},
        {"half and half, threshold", halfAndHalf(), 0, 1, 1, repeated("###...", 2)},
        {"half and half, Floyd-Steinberg", halfAndHalf(), 1, 1, 1, repeated("###...", 2)},
        {"half and half, Burkes", halfAndHalf(), 2, 1, 1, repeated("###...", 2)},
        {"half and half, unknown method thresholds", halfAndHalf(), 7, 1, 1, repeated("###...", 2)},
        // Full brightness lifts every level to white, which prints no dot; contrast 0
        // makes every level 127.5, stored as 128 against a mean of 127.5: a halftone.
        {"full brightness, Burkes", ramp(), 2, 2.0f, 1, repeated(white6, 3)},
        {"no brightness, Burkes", ramp(), 2, 0.0f, 1, repeated(black6, 3)},
        {"no contrast, Burkes", ramp(), 2, 1, 0.0f, {".#.#.#", "#.#.#.", ".#.#.#"}},
        // The threshold is the mean of the adjusted levels; the error goes only forward.
        {"ramp, threshold", ramp(), 0, 1, 1, {"###...", "###...", "###..."}},
        {"ramp, Floyd-Steinberg", ramp(), 1, 1, 1, {"###...", "##.#.#", "##.#.."}},
        {"ramp, Burkes", ramp(), 2, 1, 1, {"###...", "##.#..", "###..."}},
        {"ramp brightened, threshold", ramp(), 0, 1.5f, 1, {"###...", "##....", "##...."}},
        {"grey with a white corner, threshold", greyWithOneWhiteCorner(), 0, 1, 1,
         {"########", "########", "########", "#######."}},
        {"grey with a white corner, Floyd-Steinberg", greyWithOneWhiteCorner(), 1, 1, 1,
         {"#.#.#.#.", ".##.##.#", "#.##.##.", "#.#.#.#."}},
        {"grey with a white corner, Burkes", greyWithOneWhiteCorner(), 2, 1, 1,
         {"#.##.#.#", ".#.##.##", "##.#.#.#", ".##.##.."}},
        // Weights 0.3, 0.59, 0.11: red 76.5, green 150.45, blue 28.05 against a mean of 127.5.
        {"primaries", [] {
             // The weighted levels 76.5, 150.45, 28.05 and 255 add up to 510, a mean of 127.5. Red
             // and blue fall below it and print black, while green and white stay white.
             QImage image(4, 1, QImage::Format_RGB32);
             image.setPixel(0, 0, qRgb(255, 0, 0));
             image.setPixel(1, 0, qRgb(0, 255, 0));
             image.setPixel(2, 0, qRgb(0, 0, 255));
             image.setPixel(3, 0, qRgb(255, 255, 255));
             return image;
         }(), 0, 1, 1, {"#.#."}},
    };
    for (const Case& c : cases) {
        const QImage out = NSImageCreateDithered(c.picture, c.method, c.brightness, c.contrast);
        // A null result ends the whole test here, not just this case; the case name tells which
        // row of the table failed.
        ASSERT_FALSE(out.isNull()) << c.name;
        EXPECT_EQ(out.format(), QImage::Format_Grayscale8) << c.name;
        EXPECT_EQ(dots(out), c.expected) << c.name;
    }
}

// A flat grey prints as much white as its level, spread evenly: no block of
// the picture strays far from the level.
TEST(NSImageCreateDithered, FlatGreyPrintsAnEvenHalftoneOfItsLevel)
{
    // The two ends must be exact. The levels between them, even 254 so close to white, are held to
    // a tolerance.
    for (const int level : {0, 60, 100, 200, 254, 255}) {
        const QImage out = NSImageCreateDithered(filled(96, 96, qRgb(level, level, level)), TRDitherBurkes, 1, 1);
        ASSERT_FALSE(out.isNull());
        // For level 100 this is about 0.392, or some 100 white dots in a block of 256.
        const double expected = level / 255.0;
        int whole = 0;
        // Cuts the picture into 36 blocks of 16 x 16. A block may be off by 0.06, about 15 dots,
        // but the whole picture only by 0.01, about 92 of 9216, so errors may not pile up in one
        // direction.
        for (int by = 0; by < 96; by += 16) {
            for (int bx = 0; bx < 96; bx += 16) {
                int white = 0;
                for (int y = by; y < by + 16; ++y)
                    for (int x = bx; x < bx + 16; ++x)
                        white += out.constScanLine(y)[x] == 255;
                whole += white;
                EXPECT_NEAR(white / 256.0, expected, 0.06) << "level " << level << " block " << bx << "," << by;
            }
        }
        EXPECT_NEAR(whole / (96.0 * 96.0), expected, 0.01) << "level " << level;
        // Black and white leave no error to spread, so not a single stray dot is allowed.
        if (level == 0 || level == 255) {
            EXPECT_EQ(whole, level == 0 ? 0 : 96 * 96) << "level " << level;
        }
    }
}

TEST(NSImageCreateDithered, KeepsPixelSizeAndResolutionAndRefusesEmptyPictures)
{
    QImage picture = ramp();
    // About 300 and 200 dots per inch. The two differ, so a result that swapped the axes or copied
    // one to both would be noticed.
    picture.setDotsPerMeterX(11811);
    picture.setDotsPerMeterY(7874);
    const QImage out = NSImageCreateDithered(picture, TRDitherBurkes, 1, 1);
    EXPECT_EQ(out.size(), picture.size());
    EXPECT_EQ(out.dotsPerMeterX(), 11811);
    EXPECT_EQ(out.dotsPerMeterY(), 7874);
    // A picture without pixels has no mean to compare with and gives a null image back.
    EXPECT_TRUE(NSImageCreateDithered(QImage(), TRDitherBurkes, 1, 1).isNull());
}

} // namespace
