// Saving and opening labels with many merge records, in both forms.
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <benchmark/benchmark.h>

namespace {

// Builds records of ten entries: an ID, a print flag and eight text fields. The index is part of
// the ID and of each field's text, as in "City 12", so no text value repeats between records.
fnd::Value records(int count)
{
    fnd::ValueArray out;
    for (int i = 0; i < count; ++i) {
        fnd::ValueDictionary r{{"__TRLABELDATAUUID", fnd::Value(QStringLiteral("UUID-%1").arg(i))},
                               {"__TRLABELDATAPRINT", fnd::Value(true)}};
        for (const char* field : {"Name", "Company", "Street", "City", "State", "ZIP", "Country", "Phone"})
            r[field] = fnd::Value(QStringLiteral("%1 %2").arg(field).arg(i));
        out.emplace_back(std::move(r));
    }
    return fnd::Value(std::move(out));
}

// The second benchmark argument picks the form, 0 being binary.
fnd::KeyedArchiver::Format format(const benchmark::State& state)
{
    return state.range(1) ? fnd::KeyedArchiver::Format::XML : fnd::KeyedArchiver::Format::Binary;
}

void Archive(benchmark::State& state)
{
    // Built before the loop, so that the time covers archiving alone.
    const fnd::Value data = records(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fnd::KeyedArchiver::archivedData(data, "trLabelData", format(state)));
    // An item is one record, which makes the rates comparable between sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Unarchive(benchmark::State& state)
{
    // The archive is made once, outside the timed loop.
    const QByteArray bytes = fnd::KeyedArchiver::archivedData(records(int(state.range(0))), "trLabelData", format(state));
    for (auto _ : state) {
        // A new unarchiver for each pass, so the time includes its construction from the bytes as
        // well as the decoding.
        fnd::KeyedUnarchiver u(bytes);
        benchmark::DoNotOptimize(u.decodeArrayForKey("trLabelData"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = double(bytes.size());
}

} // namespace

// Records, then 0 binary / 1 XML.
BENCHMARK(Archive)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
// Three sizes by two forms gives six runs.
BENCHMARK(Unarchive)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
