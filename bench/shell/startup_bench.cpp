// Start-up to the first painted window, beside a bare Qt window that paints
// one label, both headless on Qt's offscreen platform.
#include "bench/common/bench_store.h"
#include "platform/device/device.h"
#include "resources/resources.h"
#include "shell/app.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "mebirako-bench";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A store of its own, so that the figure never depends on the user's data.
void UseTemporaryStore()
{
    if (!BenchDirectory().empty())
        setenv("MEBIRAKO_STORE", (BenchDirectory() + "/startup.vol").c_str(), 1);
}

// One start of the program to its first paint, and the close that the
// driver sends as soon as the program is idle. Returns the exit code.
int StartOnce(std::string *errors)
{
    std::string out;
    return DriveProgram(WinMain, ProgramResources(), "", &out, errors);
}

// The program's start, after one start outside the measurement: the
// process's first start also loads the font configuration, which a desktop
// session has done long before.
void BM_StartupFirstPaint(benchmark::State &state)
{
    EnsureApplication();
    UseTemporaryStore();
    std::string errors;
    StartOnce(&errors);
    for (auto _ : state)
        if (StartOnce(&errors) != 0)
            state.SkipWithError(errors.c_str());
}
BENCHMARK(BM_StartupFirstPaint)->Unit(benchmark::kMillisecond);

class PaintedLabel : public QLabel {
public:
    using QLabel::QLabel;
    bool painted = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        painted = true;
    }
};

// The yardstick: a bare window with one label, shown until it has painted.
void BM_BareQtWindow(benchmark::State &state)
{
    EnsureApplication();
    for (auto _ : state) {
        QWidget window;
        window.resize(480, 640);
        auto *label = new PaintedLabel(QStringLiteral("Mebirako"), &window);
        label->move(10, 10);
        window.show();
        while (!label->painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        benchmark::DoNotOptimize(label->painted);
    }
}
BENCHMARK(BM_BareQtWindow)->Unit(benchmark::kMillisecond);

// Whole processes from exec to the first paint and out again: the program
// (headless, closing as soon as it is idle) beside the bare window. Both
// pay for starting Qt and loading the font configuration, as a user's start
// does.
void RunProcess(benchmark::State &state, const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execv(args[0], args.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError(("failed: " + argv[0]).c_str());
    }
}

void BM_ProcessStartupProgram(benchmark::State &state)
{
    UseTemporaryStore();
    static const std::string script = [] {
        const std::string path = BenchDirectory() + "/empty-script";
        FILE *f = fopen(path.c_str(), "w");
        if (f != nullptr)
            fclose(f);
        return path;
    }();
    RunProcess(state, {BesideBench("mebirako-drive"), script});
}
BENCHMARK(BM_ProcessStartupProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessStartupBareWindow(benchmark::State &state)
{
    RunProcess(state, {BesideBench("bare-window")});
}
BENCHMARK(BM_ProcessStartupBareWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
