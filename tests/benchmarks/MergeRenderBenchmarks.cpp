// Direct printing's render loop: a five-line address label merged with each
// record in turn, rendered at 300 dpi without antialiasing and turned into a
// 1-bit bitmap, one record at a time. Reports the time per label and the
// process's peak memory; run one record count per process to compare peaks:
//   merge_render_benchmarks --benchmark_filter='Labels/100/'
//   merge_render_benchmarks --benchmark_filter='Labels/10000/'
#include "BenchmarkMain.h"
#include "BenchmarkMemory.h"
#include "BitMapQt.h"
#include "TRDocument.h"
#include "TRPrintView.h"
#include "TRTextItem.h"
#include "UserDefaults.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

std::unique_ptr<TRDocument> addressLabel(int records)
{
    auto doc = std::make_unique<TRDocument>(fnd::Size{3.5f, 1.125f}, fnd::Size{0.0625f, 0.0625f}, 0);
    auto item = std::make_shared<TRTextItem>(fnd::makeRect(4, 4, 230, 66));
    item->setContents(QStringLiteral(
        "<<FirstName>> <<LastName>>\n<<Company>>\n<<Address>>\n<<City>>, <<State>> <<ZIP>>\n<<Country>>"));
    item->setFormatting(TRTextFormattingMiddle);
    doc->insertLabelItem(item, 0);
    QList<QVariantMap> data;
    for (int i = 0; i < records; ++i)
        data.push_back(TRDocument::prepareRecord({
            {"FirstName", QStringLiteral("First%1").arg(i)},
            {"LastName", QStringLiteral("Last%1").arg(i)},
            {"Company", i % 3 ? QStringLiteral("Company %1").arg(i) : QString()},
            {"Address", QStringLiteral("%1 Long Street Name").arg(i)},
            {"City", QStringLiteral("City%1").arg(i % 97)},
            {"State", QStringLiteral("ST")},
            {"ZIP", QStringLiteral("%1").arg(10000 + i % 89999)},
            {"Country", i % 5 ? QString() : QStringLiteral("Country")},
        }));
    doc->setLabelData(data);
    return doc;
}



void BM_RenderMergedLabels(benchmark::State& state)
{
    const int records = int(state.range(0));
    auto doc = addressLabel(records);
    // With the records in memory: what the render loop adds on top is its own.
    state.counters["rss_before_MB"] = residentMb();
    const int dpi = 300;
    long labels = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto view = doc->openAndInitializePrintView(true, dpi / 72.0f, dpi, false);
        view->setShouldAntiAlias(false);
        do {
            doc->serializeBarcodes();
            const QImage image = view->render();
            BitMap bitmap{};
            if (!NSImageToBitMap(image, bitmap))
                state.SkipWithError("no bitmap");
            benchmark::DoNotOptimize(bitmap.baseAddr);
            BitMapDispose(bitmap);
            ++labels;
        } while (doc->setCurrentRecordToNextPrintableRecord());
        doc->closePrintView(std::move(view));
    }
    state.SetItemsProcessed(labels);
    state.counters["ms_per_label"] = double(std::chrono::duration_cast<std::chrono::microseconds>(
                                                std::chrono::steady_clock::now() - start)
                                                .count())
                                     / 1000.0 / double(std::max(1L, labels));
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
    state.counters["rss_after_MB"] = residentMb();
}
BENCHMARK(BM_RenderMergedLabels)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    trv::bench::BenchmarkRun run;
    run.beforeRun = [] {
        fnd::UserDefaults::standard().setString("TRTextItemDefaultFont", "DejaVu Sans");
        fnd::UserDefaults::standard().setFloat("TRTextItemDefaultFontSize", 10);
    };
    return trv::bench::runBenchmarks<QGuiApplication>(argc, argv, run);
}
