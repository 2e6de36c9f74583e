// A batch of merge labels printed on a simulated M2, two ways: from the
// document window as the user prints it (records tab, drawer open, the
// printing sheet's OK), and the print queue alone, fed the same labels.
// Reports the seconds of the run and the process's peak memory. Goals: 4,000
// records from the window within 4.2 times the time of 1,000, the window
// within 1.5 times the queue alone, and the peak at 4,000 within 30 MB of
// the peak at 1,000. The peak is the process's, so take each size in its own
// run (50 is the smoke test's size):
//   print_run_benchmarks --benchmark_filter='Window/1000/'
#include "BenchmarkLabels.h"
#include "BenchmarkMain.h"
#include "BenchmarkMemory.h"
#include "BusChoice.h"
#include "KVXTavrelPrinter.h"
#include "NotificationCenter.h"
#include "SimulatedBus.h"
#include "TRApplicationController.h"
#include "TRDocument.h"
#include "TRPrintQueue.h"
#include "TRPrintView.h"
#include "TRPrintingNotifications.h"
#include "TRPrintingRoads.h"
#include "TRStartup.h"
#include "TRWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The application as it runs, over one simulated M2.
struct Application {
    Application()
    {
        bus->plug(printer);
        usb::setBusOverride(bus);
        TRInstallShellServices();
        controller = TRApplicationController::sharedController();
        controller->rebuildPrinterList();
    }
    ~Application() { usb::setBusOverride(nullptr); }
    QString printerID() const { return controller->printers().value(0); }
    bool runOver() const { return finished && !printer->isOpen(); }

    std::shared_ptr<usb::SimulatedBus> bus = std::make_shared<usb::SimulatedBus>();
    std::shared_ptr<usb::SimulatedPrinter> printer = bus->makePrinter("M2");
    TRApplicationController* controller = nullptr;
    bool finished = false;
    fnd::ScopedObserver finishedObserver{fnd::NotificationCenter::defaultCenter(),
                                         fnd::NotificationCenter::defaultCenter().addObserver(
                                             TRPrintingFinishedNotification, [this](const fnd::Notification&) { finished = true; })};
};

Application& application()
{
    static Application app;
    return app;
}

// Times one run: print() queues the labels, the run ends when the printer
// has printed them and is closed again.
template <typename Print>
void timeRun(benchmark::State& state, Application& app, Print print)
{
    for (auto _ : state) {
        const double startMb = residentMb();
        const std::size_t before = app.printer->labelCount();
        app.finished = false;
        QElapsedTimer clock;
        clock.start();
        print();
        while (!app.runOver()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        state.counters["seconds"] = double(clock.nsecsElapsed()) / 1e9;
        state.counters["peak_MB"] = double(peakRssKb()) / 1024.0;
        state.counters["peak_above_start_MB"] = double(peakRssKb()) / 1024.0 - startMb;
        state.counters["labels"] = double(app.printer->labelCount() - before);
    }
}

// Print from the window: the records tab with its drawer, then the sheet's OK.
void BM_Window(benchmark::State& state)
{
    Application& app = application();
    std::shared_ptr<TRDocument> doc = addressLabel(int(state.range(0)));
    app.controller->addDocument(doc);
    auto* window = dynamic_cast<TRWindowController*>(TRDocumentWindow::shared());
    if (!window) {
        state.SkipWithError("no document window");
        return;
    }
    window->tabView()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    timeRun(state, app, [window] { TRPrintSheetDidEnd(*window, 1); });
}
BENCHMARK(BM_Window)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kSecond)->Iterations(1);

// The same labels rendered and handed to the printer's queue, nothing else.
void BM_QueueAlone(benchmark::State& state)
{
    Application& app = application();
    std::shared_ptr<TRDocument> doc = addressLabel(int(state.range(0)));
    std::shared_ptr<TRPrintQueueInterface> queue = app.controller->queueForPrinter(app.printerID());
    const int dpi = app.controller->printerDPI(app.printerID());
    timeRun(state, app, [&] {
        queue->holdRun(true);
        queueMarkedLabels(*doc, *queue, dpi);
        queue->holdRun(false);
    });
}
BENCHMARK(BM_QueueAlone)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Templates, labels and settings of this run only.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    trv::bench::BenchmarkRun run;
    run.settingsFolder = home.path();
    run.afterRun = [] {
        if (TRApplicationController* controller = TRApplicationController::existingController())
            controller->applicationWillTerminate();
    };
    return trv::bench::runBenchmarks<QApplication>(argc, argv, run);
}
