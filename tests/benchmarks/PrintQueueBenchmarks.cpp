// Direct printing of a long batch to a simulated M4: every record rendered at
// 300 dpi and queued on the printer's queue while the run prints the first
// ones (the second argument 1: with the queue paused until the last one).
// Reports the time from the start to the first label's bytes on the
// wire, the time per label and the memory the batch adds to the process:
//   print_queue_benchmarks --benchmark_filter='Batch/1000/0'
#include "BenchmarkLabels.h"
#include "BenchmarkMain.h"
#include "BenchmarkMemory.h"
#include "BusChoice.h"
#include "KVXTavrelPrinter.h"
#include "NotificationCenter.h"
#include "SimulatedBus.h"
#include "TRDocument.h"
#include "TRPrintQueue.h"
#include "TRPrintingNotifications.h"
#include "TRPrintingRoads.h"

#include <QGuiApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void BM_Batch(benchmark::State& state)
{
    const int records = int(state.range(0));
    auto bus = std::make_shared<usb::SimulatedBus>();
    auto printer = bus->makePrinter("M4");
    bus->plug(printer);
    usb::setBusOverride(bus);
    KVXTRV_Initialize(nullptr, 0);
    KVXTRV_LabelPrinterRef ref = nullptr;
    char id[KVXTRV_PRINTER_ID_SIZE + 2] = {};
    KVXTRV_FindNext(&ref);
    KVXTRV_GetIDFromReference(ref, id);
    auto doc = addressLabel(records);
    bool finished = false;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(TRPrintingFinishedNotification,
                                                                      [&](const fnd::Notification&) { finished = true; });

    for (auto _ : state) {
        auto queue = TRPrintQueue::create(QString::fromUtf8(id));
        const double before = residentMb();
        // A label's bytes are thousands; the open's status exchange a few.
        std::atomic<long> firstLabelUs{-1};
        std::atomic<bool> watching{true};
        const auto start = Clock::now();
        std::thread watcher([&] {
            while (watching && firstLabelUs < 0) {
                if (printer->receivedCount() > 2000)
                    firstLabelUs = long(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });

        queue->holdRun(true);
        // Paused: every label of the batch waits in the queue at once.
        const bool paused = state.range(1) != 0;
        if (paused)
            queue->pauseQueue();
        queueMarkedLabels(*doc, *queue, 300);
        queue->holdRun(false);
        if (paused)
            queue->resumeQueue();
        while (!finished || printer->isOpen()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        const double elapsedMs = double(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()) / 1000.0;
        watching = false;
        watcher.join();
        state.counters["first_label_ms"] = double(firstLabelUs) / 1000.0;
        state.counters["ms_per_label"] = elapsedMs / records;
        state.counters["peak_above_start_MB"] = double(peakRssKb()) / 1024.0 - before;
        state.counters["labels"] = double(printer->labelCount());
    }
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    KVXTRV_Finalize();
    usb::setBusOverride(nullptr);
}
BENCHMARK(BM_Batch)->Args({100, 0})->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return trv::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
