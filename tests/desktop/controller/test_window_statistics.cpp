// The live cards' window statistics through the controller: any window the
// cards may ask for is answered, clamped to what the engine accepts, and a
// window that is not a number gives nothing instead of an exception.
#include "controller_rig.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace testsupport;
using tovrin::WindowStatistics;

// Runs a preview on the controller rig, feeds ten batches of samples and asks the controller for a
// window. The answer must equal what the engine gives for the clamped window, or all-zero
// statistics where the row expects no answer.
Q_DECLARE_METATYPE(std::string)

namespace {

// Exact comparison of doubles works because both sides come from the same samples; a NaN in a
// compared field would make it false.
bool same(const WindowStatistics& a, const WindowStatistics& b) {
    return a.count == b.count && a.minimum == b.minimum && a.maximum == b.maximum && a.mean == b.mean &&
           a.rms == b.rms && a.standardDeviation == b.standardDeviation && a.flags == b.flags;
}

} // namespace

class WindowStatisticsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before the first test, so standard paths already point to Qt's test locations when the
    // rig starts.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void anyWindowIsAnswered_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("engineWindow"); // 0: all-zero statistics
        QTest::addColumn<std::string>("channel");
        QTest::newRow("inside") << 0.5 << 0.5 << kBridgeA;
        QTest::newRow("below 0.1 s: clamped") << 0.05 << 0.1 << kBridgeA;
        QTest::newRow("above 60 s: clamped") << 61.0 << 60.0 << kBridgeA;
        QTest::newRow("negative: clamped") << -3.0 << 0.1 << kBridgeA;
        QTest::newRow("not a number") << std::nan("") << 0.0 << kBridgeA;
        // Infinity is not clamped to 60 s; it is handled like NaN.
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0 << kBridgeA;
        QTest::newRow("unknown channel") << 1.0 << 0.0 << std::string("dev/none");
    }
    void anyWindowIsAnswered() {
        QFETCH(double, asked);
        QFETCH(double, engineWindow);
        QFETCH(std::string, channel);
        // Declared before the rig, so it is destroyed after it.
        PrivateHome home;
        ControllerRig rig;
        QVERIFY(rig.startPreview());
        for (int batch = 0; batch < 10; ++batch) {
            rig.feedSamples();
        }
        const WindowStatistics answered = rig.controller->windowStatistics(channel, asked);
        // The engine is asked directly, with the clamped length and with no samples fed since the
        // controller's answer.
        const WindowStatistics expected =
            engineWindow > 0.0 ? tovrin::desktop::ControllerProbe::engine(*rig.controller).windowStatistics(channel, engineWindow)
                               : WindowStatistics{};
        QVERIFY(same(answered, expected));
        // Two empty results would also compare equal, so this proves that samples were really
        // counted.
        if (engineWindow > 0.0 && channel == kBridgeA) {
            QVERIFY(answered.count > 0);
        }
        rig.stopPreview();
    }
};


QTEST_MAIN(WindowStatisticsTest)
#include "test_window_statistics.moc"
