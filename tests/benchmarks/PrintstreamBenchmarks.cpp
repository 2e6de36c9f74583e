// The encoder on a label of each model, and the raster filter on a
// multi-page job beside CUPS's own rastertolabel on the same raster input.
//
// Wall time of a filter run moves with the machine's load, so the two filters
// are also compared in ways that hold on a busy machine:
// - Filter/interleaved runs both filters alternately (order swapped every
//   round), so both see the same load, and reports the minimum of the rounds,
//   wall time and the child's CPU time (user + system), for each;
// - Filter/instructions counts the instructions of the whole filter process
//   (start-up and dynamic linking included) under valgrind's callgrind; the
//   count does not depend on load at all. Skipped without valgrind.
// Compare with e.g.
//   build/normal/bin/printstream_benchmarks --benchmark_filter='Filter/(interleaved|instructions)'
// and the filter beside the read floor on 1,000 pages at 300 dpi with
//   build/normal/bin/printstream_benchmarks --benchmark_filter=Filter/floor
#include "FilterTestSupport.h"
#include "KVXTRVModels.h"
#include "KVXTRVProcessBitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <cstring>
#include <random>

#include <time.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// An address label's worth of dots: four lines of text (5 x 7 glyph cells
// drawn three dots to a cell dot, strokes of three dots or more) over a
// barcode-like band of bars.
void DrawLabel(std::vector<UInt8>& bits, long width, long lines, long rowBytes, unsigned seed)
{
    std::mt19937 random(seed);
    bits.assign(static_cast<std::size_t>(rowBytes * lines), 0);
    auto set = [&](long x, long y) { bits[static_cast<std::size_t>(y * rowBytes + x / 8)] |= 0x80 >> (x % 8); };
    const long scale = 3, cellWidth = 6 * scale, cellHeight = 9 * scale;
    const long textLines = std::min(4L, (lines * 3 / 4) / cellHeight);
    for (long t = 0; t < textLines; ++t) {
        const long top = scale + t * cellHeight;
        for (long left = 2 * scale; left + cellWidth < width - 2 * scale; left += cellWidth) {
            if (random() % 7 == 0)
                continue;  // a space
            const unsigned glyph = static_cast<unsigned>(random());
            for (long gy = 0; gy < 7; ++gy)
                for (long gx = 0; gx < 5; ++gx)
                    if ((glyph >> ((gy * 5 + gx) % 31)) & 1)
                        for (long y = 0; y < scale; ++y)
                            for (long x = 0; x < scale; ++x)
                                set(left + gx * scale + x, top + gy * scale + y);
        }
    }
    for (long y = lines * 3 / 4 + 2; y < lines - 2; ++y)
        for (long x = width / 10; x < width * 9 / 10; ++x)
            if ((x / 3) % 2 == (x / 11) % 2)
                set(x, y);
}

void Encode(benchmark::State& state)
{
    const KVXTRVModel& model = KVXTRVAllModels()[static_cast<std::size_t>(state.range(0))];
    // A 3-1/2 in label across the full head, drawn as the filter turns it.
    const long lines = static_cast<long>(3.5 * model.dotsPerInch);
    const long width = model.dotsPerLine;
    const long rowBytes = (width + 7) / 8;
    std::vector<UInt8> bits;
    DrawLabel(bits, width, lines, rowBytes, 7);
    KVXTRVProcessBitmap encoder(model.productID);
    for (auto _ : state) {
        if (encoder.ProcessBitmap(lines, width, rowBytes, bits.data()) != 0)
            state.SkipWithError("encoder failed");
        benchmark::DoNotOptimize(encoder.GetProcessedBytes());
    }
    state.SetLabel(model.shortName);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bits.size()));
    state.counters["labels/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["stream bytes"] = encoder.GetProcessedBytesSize();
}
BENCHMARK(Encode)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A raster job of `count` address labels of width x height dots.
void WriteLabels(const std::string& path, int count, unsigned width, unsigned height, cups_mode_t mode)
{
    std::vector<RasterPage> pages;
    for (int p = 0; p < count; ++p) {
        RasterPage page(width, height);
        DrawLabel(page.bits, page.width, page.height, page.RowBytes(), static_cast<unsigned>(p));
        pages.push_back(std::move(page));
    }
    WriteRaster(path, pages, mode);
}

// The job both filters read: 40 address labels at 203 dpi, 1 bit per dot.
constexpr int kPages = 40;

struct Job {
    TempDir dir;
    std::string raster = dir.file("job.ras");
    std::string dymoPPD;
    Job()
    {
        WriteLabels(raster, kPages, 710, 228, CUPS_RASTER_WRITE_COMPRESSED);  // 3-1/2 x 1-1/8 in at 203 dpi
        // rastertolabel's own DYMO PPD, compiled from CUPS's sample drivers.
        const std::string command = "ppdc -d " + dir.path() + " /usr/share/cups/drv/sample.drv >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0 && access(dir.file("dymo.ppd").c_str(), R_OK) == 0)
            dymoPPD = dir.file("dymo.ppd");
    }
};

Job& TheJob()
{
    static Job job;
    return job;
}

struct FilterTimes {
    double wallMs = 0;
    double cpuMs = 0;  // the child's user + system time
};

double Ms(const timeval& t)
{
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs a filter with its output into a pipe that a reader drains, as the
// print service's backend does (toPipe), or into /dev/null; messages to
// /dev/null. With a launcher (e.g. valgrind and its options), the filter runs
// under it.
bool RunFilterOnce(const std::string& program, const std::string& ppd, const std::string& input, bool toPipe,
                   FilterTimes* times = nullptr, const std::vector<std::string>& launcher = {})
{
    int out[2];
    if (toPipe ? pipe(out) != 0 : (out[0] = open("/dev/null", O_RDONLY), out[1] = open("/dev/null", O_WRONLY)) < 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PPD=", 4) != 0)
            env.emplace_back(*e);
    env.push_back("PPD=" + ppd);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = launcher;
    for (const char* a : {program.c_str(), "1", "user", "title", "1", ""})
        args.emplace_back(a);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[65536];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);
    int status = 1;
    rusage usage {};
    if (spawned)
        wait4(pid, &status, 0, &usage);
    if (times) {
        times->wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        times->cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
    }
    return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string kRasterToLabel = "/usr/lib/cups/filter/rastertolabel";

void RunFilterBenchmark(benchmark::State& state, const std::string& program, const std::string& ppd)
{
    Job& job = TheJob();
    if (ppd.empty()) {
        state.SkipWithError("no PPD for this filter (ppdc missing?)");
        return;
    }
    for (auto _ : state) {
        if (!RunFilterOnce(program, ppd, job.raster, state.range(0) == 1)) {
            state.SkipWithError(("filter failed: " + program).c_str());
            break;
        }
    }
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPages, benchmark::Counter::kIsRate);
}

void FilterOurs(benchmark::State& state)
{
    RunFilterBenchmark(state, FilterPath(), PPDPath(2));
}

void FilterRasterToLabel(benchmark::State& state)
{
    RunFilterBenchmark(state, kRasterToLabel, TheJob().dymoPPD);
}

// Argument 1: output into a pipe, as under the print service; 0: into /dev/null.
BENCHMARK(FilterOurs)->Name("Filter/rastertokvxtrv")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FilterRasterToLabel)->Name("Filter/rastertolabel")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the N runners in turns, the order moved on every round, so each sees
// the same load; best holds each one's least disturbed run (wall and CPU).
// False, the benchmark skipped, when a run fails.
template <int N>
bool RunInTurns(benchmark::State& state, FilterTimes (&best)[N], const std::function<bool(int, FilterTimes&)>& run)
{
    for (FilterTimes& b : best)
        b.wallMs = b.cpuMs = 1e300;
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < N; ++k) {
            const int which = (round + k) % N;
            FilterTimes times;
            if (!run(which, times)) {
                state.SkipWithError("a reader or filter failed");
                return false;
            }
            best[which].wallMs = std::min(best[which].wallMs, times.wallMs);
            best[which].cpuMs = std::min(best[which].cpuMs, times.cpuMs);
        }
        ++round;
    }
    return true;
}

// Both filters in turns, into a pipe (argument 1) or /dev/null (0); the
// counters are the minima over the rounds (in ms), the least disturbed run of each.
void FilterInterleaved(benchmark::State& state)
{
    Job& job = TheJob();
    if (job.dymoPPD.empty()) {
        state.SkipWithError("no PPD for rastertolabel (ppdc missing?)");
        return;
    }
    const std::string programs[2] = {FilterPath(), kRasterToLabel};
    const std::string ppds[2] = {PPDPath(2), job.dymoPPD};
    FilterTimes best[2];
    const bool toPipe = state.range(0) == 1;
    if (!RunInTurns(state, best, [&](int which, FilterTimes& times) {
            return RunFilterOnce(programs[which], ppds[which], job.raster, toPipe, &times);
        }))
        return;
    state.counters["ours_wall_min"] = best[0].wallMs;
    state.counters["label_wall_min"] = best[1].wallMs;
    state.counters["ours_cpu_min"] = best[0].cpuMs;
    state.counters["label_cpu_min"] = best[1].cpuMs;
    state.counters["wall_ratio"] = best[0].wallMs / best[1].wallMs;
}
BENCHMARK(FilterInterleaved)->Name("Filter/interleaved")->Arg(1)->Arg(0)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read floor: 1,000 address labels at 300 dpi, uncompressed as the print
// service's own filters write them, read row by row with cupsRasterReadPixels
// and nothing else, beside both filters on the same job for an M4. The
// counters are minima over the rounds (ms, wall and CPU), and the two ratios
// the filter is held to: ours over the floor, ours over rastertolabel.
constexpr int kFloorPages = 1000;

struct FloorJob {
    TempDir dir;
    std::string raster = dir.file("floor.ras");
    FloorJob()
    {
        WriteLabels(raster, kFloorPages, 1050, 338, CUPS_RASTER_WRITE);  // 3-1/2 x 1-1/8 in at 300 dpi
    }
};

double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Every row of every page, one cupsRasterReadPixels call each; false when
// the file cannot be read.
bool ReadRowByRow(const std::string& path, FilterTimes& times)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    cups_page_header2_t header;
    std::vector<UInt8> row;
    unsigned long rows = 0;
    while (raster && cupsRasterReadHeader2(raster, &header)) {
        row.resize(header.cupsBytesPerLine);
        for (unsigned y = 0; y < header.cupsHeight && cupsRasterReadPixels(raster, row.data(), header.cupsBytesPerLine); ++y)
            ++rows;
    }
    benchmark::DoNotOptimize(rows);
    if (raster)
        cupsRasterClose(raster);
    close(fd);
    times.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    times.cpuMs = CpuMs() - cpuStart;
    return raster != nullptr;
}

void FilterFloor(benchmark::State& state)
{
    static FloorJob job;
    const std::string dymoPPD = TheJob().dymoPPD;
    if (dymoPPD.empty()) {
        state.SkipWithError("no PPD for rastertolabel (ppdc missing?)");
        return;
    }
    FilterTimes best[3];
    if (!RunInTurns(state, best, [&](int which, FilterTimes& times) {
            return which == 0 ? ReadRowByRow(job.raster, times)
                : which == 1  ? RunFilterOnce(FilterPath(), PPDPath(4), job.raster, true, &times)
                              : RunFilterOnce(kRasterToLabel, dymoPPD, job.raster, true, &times);
        }))
        return;
    state.counters["floor_wall_min"] = best[0].wallMs;
    state.counters["ours_wall_min"] = best[1].wallMs;
    state.counters["label_wall_min"] = best[2].wallMs;
    state.counters["floor_cpu_min"] = best[0].cpuMs;
    state.counters["ours_cpu_min"] = best[1].cpuMs;
    state.counters["label_cpu_min"] = best[2].cpuMs;
    state.counters["ours_per_floor"] = best[1].wallMs / best[0].wallMs;  // held to 1.15 at most
    state.counters["ours_per_label"] = best[1].wallMs / best[2].wallMs;  // held to 0.5 at most
    state.counters["ours_per_floor_cpu"] = best[1].cpuMs / best[0].cpuMs;
    state.counters["ours_per_label_cpu"] = best[1].cpuMs / best[2].cpuMs;
}
BENCHMARK(FilterFloor)->Name("Filter/floor")->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Instructions of one whole filter process, from callgrind's summary; 0 when
// valgrind did not run.
double CountInstructions(const std::string& program, const std::string& ppd, const std::string& input,
                         const std::string& logPath)
{
    const std::string valgrind = "/usr/bin/valgrind";
    if (access(valgrind.c_str(), X_OK) != 0)
        return 0;
    const std::vector<std::string> launcher = {valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                               "--log-file=" + logPath};
    if (!RunFilterOnce(program, ppd, input, true, nullptr, launcher))
        return 0;
    std::ifstream log(logPath);
    std::string line;
    while (std::getline(log, line)) {
        const auto at = line.find("refs:");
        if (at == std::string::npos)
            continue;
        std::string digits;
        for (char c : line.substr(at + 5))
            if (c >= '0' && c <= '9')
                digits += c;
        return digits.empty() ? 0 : std::stod(digits);
    }
    return 0;
}

void FilterInstructions(benchmark::State& state)
{
    Job& job = TheJob();
    if (job.dymoPPD.empty()) {
        state.SkipWithError("no PPD for rastertolabel (ppdc missing?)");
        return;
    }
    double ours = 0, label = 0;
    for (auto _ : state) {
        ours = CountInstructions(FilterPath(), PPDPath(2), job.raster, job.dir.file("ours.log"));
        label = CountInstructions(kRasterToLabel, job.dymoPPD, job.raster, job.dir.file("label.log"));
    }
    if (ours == 0 || label == 0) {
        state.SkipWithError("valgrind missing or failed");
        return;
    }
    state.counters["ours_instructions"] = ours;
    state.counters["label_instructions"] = label;
    state.counters["instruction_ratio"] = ours / label;
}
BENCHMARK(FilterInstructions)->Name("Filter/instructions")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
