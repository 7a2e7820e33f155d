// One monitoring pass on the fake platform, on its longest road: no
// suspension, no corner, a frontmost process that is not listed, so the pass
// goes on to the system's sleep setting and the own idle timer. The counters
// show what a pass asks of the process service: one frontmost query, no walk.
#include <benchmark/benchmark.h>

#include "tests/support/Program.h"

namespace {

struct PassBench {
    PassBench() {
        program.fake.processes.setRunning({"Finder", "Mail", "Keynote", "Safari"});
        program.fake.processes.setFrontmost("Safari");
        program.fake.power.setMinutesToSleep(30);
        program.fake.idle.setIdleSeconds(90);
        program.storeSettings({{"suspendedApps", "Mail<|>Keynote<|>Preview<|>"}, {"TimerActive", "true"}});
        program.start();
        program.advance(500);  // the first pass takes the pointer's position
    }
    void report(benchmark::State& state, int walksBefore, int frontsBefore) {
        const double passes = static_cast<double>(state.iterations());
        state.counters["frontmost_queries_per_pass"] = (program.fake.processes.frontmostCount() - frontsBefore) / passes;
        state.counters["process_walks_per_pass"] = (program.fake.processes.walkCount() - walksBefore) / passes;
    }
    Program program;
};

// The pass itself, called as TimerMain's handler calls it.
void BM_Pass(benchmark::State& state) {
    PassBench bench;
    WindowPreferences& window = bench.program.mainWindow();
    const int walks = bench.program.fake.processes.walkCount();
    const int fronts = bench.program.fake.processes.frontmostCount();
    for (auto _ : state) window.main();
    bench.report(state, walks, fronts);
}
BENCHMARK(BM_Pass);

// The same through the event loop: TimerMain fires, runs the pass and arms itself again.
void BM_PassThroughTheLoop(benchmark::State& state) {
    PassBench bench;
    const int walks = bench.program.fake.processes.walkCount();
    const int fronts = bench.program.fake.processes.frontmostCount();
    for (auto _ : state) bench.program.advance(500);
    bench.report(state, walks, fronts);
}
BENCHMARK(BM_PassThroughTheLoop);

}  // namespace
