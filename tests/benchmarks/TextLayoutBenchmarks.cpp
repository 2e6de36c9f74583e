// One long text item drawn as the canvas and direct printing draw it: the
// first paint after the text changed, and a repaint of the same text.
// Lengths past the longest text an item lays out show what the bound saves:
//   text_layout_benchmarks --benchmark_filter='/1048576/'
#include "BenchmarkMain.h"
#include "BenchmarkMemory.h"
#include "TextLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Words on one paragraph, as a pasted page of text arrives.
QString words(qsizetype length, int variant)
{
    QString out;
    out.reserve(length + 16);
    for (int i = 0; out.size() < length; ++i)
        out += QStringLiteral("word%1 ").arg(i + variant);
    out.truncate(length);
    return out;
}

// 0 one unwrapped line, 1 wrapped, 2 wrapped and shrunk to fit the box,
// 3 one line shrunk to fit.
int formatting(const benchmark::State& state)
{
    switch (state.range(1)) {
    case 0: return TRTextFormattingTop;
    case 1: return TRTextFormattingWraps | TRTextFormattingTop;
    case 2: return TRTextFormattingWraps | TRTextFormattingShrinksToFit;
    default: return TRTextFormattingShrinksToFit;
    }
}

struct Canvas {
    QImage image{600, 200, QImage::Format_ARGB32};
    QPainter painter{&image};
    Canvas() { painter.setRenderHint(QPainter::TextAntialiasing, false); }
    bool draw(TextStorage& text, int formatting)
    {
        return textlayout::draw(painter, text, fnd::makeRect(10, 10, 560, 160), formatting, TRTextAlignmentLeft);
    }
};

TextStorage storage(const QString& text)
{
    TextAttributes a;
    a.font = QFont(QStringLiteral("DejaVu Sans"));
    a.font->setPointSizeF(12);
    return TextStorage(text, a);
}

void FirstDraw(benchmark::State& state)
{
    TextStorage text = storage(QStringLiteral("x"));
    Canvas canvas;
    int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        text.setString(words(state.range(0), ++variant));
        state.ResumeTiming();
        benchmark::DoNotOptimize(canvas.draw(text, formatting(state)));
    }
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}

void Repaint(benchmark::State& state)
{
    TextStorage text = storage(words(state.range(0), 0));
    Canvas canvas;
    canvas.draw(text, formatting(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas.draw(text, formatting(state)));
}

} // namespace

// Characters, then the formatting.
BENCHMARK(FirstDraw)
    ->ArgsProduct({{16384, 65536, 1 << 20}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Repaint)->ArgsProduct({{16384, 65536, 1 << 20}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return trv::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
