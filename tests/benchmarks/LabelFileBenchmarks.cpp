// Labels with many merge records saved and opened as the designer does it:
// the document's writer to a file, the file read into a new document. Run
// one record count per process to compare peaks:
//   label_file_benchmarks --benchmark_filter='/100000'
#include "BenchmarkMain.h"
#include "BenchmarkMemory.h"
#include "ImportedRecords.h"
#include "TRDocument.h"
#include "TRTextItem.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TRDocument> label(int records)
{
    auto doc = std::make_unique<TRDocument>(fnd::Size{3.5f, 1.125f}, fnd::Size{0.0625f, 0.0625f}, 0);
    auto item = std::make_shared<TRTextItem>(fnd::makeRect(4, 4, 230, 66));
    item->setContents(QStringLiteral("<<FirstName>> <<LastName>>\n<<Company>>\n<<Address>>\n<<City>>, <<State>> <<ZIP>>"));
    doc->insertLabelItem(item, 0);
    doc->setLabelData(trv::test::importedRecords(records));
    return doc;
}

struct Files {
    QTemporaryDir dir;
    QString path() const { return dir.filePath("big.trvLabel"); }
};

void Save(benchmark::State& state)
{
    auto doc = label(int(state.range(0)));
    Files files;
    for (auto _ : state) {
        QString error;
        if (!doc->writeWithBackupToFile(files.path(), "Label", SaveOperationSave, error))
            state.SkipWithError(qPrintable(error));
    }
    state.counters["file_MB"] = double(QFileInfo(files.path()).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}

// Opening a file, and opening the file a reopened label saves again.
void Open(benchmark::State& state)
{
    Files files;
    QString error;
    {
        auto doc = label(int(state.range(0)));
        if (!doc->writeWithBackupToFile(files.path(), "Label", SaveOperationSave, error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    if (state.range(1)) {
        TRDocument reopened;
        if (!reopened.readFromFile(files.path(), "Label", error)
            || !reopened.writeWithBackupToFile(files.path(), "Label", SaveOperationSave, error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    qsizetype records = 0;
    for (auto _ : state) {
        auto doc = std::make_unique<TRDocument>();
        if (!doc->readFromFile(files.path(), "Label", error))
            state.SkipWithError(qPrintable(error));
        state.PauseTiming(); // closing is not opening
        records = doc->labelData().size();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = double(records);
    state.counters["file_MB"] = double(QFileInfo(files.path()).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024.0;
}

} // namespace

BENCHMARK(Save)->Arg(1000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Records, then 0 a file as saved / 1 saved again after reopening.
BENCHMARK(Open)->ArgsProduct({{1000, 30000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return trv::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
