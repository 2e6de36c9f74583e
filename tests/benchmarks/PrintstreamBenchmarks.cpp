// The encoder on a label of each model, and the raster filter on a
// multi-page job beside CUPS's own rastertolabel on the same raster input.
#include "FilterTestSupport.h"
#include "KVXTRVModels.h"
#include "KVXTRVProcessBitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <spawn.h>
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

// The job both filters read: 40 address labels at 203 dpi, 1 bit per dot.
constexpr int kPages = 40;

struct Job {
    TempDir dir;
    std::string raster = dir.file("job.ras");
    std::string dymoPPD;
    Job()
    {
        std::vector<RasterPage> pages;
        for (int p = 0; p < kPages; ++p) {
            RasterPage page(710, 228);  // 3-1/2 x 1-1/8 in at 203 dpi
            DrawLabel(page.bits, page.width, page.height, page.RowBytes(), static_cast<unsigned>(p));
            pages.push_back(std::move(page));
        }
        WriteRaster(raster, pages, CUPS_RASTER_WRITE_COMPRESSED);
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

// Runs a filter with its output into a pipe that a reader drains, as the
// print service's backend does (toPipe), or into /dev/null; messages to /dev/null.
bool RunFilterOnce(const std::string& program, const std::string& ppd, const std::string& input, bool toPipe)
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
    std::string args[] = {program, "1", "user", "title", "1", ""};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), args[5].data(),
                    nullptr};
    pid_t pid;
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char buffer[65536];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);
    int status = 1;
    if (spawned)
        waitpid(pid, &status, 0);
    return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    RunFilterBenchmark(state, "/usr/lib/cups/filter/rastertolabel", TheJob().dymoPPD);
}

// Argument 1: output into a pipe, as under the print service; 0: into /dev/null.
BENCHMARK(FilterOurs)->Name("Filter/rastertokvxtrv")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FilterRasterToLabel)->Name("Filter/rastertolabel")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
