#pragma once

// The main function of the benchmarks that build widgets: offscreen, with
// the settings and the session log in a private, throw-away home under the
// application's names. `before` prints the paired figures ahead of Google
// Benchmark's own runs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace bench {

inline int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& before) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TOVRIN"));
    QCoreApplication::setApplicationName(QStringLiteral("TovrinMeasurement"));
    before();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
