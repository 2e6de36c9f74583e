// Speed of the image item's expensive steps at printer resolution: error
// diffusion of a whole label, and drawing with warm and cold caches.
#include "BenchmarkMain.h"
#include "NSImageCreateDithered.h"
#include "TRImageItem.h"
#include "TRView.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A 4 x 6 inch label at 300 dpi, with a photograph-like spread of levels.
QImage labelPicture()
{
    QImage image(1200, 1800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int level = (x * 255 / image.width() + y * 7) % 256;
            row[x] = qRgb(level, (level * 3) % 256, 255 - level);
        }
    }
    return image;
}

void BM_Dither(benchmark::State& state)
{
    const QImage picture = labelPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(NSImageCreateDithered(picture, int32_t(state.range(0)), 1.0f, 1.0f));
    state.SetItemsProcessed(state.iterations() * picture.width() * picture.height());
}
BENCHMARK(BM_Dither)->Arg(TRDitherThreshold)->Arg(TRDitherFloydSteinberg)->Arg(TRDitherBurkes)
    ->Unit(benchmark::kMillisecond);

class PrintView : public TRView {
public:
    explicit PrintView(QPainter* painter) : _painter(painter) {}
    float scale() const override { return 300 / 72.0f; }
    QPainter* painter() const override { return _painter; }
    fnd::Rect centerScanRect(const fnd::Rect& rect) const override { return rect; }
    bool isBeingPrinted() const override { return true; }
    int DPIResolution() const override { return 300; }
    TREditMode labelDocumentEditMode() const override { return TREditModeNormal; }
    bool shouldAntiAlias() const override { return false; }

private:
    QPainter* _painter;
};

// Drawing a 4 x 6 inch image item into a 300-dpi label: the first drawing
// renders and dithers, later ones only copy the cached bitmap.
void BM_DrawImageItem(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    QImage canvas(1200, 1800, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.scale(300 / 72.0, 300 / 72.0);
    PrintView view(&painter);
    TRImageItem item(fnd::makeRect(0, 0, 288, 432));
    item.setImage(std::make_shared<TRImage>(labelPicture(), fnd::Size{288, 432}));
    item.drawInView(view, false);
    for (auto _ : state) {
        if (!warm)
            item.setImage(std::make_shared<TRImage>(item.image()->bitmap(), item.image()->size()));
        item.drawInView(view, false);
    }
}
BENCHMARK(BM_DrawImageItem)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return trv::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
