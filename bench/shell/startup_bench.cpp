// Start-up to the first painted window, beside a bare Qt window that paints
// one label, both headless on Qt's offscreen platform.
#include "platform/device/device.h"
#include "resources/resources.h"
#include "shell/app.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>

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
    static char dir[] = "/tmp/mebirako-bench-XXXXXX";
    static bool made = false;
    if (!made && mkdtemp(dir)) {
        made = true;
        setenv("MEBIRAKO_STORE", (std::string(dir) + "/pim.vol").c_str(), 1);
    }
}

// The whole program: start-up, the first paint, and the close that the
// driver sends as soon as the program is idle.
void BM_StartupFirstPaint(benchmark::State &state)
{
    EnsureApplication();
    UseTemporaryStore();
    for (auto _ : state) {
        std::string out, errors;
        const int code = DriveProgram(WinMain, ProgramResources(), "", &out, &errors);
        if (code != 0)
            state.SkipWithError(errors.c_str());
    }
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

}  // namespace
