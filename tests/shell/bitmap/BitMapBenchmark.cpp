// Speed of turning a rendered label into a printable BitMap: a 4 x 6 inch
// label at 300 dpi (1200 x 1800 dots), and its quarter turn.
#include "BitMapQt.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

namespace {

QImage renderedLabel(QImage::Format format)
{
    QImage image(1200, 1800, format);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(100, 100, 400, 1600, Qt::black);
    painter.fillRect(600, 100, 500, 800, QColor(128, 128, 128));
    return image;
}

// 24-bit images are read byte by byte; other formats are converted to colours first.
template <QImage::Format format>
void BM_NSImageToBitMap(benchmark::State& state)
{
    const QImage image = renderedLabel(format);
    for (auto _ : state) {
        BitMap bitmap = kEmptyBitMap;
        NSImageToBitMap(image, bitmap);
        BitMapDispose(bitmap);
    }
}
BENCHMARK(BM_NSImageToBitMap<QImage::Format_RGB888>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NSImageToBitMap<QImage::Format_RGB32>)->Unit(benchmark::kMillisecond);

void BM_GWorldToBitMap(benchmark::State& state)
{
    const QImage image = renderedLabel(QImage::Format_RGB32);
    const bool dither = state.range(0) != 0;
    for (auto _ : state) {
        Rect bounds{};
        GWorldPtr world = CreateGWorldFromNSImage(image, &bounds);
        BitMap bitmap = kEmptyBitMap;
        GWorldToBitMap(world, bitmap, bounds, dither);
        BitMapDispose(bitmap);
    }
}
BENCHMARK(BM_GWorldToBitMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BitMapRotate90(benchmark::State& state)
{
    const QImage image = renderedLabel(QImage::Format_RGB888);
    BitMap source = kEmptyBitMap;
    NSImageToBitMap(image, source);
    for (auto _ : state) {
        BitMap turned = kEmptyBitMap;
        BitMapRotate90(source, turned);
        BitMapDispose(turned);
    }
    BitMapDispose(source);
}
BENCHMARK(BM_BitMapRotate90)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
