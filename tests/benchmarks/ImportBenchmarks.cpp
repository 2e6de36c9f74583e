// Importing and the record drawer at size: a 10 MB tab-separated file decoded,
// split, matched and turned into records; 10,000 vCards read; Select None over
// 10,000 records in the drawer (each record's row refreshed on its own).
//   import_benchmarks --benchmark_filter=TabSeparated
#include "ABAddressBook.h"
#include "BenchmarkMain.h"
#include "TRDocument.h"
#include "TRDocumentDrawer.h"
#include "TRFileImport.h"
#include "TRTextItem.h"
#include "TextDecoding.h"

#include <QApplication>
#include <QMainWindow>

#include <benchmark/benchmark.h>

namespace {

// Adds whole rows until the text is at least the asked size, so it ends on a complete row and can
// run past the size by less than one row. Row 100 reads First100, Last100, City3 and ZIP 10100;
// the ZIP stays at five digits because it wraps from 99999 to 10000 at row 90000.
QByteArray tabSeparated(qsizetype bytes)
{
    QByteArray text = "FirstName\tLastName\tCompany\tAddress\tCity\tState\tZIP\r\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += QStringLiteral("First%1\tLast%1\tCompany %1\t%1 Long Street\tCity%2\tST\t%3\r\n")
                    .arg(i)
                    .arg(i % 97)
                    .arg(10000 + i % 90000)
                    .toUtf8();
    return text;
}

void TabSeparated10MB(benchmark::State& state)
{
    // 10 << 20 is 10,485,760 bytes, built before the loop so that generating the text is not
    // timed.
    const QByteArray bytes = tabSeparated(10 << 20);
    // The same seven names as the file's header but in another order, so columns cannot be matched
    // by position.
    const QStringList fields = {"Address", "City", "Company", "FirstName", "LastName", "State", "ZIP"};
    for (auto _ : state) {
        const fileimport::Table table = fileimport::parseTable(*decodeTextBytes(bytes));
        const QList<QVariantMap> records = fileimport::buildRecords(fileimport::mapFields(table.fields, fields), table.records);
        // Uses the result, so the compiler cannot discard the work as dead code.
        benchmark::DoNotOptimize(records.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(TabSeparated10MB)->Unit(benchmark::kMillisecond);

void VCards10000(benchmark::State& state)
{
    // One string holds all the cards. The doubled backslash leaves a literal \n inside the street,
    // a line break escaped within the value, and i % 20 spreads the cards over 20 groups of 500.
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-%1\r\nN:Last%1;First%1;;Dr.;\r\n"
                               "ORG:Company %1;Sales\r\nTITLE:Buyer\r\nADR;TYPE=work,pref:;Suite %1;%1 Long Street\\nBack "
                               "Gate;City%2;ST;%3;USA\r\nCATEGORIES:Group%4,All Friends\r\nEND:VCARD\r\n")
                    .arg(i)
                    .arg(i % 97)
                    .arg(10000 + i)
                    .arg(i % 20);
    for (auto _ : state) {
        const ABCardSet cards = readVCards(text, QStringLiteral("book.vcf"));
        benchmark::DoNotOptimize(cards.people.size());
    }
}
BENCHMARK(VCards10000)->Unit(benchmark::kMillisecond);

void DrawerSelectNone10000(benchmark::State& state)
{
    auto document = std::make_shared<TRDocument>(fnd::Size{3, 1}, fnd::Size{0, 0}, 0);
    QList<QVariantMap> records;
    for (int i = 0; i < 10000; ++i)
        records.push_back({{"FirstName", QStringLiteral("First%1").arg(i)}, {"LastName", QStringLiteral("Last%1").arg(i)}});
    document->addLabelDataRecords(records);
    QMainWindow window;
    // The window takes ownership of the widget.
    window.setCentralWidget(new QWidget);
    window.show();
    // Declared after the window, so it is destroyed before it.
    TRDocumentDrawer drawer(&window, [] {});
    drawer.setLabelDocument(document);
    drawer.openDrawer();
    for (auto _ : state) {
        // Untimed: each round must start with everything selected, or from the second round on
        // Select None would find nothing to clear. Emptying the undo history keeps actions from
        // piling up over the rounds.
        state.PauseTiming();
        drawer.selectAll();
        document->undoManager().removeAllActions();
        state.ResumeTiming();
        drawer.selectNone();
        QApplication::processEvents(); // the list repaints
    }
}
BENCHMARK(DrawerSelectNone10000)->Unit(benchmark::kMillisecond);

// An import of 10,000 records into a document whose drawer is open.
void DrawerImport10000(benchmark::State& state)
{
    QList<QVariantMap> records;
    for (int i = 0; i < 10000; ++i)
        records.push_back({{"FirstName", QStringLiteral("First%1").arg(i)}, {"LastName", QStringLiteral("Last%1").arg(i)}});
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    window.show();
    TRDocumentDrawer drawer(&window, [] {});
    drawer.openDrawer();
    for (auto _ : state) {
        state.PauseTiming();
        // A new document each round, so every import starts from no records instead of appending
        // to the last round's 10,000.
        auto document = std::make_shared<TRDocument>(fnd::Size{3, 1}, fnd::Size{0, 0}, 0);
        drawer.setLabelDocument(document);
        state.ResumeTiming();
        document->addLabelDataRecords(records);
        drawer.reloadData();
        // Handles the pending events inside the timed part, so work the reload left to the event
        // loop counts too.
        QApplication::processEvents();
    }
}
BENCHMARK(DrawerImport10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // These benchmarks create widgets, which need a QApplication; a QGuiApplication would not do.
    return trv::bench::runBenchmarks<QApplication>(argc, argv);
}
