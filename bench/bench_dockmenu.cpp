// Building the Dock menu: the Dock asks the started program for it each time
// the user opens the icon's menu.
#include <benchmark/benchmark.h>

#include "app/MyCarbonApplicationEventsMBS.h"
#include "tests/support/Program.h"

namespace {

void BM_RequestDockMenu(benchmark::State& state) {
    Program program;
    program.start();
    program.app().chooseMenuItem("SleepSuspendSleepfor1hour");
    program.advance(500);  // a pass stores the mark
    for (auto _ : state) {
        const MenuMBS* menu = program.fake.appEvents.requestDockMenu();
        benchmark::DoNotOptimize(menu);
    }
}
BENCHMARK(BM_RequestDockMenu);

}  // namespace
