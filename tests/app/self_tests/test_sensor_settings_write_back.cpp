// The write-back of --verify-sensor-settings on a controller whose instrument
// sits on a scripted port with a TEDS sensor plugged in: the TEDS values are
// set aside first, and when that cannot be done the check says why instead
// of claiming the instrument stores nothing.
#include "app/self_tests/sensor_settings_write_back.h"

#include "tests/desktop/controller/instrument_ports.h"
#include "tests/support/async_wait.h"

#include <QtTest>

using namespace testsupport;
using tovrin::desktop::writeBackSensorSettings;

namespace {

// Pages of TEDS memory are read from 0.17.17 on.
constexpr std::uint8_t kTedsPatch = 19;

} // namespace

class SensorSettingsWriteBackTest : public QObject {
    Q_OBJECT

private slots:
    void init() { PrivateStorage::clearSettings(); }

    void theTedsValuesAreSetAsideFirst_data() {
        QTest::addColumn<bool>("acquiring");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("shortfall");
        QTest::newRow("idle") << false << true << QString();
        QTest::newRow("acquiring") << true << false
                                   << QStringLiteral("仪器保存的传感器参数未能恢复：请先停止采集，再恢复设备传感器参数。");
    }
    void theTedsValuesAreSetAsideFirst() {
        QFETCH(bool, acquiring);
        QFETCH(bool, passed);
        QFETCH(QString, shortfall);
        InstrumentRig bench;
        const auto instrument = bench.ports->plug("/dev/ttyACM0", "VMT620-A", "S1", kTedsPatch);
        instrument->state.teds = loadCellTeds(4321);
        // The instrument streams no frames: were its empty reads to move the
        // clock 20 ms each, the preview would end at the 5 s silence limit
        // within a few hundred reads, and on a loaded machine before the
        // controller first looks at it, which then finds it idle.
        instrument->holdClockWhileAcquiring();
        QVERIFY(bench.controller().connectVmt620(""));
        QVERIFY(bench.controller().hasTedsParameters());
        if (acquiring) {
            const std::size_t readsBefore = instrument->readCount();
            QVERIFY(bench.controller().startPreview());
            // The controller looks again once the run has ended, or has read
            // well past the 250 empty reads of 20 ms in which it would have
            // ended had the clock gone on.
            const auto endedOrWellUnderWay = [&] {
                bench.controller().refreshAcquisition();
                return !bench.controller().snapshot().running || instrument->readCount() > readsBefore + 400;
            };
            TOVRIN_TRY_VERIFY(endedOrWellUnderWay());
        }

        const tovrin::desktop::SensorSettingsWriteBack check = writeBackSensorSettings(bench.controller());

        QCOMPARE(check.shortfall, shortfall);
        QCOMPARE(check.passed, passed);
        QCOMPARE(bench.controller().hasTedsParameters(), acquiring);
    }

private:
    PrivateHome home_;
};

QTEST_MAIN(SensorSettingsWriteBackTest)
#include "test_sensor_settings_write_back.moc"
