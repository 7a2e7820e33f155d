// The settings store's two file operations: a rewrite of the program's six
// keys (done on every mouse movement over the main window) and opening.

#include <benchmark/benchmark.h>

#include "platform/fake/FakeFiles.h"
#include "settings/PreferencesItem.h"

namespace {

void fillSixKeys(PreferencesItem& store) {
    store.SetPrefNumber("SleepSpot", 2);
    store.SetPrefNumber("NeverSleepSpot", 3);
    store.SetPrefBoolean("TimerActive", true);
    store.SetPrefString("suspendedApps", "Safari<|>Keynote<|>VLC<|>Caf\xC3\xA9<|>");
    store.SetPrefBoolean("screenDimActive", false);
    store.SetPrefBoolean("screenLockActive", true);
}

void BM_WritePrefFile(benchmark::State& state) {
    FakeFiles files;
    PreferencesItem store(files);
    store.initApplicationSupportPrefFile("Slumbrix");
    fillSixKeys(store);
    for (auto _ : state)
        store.WritePrefFile();
}
BENCHMARK(BM_WritePrefFile);

void BM_OpenPrefFile(benchmark::State& state) {
    FakeFiles files;
    {
        PreferencesItem store(files);
        store.initApplicationSupportPrefFile("Slumbrix");
        fillSixKeys(store);
        store.WritePrefFile();
    }
    for (auto _ : state) {
        PreferencesItem store(files);
        store.initApplicationSupportPrefFile("Slumbrix");
        benchmark::DoNotOptimize(store.GetPrefNumber("SleepSpot", 2));
    }
}
BENCHMARK(BM_OpenPrefFile);

}  // namespace
