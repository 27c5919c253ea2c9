// The logind backend against a private bus with a fake logind: what it asks
// logind for, that releasing a lock closes logind's descriptor, refusals,
// sleep and wake reports with their delay lock, and running without a bus.
#include "desktop/controller/idle_sleep_assertion.h"
#include "desktop/controller/logind_power_backend.h"
#include "desktop/controller/power_monitor.h"
#include "private_bus.h"
#include "tests/support/manual_clock.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

int warnings = 0;

void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtWarningMsg) {
        ++warnings;
    }
}

// How long the fake may take to see a closed descriptor; it is told at once.
constexpr int kCloseSeenMs = 5000;

} // namespace

class LogindPowerBackendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(!bus_.address().isEmpty(), qPrintable(bus_.why()));
        logind_ = std::make_unique<FakeLogind>(bus_.address());
        QVERIFY(logind_->registered());
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), QStringLiteral("tovrin-test-client")));
        QVERIFY(client_->isConnected());
        QVERIFY(client_->connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing);
    }
    void cleanupTestCase() {
        client_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tovrin-test-client"));
        logind_.reset();
    }
    void cleanup() { logind_->manager().refuseWith({}, {}); }

    void locksInhibitIdleAndReleaseClosesTheDescriptor_data() {
        QTest::addColumn<bool>("taskLock");
        QTest::addColumn<QString>("why");
        QTest::newRow("acquisition, by the power monitor") << false << "TOVRIN VMT620 acquisition";
        QTest::newRow("acquisition task") << true << "TOVRIN acquisition task";
    }
    void locksInhibitIdleAndReleaseClosesTheDescriptor() {
        QFETCH(bool, taskLock);
        QFETCH(QString, why);
        auto backend = std::make_shared<LogindPowerBackend>(*client_);
        const std::size_t before = logind_->manager().inhibitors().size();

        PowerMonitor monitor(backend, makeManualClock());
        IdleSleepAssertion assertion(backend);
        if (taskLock) {
            assertion.acquire();
        } else {
            monitor.setPreventIdleSleep(true);
            QVERIFY(monitor.isPreventingIdleSleep());
        }
        const auto inhibitors = logind_->manager().inhibitors();
        QCOMPARE(inhibitors.size(), before + 1);
        const FakeLogindManager::Inhibitor inhibitor = inhibitors.back();
        QCOMPARE(inhibitor.arguments, QStringList({"idle", "TovrinMeasurement", why, "block"}));
        QVERIFY(!FakeLogindManager::closed(inhibitor, 0)); // held

        if (taskLock) {
            assertion.release();
        } else {
            monitor.setPreventIdleSleep(false);
        }
        QVERIFY(FakeLogindManager::closed(inhibitor, kCloseSeenMs));
    }

    void aRefusalCarriesTheDBusError() {
        logind_->manager().refuseWith("org.freedesktop.DBus.Error.AccessDenied", "Permission denied");
        LogindPowerBackend backend(*client_);
        try {
            backend.preventIdleSleep(QString::fromLatin1(kTaskLockReason));
            QFAIL("a refused lock was reported as taken");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QString("logind Inhibit failed (org.freedesktop.DBus.Error.AccessDenied: Permission denied)"));
        }
    }

    void withoutABusLocksAreNoOpsAndOneWarningSaysSo() {
        const QDBusConnection none =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tovrin-bus"), "tovrin-no-bus");
        QVERIFY(!none.isConnected());
        LogindPowerBackend backend(none);
        warnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
        const auto first = backend.preventIdleSleep(QString::fromLatin1(kAcquisitionLockReason));
        const auto second = backend.preventIdleSleep(QString::fromLatin1(kTaskLockReason));
        qInstallMessageHandler(previous);
        QVERIFY(first != nullptr);
        QVERIFY(second != nullptr);
        QCOMPARE(warnings, 1);
        QDBusConnection::disconnectFromBus("tovrin-no-bus");
    }

    void sleepReportsHoldADelayLockUntilTheHandlerReturns_data() {
        QTest::addColumn<bool>("handlerThrows");
        QTest::newRow("the handler returns") << false;
        QTest::newRow("the handler throws") << true;
    }
    void sleepReportsHoldADelayLockUntilTheHandlerReturns() {
        QFETCH(bool, handlerThrows);
        auto backend = std::make_shared<LogindPowerBackend>(*client_);
        const std::size_t before = logind_->manager().inhibitors().size();
        std::optional<FakeLogindManager::Inhibitor> delay;
        int willSleep = 0;
        int didWake = 0;
        bool heldDuringHandler = false;
        backend->watchSleep({[&] {
                                 ++willSleep;
                                 heldDuringHandler = !FakeLogindManager::closed(*delay, 0);
                                 if (handlerThrows) {
                                     throw std::runtime_error("the worker did not stop");
                                 }
                             },
                             [&] { ++didWake; }});
        auto inhibitors = logind_->manager().inhibitors();
        QCOMPARE(inhibitors.size(), before + 1);
        delay = inhibitors.back();
        QCOMPARE(delay->arguments,
                 QStringList({"sleep", "TovrinMeasurement", "TOVRIN stops acquisition before sleep", "delay"}));
        QVERIFY(!FakeLogindManager::closed(*delay, 0));

        if (handlerThrows) {
            QTest::ignoreMessage(QtWarningMsg, "Preparing for sleep failed: the worker did not stop");
        }
        QVERIFY(logind_->prepareForSleep(true));
        QTRY_COMPARE(willSleep, 1);
        QVERIFY(heldDuringHandler);
        QVERIFY(FakeLogindManager::closed(*delay, kCloseSeenMs));

        QVERIFY(logind_->prepareForSleep(false));
        QTRY_COMPARE(didWake, 1);
        inhibitors = logind_->manager().inhibitors();
        QCOMPARE(inhibitors.size(), before + 2);
        const FakeLogindManager::Inhibitor again = inhibitors.back();
        QCOMPARE(again.arguments.back(), QString("delay"));
        QVERIFY(!FakeLogindManager::closed(again, 0));

        // No more reports: the lock goes.
        backend->watchSleep({});
        QVERIFY(FakeLogindManager::closed(again, kCloseSeenMs));
        QCOMPARE(willSleep, 1);
    }

    void thePowerMonitorPassesTheReportsOn() {
        auto backend = std::make_shared<LogindPowerBackend>(*client_);
        auto monitor = std::make_unique<PowerMonitor>(backend, makeManualClock());
        QSignalSpy willSleep(monitor.get(), &PowerMonitor::systemWillSleep);
        QSignalSpy didWake(monitor.get(), &PowerMonitor::systemDidWake);
        monitor->watchSystemSleep();
        const FakeLogindManager::Inhibitor delay = logind_->manager().inhibitors().back();
        QVERIFY(logind_->prepareForSleep(true));
        QTRY_COMPARE(willSleep.count(), 1);
        QVERIFY(logind_->prepareForSleep(false));
        QTRY_COMPARE(didWake.count(), 1);
        const FakeLogindManager::Inhibitor renewed = logind_->manager().inhibitors().back();
        QVERIFY(FakeLogindManager::closed(delay, kCloseSeenMs));
        // The monitor's end stops the reports and closes the lock.
        monitor.reset();
        QVERIFY(FakeLogindManager::closed(renewed, kCloseSeenMs));
    }

    void withoutABusThereAreNoSleepReportsAndOneWarningSaysSo() {
        const QDBusConnection none =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tovrin-bus"), "tovrin-no-bus-sleep");
        LogindPowerBackend backend(none);
        warnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
        backend.watchSleep({[] {}, [] {}});
        backend.watchSleep({[] {}, [] {}});
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, 1);
        QDBusConnection::disconnectFromBus("tovrin-no-bus-sleep");
    }

private:
    PrivateBus bus_;
    std::unique_ptr<FakeLogind> logind_;
    std::unique_ptr<QDBusConnection> client_;
};

QTEST_GUILESS_MAIN(LogindPowerBackendTest)
#include "test_logind_power_backend.moc"
