// The logind backend against a private bus with a fake logind: what it asks
// logind for, that releasing a lock closes logind's descriptor, refusals,
// sleep and wake reports with their delay lock, and running without a bus,
// without logind on it, or beside a system bus that never answers.
#include "tests/support/async_wait.h"
#include "controller_rig.h"
#include "desktop/controller/bus_answer_check.h"
#include "desktop/controller/idle_sleep_assertion.h"
#include "desktop/controller/logind_power_backend.h"
#include "desktop/controller/power_monitor.h"
#include "private_bus.h"
#include "tests/support/manual_clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testsupport;
using namespace tovrin::desktop;
using tovrin::desktop::Controller;

namespace {

// Lets the backend ask a fake logind for locks over a private bus; the fake records each request
// and can tell when the descriptor it handed out has been closed. Bus, fake and client connection
// are made once in initTestCase and shared by the tests, so a test counts the requests before it
// starts or looks at the newest one. Sleep and wake travel the other way, as bus signals, and the
// tests wait for them. SilentSocket plays a bus that hangs. Warnings are counted in this variable,
// which a test must set to zero before it installs the handler.
int warnings = 0;

// qInstallMessageHandler takes a plain function without a context, hence the global counter. While
// it is installed, messages are not printed, whatever their type.
void countWarnings(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtWarningMsg) {
        ++warnings;
    }
}

// How long the fake may take to see a closed descriptor; it is told at once.
constexpr int kCloseSeenMs = 5000;

// A socket that accepts connections (the kernel queues them) and never
// answers, as a hung bus daemon does; afterwards it tells what reached it.
class SilentSocket {
public:
    // Does not throw when a step fails: the chain below stops at the first failure, and listens()
    // reports it, so a test must ask before it uses the address.
    SilentSocket() {
        path_ = folder_.filePath(QStringLiteral("bus")).toStdString();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // string::copy adds no closing zero. Leaving out the last byte of the zeroed array keeps
        // one in place, even for a path that is cut.
        path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
        listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        listens_ = listening_ >= 0 &&
                   ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                   ::listen(listening_, 8) == 0;
    }
    ~SilentSocket() { ::close(listening_); }
    // The object owns the descriptor; a copy would close the same number a second time.
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool listens() const { return listens_; }
    QByteArray address() const { return QByteArray("unix:path=") + QByteArray::fromStdString(path_); }

    // What each queued connection sent, read to its end; a connection whose
    // client still holds it open reads as "<open>".
    QList<QByteArray> connections() const {
        QList<QByteArray> sent;
        ::fcntl(listening_, F_SETFL, O_NONBLOCK);
        // The listening socket was just made non-blocking, so accept returns -1 once the queue is
        // empty and the loop ends instead of waiting for another client. Accepted connections
        // leave the queue, so a second call does not report them again.
        for (int connection = ::accept(listening_, nullptr, nullptr); connection >= 0;
             connection = ::accept(listening_, nullptr, nullptr)) {
            ::fcntl(connection, F_SETFL, O_NONBLOCK);
            QByteArray bytes;
            char buffer[256];
            ssize_t got = 0;
            // read gives 0 when the client has closed its end and -1 when there is nothing to read
            // for now. The value left in got after the loop tells the two apart.
            while ((got = ::read(connection, buffer, sizeof(buffer))) > 0) {
                bytes.append(buffer, got);
            }
            // For a connection still open, the bytes read so far are dropped and only the mark is
            // kept.
            sent.append(got == 0 ? bytes : QByteArray("<open>"));
            ::close(connection);
        }
        return sent;
    }

private:
    // Being the first member, the folder is removed last, after the destructor has closed the
    // socket that lies in it.
    QTemporaryDir folder_{socketFolderTemplate()};
    std::string path_;
    int listening_ = -1;
    bool listens_ = false;
};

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
        // A logind lock is a file descriptor sent in the answer to Inhibit. A connection that
        // cannot carry descriptors could not receive one.
        QVERIFY(client_->connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing);
    }
    void cleanupTestCase() {
        // This drops only the test's handle. Qt keeps a named connection until disconnectFromBus
        // is called with its name, so both steps are needed, and the fake goes after its client.
        client_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tovrin-test-client"));
        logind_.reset();
    }
    // Runs after each test and each row, and ends the refusal that aRefusalCarriesTheDBusError
    // sets on the shared fake, which would otherwise reach the tests after it.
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
        // The fake keeps the records of locks that are already closed, so only the difference to
        // this count says what the test itself asked for.
        const std::size_t before = logind_->manager().inhibitors().size();

        // Both users of the backend are built in either row, but only one takes a lock, so exactly
        // one new request is expected.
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
        // The order is that of logind's Inhibit call: what, who, why, mode. "block" holds idle
        // handling off for as long as the descriptor is open.
        QCOMPARE(inhibitor.arguments, QStringList({"idle", "TovrinMeasurement", why, "block"}));
        QVERIFY(!FakeLogindManager::closed(inhibitor, 0)); // held

        if (taskLock) {
            assertion.release();
        } else {
            monitor.setPreventIdleSleep(false);
        }
        // The fake notices the close from its own end, after the release has returned, so this
        // check waits for up to 5000 ms, while the one for a held lock asks with 0.
        QVERIFY(FakeLogindManager::closed(inhibitor, kCloseSeenMs));
    }

    void aRefusalCarriesTheDBusError() {
        logind_->manager().refuseWith("org.freedesktop.DBus.Error.AccessDenied", "Permission denied");
        LogindPowerBackend backend(*client_);
        try {
            backend.preventIdleSleep(QString::fromLatin1(kTaskLockReason));
            // Reached only if no exception came. The lock must not be reported as taken, and the
            // text checked below must hold both the error's name and its message.
            QFAIL("a refused lock was reported as taken");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QString("logind Inhibit failed (org.freedesktop.DBus.Error.AccessDenied: Permission denied)"));
        }
    }

    // Without a bus, and on a bus where logind is not running (containers,
    // minimal systems), locks are no-ops that count as held.
    void withoutLogindLocksAreNoOpsAndOneWarningSaysSo_data() {
        QTest::addColumn<bool>("bus");
        QTest::newRow("no bus") << false;
        QTest::newRow("a bus without logind") << true;
    }
    void withoutLogindLocksAreNoOpsAndOneWarningSaysSo() {
        QFETCH(bool, bus);
        const QDBusConnection connection = connectionWithoutLogind(bus, "tovrin-no-logind");
        LogindPowerBackend backend(connection);
        warnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
        std::unique_ptr<PowerLock> first;
        std::unique_ptr<PowerLock> second;
        // Failures are collected here and checked once the old handler is back: a failing QCOMPARE
        // returns from the slot at once and would leave the counting handler installed.
        QString refusal;
        try {
            first = backend.preventIdleSleep(QString::fromLatin1(kAcquisitionLockReason));
            second = backend.preventIdleSleep(QString::fromLatin1(kTaskLockReason));
        } catch (const std::runtime_error& error) {
            refusal = QString::fromUtf8(error.what());
        }
        qInstallMessageHandler(previous);
        QCOMPARE(refusal, QString());
        // A lock object is returned even without logind, so callers can hold and release it as
        // usual.
        QVERIFY(first != nullptr);
        QVERIFY(second != nullptr);
        // Two locks were asked for, but the backend warns only the first time.
        QCOMPARE(warnings, 1);
        QDBusConnection::disconnectFromBus("tovrin-no-logind");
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
        // Empty at first, because the handler below is handed over in the same call that takes the
        // lock. It is filled before a sleep report is sent, and the handler reads it only then.
        std::optional<FakeLogindManager::Inhibitor> delay;
        int willSleep = 0;
        int didWake = 0;
        bool heldDuringHandler = false;
        backend->watchSleep({[&] {
                                 ++willSleep;
                                 // Looked up inside the handler, since this is the moment that
                                 // counts: the lock must still hold sleep back while the work is
                                 // being stopped.
                                 heldDuringHandler = !FakeLogindManager::closed(*delay, 0);
                                 if (handlerThrows) {
                                     throw std::runtime_error("the worker did not stop");
                                 }
                             },
                             [&] { ++didWake; }});
        auto inhibitors = logind_->manager().inhibitors();
        // Watching takes the delay lock at once, before a report has come; taken only at the
        // report, it would be too late to delay that sleep.
        QCOMPARE(inhibitors.size(), before + 1);
        delay = inhibitors.back();
        QCOMPARE(delay->arguments,
                 QStringList({"sleep", "TovrinMeasurement", "TOVRIN stops acquisition before sleep", "delay"}));
        QVERIFY(!FakeLogindManager::closed(*delay, 0));

        if (handlerThrows) {
            // Has to be announced before the report is sent. It also makes the test fail if this
            // warning does not come.
            QTest::ignoreMessage(QtWarningMsg, "Preparing for sleep failed: the worker did not stop");
        }
        QVERIFY(logind_->prepareForSleep(true));
        // The signal arrives through the bus and the event loop, so the count is waited for and
        // not read straight away.
        TOVRIN_TRY_COMPARE(willSleep, 1);
        QVERIFY(heldDuringHandler);
        // This holds in the row where the handler throws as well; a lock left open would keep
        // logind waiting until its own time limit.
        QVERIFY(FakeLogindManager::closed(*delay, kCloseSeenMs));

        QVERIFY(logind_->prepareForSleep(false));
        TOVRIN_TRY_COMPARE(didWake, 1);
        inhibitors = logind_->manager().inhibitors();
        // Waking takes a new delay lock for the next sleep. The count rises from before + 1 to
        // before + 2, because the closed lock stays in the fake's records.
        QCOMPARE(inhibitors.size(), before + 2);
        const FakeLogindManager::Inhibitor again = inhibitors.back();
        QCOMPARE(again.arguments.back(), QString("delay"));
        QVERIFY(!FakeLogindManager::closed(again, 0));

        // No more reports: the lock goes.
        backend->watchSleep({});
        QVERIFY(FakeLogindManager::closed(again, kCloseSeenMs));
        // Ending the watch must not run the sleep handler once more.
        QCOMPARE(willSleep, 1);
    }

    void thePowerMonitorPassesTheReportsOn() {
        // The test keeps its own reference, so the backend outlives the monitor. That the lock
        // closes at the end is then the monitor's doing and not the backend's destruction.
        auto backend = std::make_shared<LogindPowerBackend>(*client_);
        auto monitor = std::make_unique<PowerMonitor>(backend, makeManualClock());
        QSignalSpy willSleep(monitor.get(), &PowerMonitor::systemWillSleep);
        QSignalSpy didWake(monitor.get(), &PowerMonitor::systemDidWake);
        monitor->watchSystemSleep();
        // Copied, because the list grows on waking and back() then names the renewed lock.
        const FakeLogindManager::Inhibitor delay = logind_->manager().inhibitors().back();
        QVERIFY(logind_->prepareForSleep(true));
        TOVRIN_TRY_COMPARE(willSleep.count(), 1);
        QVERIFY(logind_->prepareForSleep(false));
        TOVRIN_TRY_COMPARE(didWake.count(), 1);
        // Read only after the wake report has been seen; before that, the newest entry would still
        // be the first lock.
        const FakeLogindManager::Inhibitor renewed = logind_->manager().inhibitors().back();
        QVERIFY(FakeLogindManager::closed(delay, kCloseSeenMs));
        // The monitor's end stops the reports and closes the lock.
        monitor.reset();
        QVERIFY(FakeLogindManager::closed(renewed, kCloseSeenMs));
    }

    void withoutLogindThereAreNoSleepReportsAndOneWarningSaysSo_data() {
        withoutLogindLocksAreNoOpsAndOneWarningSaysSo_data();
    }
    void withoutLogindThereAreNoSleepReportsAndOneWarningSaysSo() {
        QFETCH(bool, bus);
        // This name differs from the one in the lock test: Qt hands back an existing connection
        // when a name is already in use.
        const QDBusConnection connection = connectionWithoutLogind(bus, "tovrin-no-logind-sleep");
        LogindPowerBackend backend(connection);
        warnings = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
        // The handlers do nothing but are present. An empty argument, as in watchSleep({}), would
        // mean the end of watching instead.
        backend.watchSleep({[] {}, [] {}});
        backend.watchSleep({[] {}, [] {}});
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, 1);
        QDBusConnection::disconnectFromBus("tovrin-no-logind-sleep");
    }

    // The check asks the first address of the list and leaves the ones it
    // cannot ask to Qt.
    void theAnswerCheck_data() {
        QTest::addColumn<QString>("address"); // "silent" and "daemon" stand for the test's own
        QTest::addColumn<bool>("silent");
        QTest::newRow("a socket that never answers") << "silent" << true;
        QTest::newRow("a daemon, with its guid") << "daemon" << false;
        QTest::newRow("nothing listening") << "unix:path=/nonexistent/tovrin-bus" << false;
        QTest::newRow("silent first in a list") << "silent;unix:path=/nonexistent/tovrin-bus" << true;
        QTest::newRow("tcp") << "tcp:host=127.0.0.1,port=9" << false;
    }
    void theAnswerCheck() {
        QFETCH(QString, address);
        QFETCH(bool, silent);
        // A new socket for each row, so the table cannot hold its address and uses the word
        // "silent" in its place.
        SilentSocket socket;
        QVERIFY(socket.listens());
        if (address == QStringLiteral("daemon")) {
            address = bus_.address();
            // Makes sure the row tests what its name says: the check has to cope with a key that
            // follows the path.
            QVERIFY(address.contains(QStringLiteral(",guid=")));
        }
        // Only the word is replaced, so in the list row the second address stays behind the silent
        // one. Rows without the word are unchanged.
        address.replace(QStringLiteral("silent"), QString::fromUtf8(socket.address()));
        // True means that a connection was made but no answer came within 200 ms. An address that
        // nobody listens on, or one left to Qt such as tcp, gives false.
        QCOMPARE(busStaysSilent(address.toStdString(), std::chrono::milliseconds(200)), silent);
    }

    // A system bus that accepts the connection and never answers: the
    // controller is built without waiting on it. The bus is only asked
    // whether it answers (a bare greeting, then the check hangs up); no
    // connection that would wait for it is left behind. That there are no
    // sleep reports is said once, in the session log, not on the terminal.
    void theControllerStartsBesideASilentSystemBus() {
        SilentSocket silent;
        QVERIFY(silent.listens());
        const QByteArray previousAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        // Set before the controller is built, because the address must already point to the silent
        // socket when the bus is looked for.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", silent.address());
        {
            // The home and the controller end with this block, before the environment is put back
            // and the queued connections are read.
            PrivateHome home;
            warnings = 0;
            const QtMessageHandler previous = qInstallMessageHandler(countWarnings);
            const auto controller =
                std::make_unique<Controller>(nullptr, Controller::PortEnumerator{}, Controller::TransportFactory{});
            qInstallMessageHandler(previous);
            QVERIFY(!controller->snapshot().running);
            QCOMPARE(warnings, 0);
            QFile log(controller->sessionLogPath());
            QVERIFY(log.open(QIODevice::ReadOnly));
            QStringList notices;
            // The log holds one JSON object per line. The empty piece after the last line break
            // parses to an empty object without an event and is passed over.
            for (const QByteArray& line : log.readAll().split('\n')) {
                const QJsonObject entry = QJsonDocument::fromJson(line).object();
                if (entry.value(QStringLiteral("event")).toString() == u"system_notice") {
                    notices.append(entry.value(QStringLiteral("text")).toString());
                }
            }
            QCOMPARE(notices, QStringList{QStringLiteral("No system D-Bus: system sleep and wake are not reported")});
        }
        // qgetenv returns a null array for a variable that was not set and an empty one for a
        // variable set to nothing, so the former state is restored exactly.
        if (previousAddress.isNull()) {
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        } else {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress);
        }
        const QList<QByteArray> connections = silent.connections();
        QCOMPARE(connections.size(), 1);
        // The length is given because the text starts with a zero byte, where a plain C string
        // would end: 1 zero, 4 letters and 2 line-end characters make 7. The mark "<open>" here
        // would mean that the client had not hung up.
        QCOMPARE(connections.front(), QByteArray("\0AUTH\r\n", 7));
    }

private:
    // A connection to the second private bus, where no logind runs, or to no bus.
    QDBusConnection connectionWithoutLogind(bool bus, const char* name) {
        if (!bus) {
            const QDBusConnection none =
                QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/tovrin-bus"), name);
            // QVERIFY contains a plain return, which does not compile in a function that returns a
            // value, so it is wrapped in a lambda. A failure is recorded, but the connection is
            // still returned.
            [&] { QVERIFY(!none.isConnected()); }();
            return none;
        }
        [&] { QVERIFY2(!busWithoutLogind_.address().isEmpty(), qPrintable(busWithoutLogind_.why())); }();
        return QDBusConnection::connectToBus(busWithoutLogind_.address(), name);
    }

    PrivateBus bus_;
    // A bus of its own, because the fake is registered on the first one and would answer there.
    PrivateBus busWithoutLogind_;
    std::unique_ptr<FakeLogind> logind_;
    std::unique_ptr<QDBusConnection> client_;
};

QTEST_GUILESS_MAIN(LogindPowerBackendTest)
#include "test_logind_power_backend.moc"
