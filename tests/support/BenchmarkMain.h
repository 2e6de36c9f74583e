// The benchmarks' one main: an offscreen application of the kind the
// benchmark needs, and settings of the run's own, written out while their
// folder is still there, so that no run reads or changes the user's.
#pragma once

#include "UserDefaults.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace trv::bench {

struct BenchmarkRun {
    QString settingsFolder;            // empty: a temporary folder of the run's own
    std::function<void()> beforeRun;   // once the application stands
    std::function<void()> afterRun;    // before the settings are written out
};

template <class Application>
int runBenchmarks(int argc, char** argv, const BenchmarkRun& run = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = run.settingsFolder.isEmpty() ? temporary.path() : run.settingsFolder;
    fnd::UserDefaults::setStandardSettingsPath(folder + "/defaults.ini");
    if (run.beforeRun)
        run.beforeRun();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (run.afterRun)
        run.afterRun();
    fnd::UserDefaults::standard().synchronize();
    return 0;
}

} // namespace trv::bench
