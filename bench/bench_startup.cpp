// Start-up: the time from main to the first painted main window, on the
// simulator, offscreen, each run a whole process of its own, against the
// same time of a bare QApplication with an empty QMainWindow (the floor).
// The program's run and the floor's alternate; the figures are the medians
// with their minimum and maximum. Goal: the program's median <= 500 ms.
//
// The parent runs this program again as its children: "--child program"
// starts the application as its main does, "--child floor" the bare window.
// Each child prints the milliseconds from its main to the end of its first
// paint and ends there. The children get private settings, data and runtime
// folders, never the user's.
#include "app/launch/program_entry.h"
#include "bench/paired_timing.h"
#include "desktop/window/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPairs = 11;
constexpr double kGoalMs = 500.0;

// Ends the process's event loop once the window has finished its first
// paint, printing the milliseconds since start.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* window, Clock::time_point start) : QObject(window), start_(start) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] {
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
                std::printf("%.3f\n", ms);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Clock::time_point start_;
    bool seen_ = false;
};

int runProgramChild(char* program, Clock::time_point start) {
    char* arguments[] = {program, nullptr};
    return tovrin::desktop::runProgram(
        1, arguments, [start](tovrin::desktop::MainWindow& window) { new FirstPaintWatcher(&window, start); });
}

int runFloorChild(int argc, char* argv[], Clock::time_point start) {
    QApplication application(argc, argv);
    QMainWindow window;
    new FirstPaintWatcher(&window, start);
    window.show();
    return QApplication::exec();
}

struct ChildRun {
    double mainToPaintMs = 0.0;
    double wholeProcessMs = 0.0;
};

std::optional<ChildRun> runChild(const QString& program, const QString& kind, const QTemporaryDir& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer whole;
    whole.start();
    process.start(program, {QStringLiteral("--child"), kind});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fputs(process.readAllStandardError().constData(), stderr);
        return std::nullopt;
    }
    ChildRun run;
    run.wholeProcessMs = static_cast<double>(whole.nsecsElapsed()) * 1e-6;
    bool read = false;
    run.mainToPaintMs = process.readAllStandardOutput().trimmed().toDouble(&read);
    return read ? std::optional<ChildRun>(run) : std::nullopt;
}

void printSpread(const char* label, const std::vector<double>& values) {
    const benchtiming::Spread spread = benchtiming::spreadOf(values);
    std::printf("%s: %.1f ms (median of %zu runs; min %.1f ms, max %.1f ms)\n", label, spread.median, values.size(),
                spread.minimum, spread.maximum);
}

} // namespace

int main(int argc, char* argv[]) {
    const Clock::time_point start = Clock::now();
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "program") == 0) {
            return runProgramChild(argv[0], start);
        }
        return runFloorChild(argc, argv, start);
    }

    QCoreApplication application(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> program;
    std::vector<double> floor;
    std::vector<double> programWhole;
    std::vector<double> floorWhole;
    std::vector<double> ratios;
    for (int pair = 0; pair < kPairs; ++pair) {
        QTemporaryDir home; // a fresh first start every time, as a new user gets it
        const std::optional<ChildRun> programRun = runChild(self, QStringLiteral("program"), home);
        const std::optional<ChildRun> floorRun = runChild(self, QStringLiteral("floor"), home);
        if (!programRun || !floorRun) {
            std::fputs("bench_startup: a child did not start, paint and end\n", stderr);
            return 1;
        }
        program.push_back(programRun->mainToPaintMs);
        floor.push_back(floorRun->mainToPaintMs);
        programWhole.push_back(programRun->wholeProcessMs);
        floorWhole.push_back(floorRun->wholeProcessMs);
        ratios.push_back(programRun->mainToPaintMs / floorRun->mainToPaintMs);
    }
    printSpread("main to first paint, TovrinMeasurement on the simulator", program);
    printSpread("main to first paint, bare QApplication + empty QMainWindow (floor)", floor);
    printSpread("whole process, TovrinMeasurement", programWhole);
    printSpread("whole process, floor", floorWhole);
    const benchtiming::Spread ratio = benchtiming::spreadOf(ratios);
    std::printf("TovrinMeasurement / floor: %.2fx (median of %d pairs; min %.2fx, max %.2fx)\n", ratio.median, kPairs,
                ratio.minimum, ratio.maximum);
    const double median = benchtiming::spreadOf(program).median;
    std::printf("goal: main to first paint <= %.0f ms: %.1f ms, %.2f of the goal: %s\n", kGoalMs, median,
                median / kGoalMs, median <= kGoalMs ? "met" : "MISSED");
    return 0;
}
