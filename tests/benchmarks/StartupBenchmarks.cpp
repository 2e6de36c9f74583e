// TavrelDesigner's start, as a user starts it: from the program's launch to
// its first pass of the event loop with the window shown, with the built-in
// templates installed already and three simulated printers attached. The
// first walk of the printers (traced with the trace keys held) happens on
// that pass, right after the window came up. Goal: under 500 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Milliseconds until the first printer walk, or a negative number when the program never got there.
double timeOneStart(const QProcessEnvironment& environment)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProgram(QStringLiteral(TRV_BINARY_DIR "/bin/TavrelDesigner"));
    program.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    program.start();
    QByteArray seen;
    double elapsed = -1;
    while (clock.elapsed() < 10000 && program.waitForReadyRead(10000)) {
        seen += program.readAllStandardError();
        if (seen.contains("OSStatus KVXTRV_FindNext(")) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    program.kill();
    program.waitForFinished();
    return elapsed;
}

void BM_StartToFirstWindow(benchmark::State& state)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TRV_SIMULATED_USB"), QStringLiteral("M2,M2,M4:") + home.filePath(QStringLiteral("out")));
    environment.insert(QStringLiteral("TRV_MODIFIER_KEYS"), QStringLiteral("0x1100"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    if (timeOneStart(environment) < 0) { // installs the templates
        state.SkipWithError("TavrelDesigner did not start");
        return;
    }
    for (auto _ : state) {
        double ms = timeOneStart(environment);
        if (ms < 0) {
            state.SkipWithError("TavrelDesigner did not start");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartToFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
