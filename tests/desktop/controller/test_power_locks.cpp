// The idle-sleep locks: the monitor's lock while instruments acquire, its
// retry pacing and warnings, and the task lock.
#include "controller_rig.h"
#include "desktop/controller/idle_sleep_assertion.h"
#include "desktop/controller/power_monitor.h"

#include <QtTest>

using namespace testsupport;
using tovrin::desktop::ControllerProbe;
using tovrin::desktop::PowerMonitor;

namespace {

// Qt's message handler is a plain function pointer and cannot capture anything, so the count lives
// at file level and the test resets it before use.
int warnings = 0;

// While installed, this replaces the normal output: warnings are counted and other messages are
// dropped.
void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtWarningMsg) {
        ++warnings;
    }
}

} // namespace

// Two users of the same fake backend are compared here. The power monitor answers a refusal with a
// warning and tries again later, while the task lock throws and leaves the matter to its caller.
class PowerLocksTest : public QObject {
    Q_OBJECT

private slots:
    void preventingTwiceTakesOneLock() {
        auto backend = std::make_shared<FakePowerBackend>();
        PowerMonitor monitor(backend, makeManualClock());
        QCOMPARE(monitor.objectName(), QString("macPowerMonitor"));
        monitor.setPreventIdleSleep(true);
        monitor.setPreventIdleSleep(true);
        QCOMPARE(backend->attempts, 1);
        QCOMPARE(backend->held(), 1);
        QVERIFY(monitor.isPreventingIdleSleep());
        QCOMPARE(backend->reasons, QStringList({"TOVRIN VMT620 acquisition"}));
        monitor.setPreventIdleSleep(false);
        QCOMPARE(backend->held(), 0);
        QVERIFY(!monitor.isPreventingIdleSleep());
    }

    void aRefusingBackendWarnsOncePerStreakAndIsRetriedSparingly() {
        auto backend = std::make_shared<FakePowerBackend>();
        auto clock = makeManualClock();
        backend->refusing = true;
        warnings = 0;
        // The previous handler is put back only after the inner block has ended, so the monitor's
        // destruction still runs under the counting handler.
        const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
        {
            PowerMonitor monitor(backend, clock);
            monitor.setPreventIdleSleep(true);
            monitor.setPreventIdleSleep(true); // every refresh asks; the backend is not
            // The clock has not moved since the first refusal, so the second request does not
            // reach the backend.
            QCOMPARE(backend->attempts, 1);
            clock->advance(PowerMonitor::kRetryInterval);
            monitor.setPreventIdleSleep(true);
            QCOMPARE(backend->attempts, 2);
            // After a full retry interval the backend is asked again, but the second refusal
            // belongs to the same streak and adds no warning.
            QCOMPARE(warnings, 1);

            backend->refusing = false;
            clock->advance(PowerMonitor::kRetryInterval);
            monitor.setPreventIdleSleep(true);
            QCOMPARE(backend->held(), 1);

            // The next run that cannot take the lock is a new streak.
            monitor.setPreventIdleSleep(false);
            backend->refusing = true;
            monitor.setPreventIdleSleep(true);
            // The success in between ended the streak. The new request reaches the backend without
            // the clock moving, and its refusal brings the second warning.
            QCOMPARE(warnings, 2);
        }
        qInstallMessageHandler(previous);
    }

    void onlyARealInstrumentRunKeepsTheComputerAwake() {
        PrivateHome home;
        ControllerRig rig;
        QVERIFY(rig.startPreview());
        rig.controller->refreshAcquisition();
        QCOMPARE(rig.power->held(), 0); // simulated devices
        // The probe marks the running simulated preview as an instrument's. Nothing else changes,
        // so the lock taken at the next refresh depends on that mark alone.
        ControllerProbe::setRealDevices(*rig.controller, "VMT620");
        rig.controller->refreshAcquisition();
        QCOMPARE(rig.power->held(), 1);
        ControllerProbe::setSleeping(*rig.controller, true);
        rig.controller->refreshAcquisition();
        QCOMPARE(rig.power->held(), 0);
        ControllerProbe::setSleeping(*rig.controller, false);
        rig.controller->refreshAcquisition();
        QCOMPARE(rig.power->held(), 1);
        rig.stopPreview();
        QCOMPARE(rig.power->held(), 0);
        // Two attempts in all: one when the devices became real and one after waking. Refreshes
        // that need no lock do not ask the backend.
        QCOMPARE(rig.power->attempts, 2);
    }

    void theTaskLockIsHeldOnceAndRefusalsThrow() {
        auto backend = std::make_shared<FakePowerBackend>();
        tovrin::desktop::IdleSleepAssertion assertion(backend);
        assertion.acquire();
        assertion.acquire();
        QVERIFY(assertion.isHeld());
        QCOMPARE(backend->held(), 1);
        QCOMPARE(backend->reasons, QStringList({"TOVRIN acquisition task"}));
        assertion.release();
        // A second release has to be harmless, so the held count ends at 0 and not below.
        assertion.release();
        QCOMPARE(backend->held(), 0);

        backend->refusing = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, assertion.acquire());
        // A refused acquire must not leave the lock marked as held, or a later release would give
        // back something never taken.
        QVERIFY(!assertion.isHeld());
    }
};

QTEST_GUILESS_MAIN(PowerLocksTest)
#include "test_power_locks.moc"
