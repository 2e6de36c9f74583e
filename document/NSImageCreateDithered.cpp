/*
 * Reduces a picture to black and white in two passes. The first fills a grid of adjusted grey
 * levels and gathers their mean; the second walks the grid in the same order, sets each pixel
 * black or white against that mean, and hands the error to cells not yet visited. The mean must be
 * complete before the second pass and stays fixed during it, although the cells keep changing.
 */
#include "NSImageCreateDithered.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

struct Spread {
    int dx;
    int dy;
    double weight;
};

// The weights add up to 1, so away from the edges the whole error is passed on before rounding,
// and only to the right or to the next row, where no pixel is decided yet.
constexpr Spread kFloydSteinberg[] = {
    {1, 0, 7.0 / 16}, {-1, 1, 3.0 / 16}, {0, 1, 5.0 / 16}, {1, 1, 1.0 / 16},
};

constexpr Spread kBurkes[] = {
    {1, 0, 8.0 / 32}, {2, 0, 4.0 / 32},
    {-2, 1, 2.0 / 32}, {-1, 1, 4.0 / 32}, {0, 1, 8.0 / 32}, {1, 1, 4.0 / 32}, {2, 1, 2.0 / 32},
};

// Adjusted grey level of one pixel, clamped to [0, 255].
float adjustedLevel(const uchar* p, float brightness, float contrast)
{
    const float g = static_cast<float>(0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]);
    // Contrast stretches around mid grey, and a brightness and contrast of 1 leave the level as it
    // is. Grey 200 with contrast 2 gives about 272.5, which is cut to 255.
    float v = static_cast<float>(((g / 255.0 - 0.5) * contrast + 0.5) * 255.0);
    v = static_cast<float>(v + (brightness - 1.0) * 255.0);
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    return v;
}

} // namespace

QImage NSImageCreateDithered(const QImage& image, int32_t method, float brightness, float contrast)
{
    if (image.isNull())
        return {};
    // This format keeps red, green and blue in bytes 0 to 2 on every platform, as adjustedLevel
    // reads them.
    const QImage source = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (source.isNull())
        return {};
    const int w = source.width();
    const int h = source.height();

    // Signed and wider than a byte, because spread errors push levels below 0 or above 255.
    std::unique_ptr<int32_t[]> cells(new (std::nothrow) int32_t[size_t(w) * size_t(h)]);
    QImage destination(w, h, QImage::Format_Grayscale8);
    if (!cells || destination.isNull())
        return {};
    destination.setDotsPerMeterX(image.dotsPerMeterX());
    destination.setDotsPerMeterY(image.dotsPerMeterY());

    const int bytesPerPixel = source.depth() / 8;
    float mean = 0;
    int64_t count = 0;
    int32_t lowest = std::numeric_limits<int32_t>::max();
    for (int y = 0; y < h; ++y) {
        const uchar* row = source.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const float v = adjustedLevel(row + x * bytesPerPixel, brightness, contrast);
            // Running mean of the unrounded levels: 10, 20 and 60 give 10, 15 and 30.
            mean = (static_cast<float>(count) * mean + v) / static_cast<float>(count + 1);
            ++count;
            const int32_t cell = static_cast<int32_t>(std::lrintf(v));
            cells[size_t(y) * w + x] = cell;
            lowest = std::min(lowest, cell);
        }
    }

    // White ties with its own mean and would go black, so a picture that is
    // white all over would print stray dots; it prints none. Every other
    // picture, a flat grey included, takes the error diffusion.
    if (lowest == 255) {
        destination.fill(255);
        return destination;
    }

    const Spread* spread = nullptr;
    size_t spreadCount = 0;
    if (method == TRDitherFloydSteinberg) {
        spread = kFloydSteinberg;
        spreadCount = std::size(kFloydSteinberg);
    } else if (method == TRDitherBurkes) {
        spread = kBurkes;
        spreadCount = std::size(kBurkes);
    }

    for (int y = 0; y < h; ++y) {
        uchar* out = destination.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int32_t value = cells[size_t(y) * w + x];
            // A level equal to the mean prints black. Level 100 against a mean of 120 prints 0 and
            // leaves an error of 100; Floyd-Steinberg then raises a right neighbour of 50 to
            // 93.75, stored as 94.
            const int32_t output = static_cast<float>(value) > mean ? 255 : 0;
            out[x] = static_cast<uchar>(output);
            const int32_t e = value - output;
            if (e == 0)
                continue;
            for (size_t i = 0; i < spreadCount; ++i) {
                const int nx = x + spread[i].dx;
                const int ny = y + spread[i].dy;
                // Error that falls outside the left, right or lower edge is dropped; dy is never
                // negative, so the upper edge needs no test.
                if (nx < 0 || nx >= w || ny >= h)
                    continue;
                int32_t& cell = cells[size_t(ny) * w + nx];
                cell = static_cast<int32_t>(std::lrint(cell + e * spread[i].weight));
            }
        }
    }
    return destination;
}
