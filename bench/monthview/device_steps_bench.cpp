// A month step and a selection move as a person makes them: through the
// device, from the command to the repainted screen, over the calendar of
// 100,000 events and 2,000 series over five years (the generator's), from
// March 2025.
#include "bench/common/bench_store.h"
#include "monthview/main_window.h"
#include "platform/device/device.h"
#include "resources/resources.h"
#include "shell/app.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A copy of the calendar's store for the program, which may write to it;
// "" when it cannot be made.
std::string DeviceStore()
{
    static std::string path;
    if (!path.empty())
        return path;
    const std::string made = CalendarStore(100000, 2000, "2023-01-01", "2027-12-31");
    std::error_code failed;
    const std::string copy = BenchDirectory() + "/device.vol";
    if (made.empty() || !std::filesystem::copy_file(made, copy, std::filesystem::copy_options::overwrite_existing,
                                                    failed))
        return path;
    return path = copy;
}

// The seconds of one run of the program from its start over script to its
// end; negative when the run failed.
double RunScript(const std::string &script)
{
    std::string output, errors;
    const auto start = std::chrono::steady_clock::now();
    const int code = DriveProgram(WinMain, ProgramResources(), script, &output, &errors);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return code == 0 ? seconds : -1;
}

// Runs the program with `steps` commands, forward ones and then as many
// back, and without them: each iteration's time is the difference over the
// steps.
void StepThroughDevice(benchmark::State &state, const std::string &forward, const std::string &back)
{
    const std::string store = DeviceStore();
    if (store.empty()) {
        state.SkipWithError("the store could not be made");
        return;
    }
    setenv("MEBIRAKO_STORE", store.c_str(), 1);
    setenv("MEBIRAKO_NOW", "2025-03-10T12:00", 1);
    const int steps = 24;
    std::string script;
    for (int i = 0; i < steps; i++)
        script += (i < steps / 2 ? forward : back) + "\n";
    RunScript("");  // the font configuration and the store's pages, once
    for (auto _ : state) {
        const double bare = RunScript(""), stepped = RunScript(script);
        if (bare < 0 || stepped < 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(std::max(0.0, (stepped - bare) / steps));
    }
    unsetenv("MEBIRAKO_NOW");
    unsetenv("MEBIRAKO_STORE");
}

void BM_MonthStepThroughDevice(benchmark::State &state)
{
    StepThroughDevice(state, "command " + std::to_string(IDC_NEXT_MONTH),
                      "command " + std::to_string(IDC_PREV_MONTH));
}
BENCHMARK(BM_MonthStepThroughDevice)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// Right then Left, inside the month.
void BM_SelectionMoveThroughDevice(benchmark::State &state)
{
    StepThroughDevice(state, "key Right", "key Left");
}
BENCHMARK(BM_SelectionMoveThroughDevice)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
