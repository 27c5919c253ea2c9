/*
 * Starts a dbus-daemon on a socket in a temporary folder and answers there in logind's place. The
 * address PrivateBus reads from the daemon goes to FakeLogind, which connects to it and exports
 * the manager from a thread of its own. An Inhibit call leaves the manager with the read end of a
 * pipe, and closed() later watches that end for the caller letting go. Calls arrive on the
 * manager's thread while the test reads and sets its state, so mutex_ guards the inhibitor list
 * and the refusal.
 */
#include "private_bus.h"

#include <QDBusMessage>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Limits each single wait on the daemon, at its start and at its end, not their sum.
constexpr int kDaemonStartMs = 10000;

// The daemon picks the socket's name inside the folder, so the address is known only from what it
// prints. The policy lets any client own any name, logind's included.
QByteArray busConfig(const QString& socketFolder) {
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=") +
           socketFolder.toUtf8() +
           QByteArrayLiteral("</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n");
}

} // namespace

PrivateBus::PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        why_ = QStringLiteral("dbus-daemon is not installed (scripts/install-deps.sh --tests installs it)");
        return;
    }
    const QString config = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(busConfig(folder_.path())) < 0) {
        why_ = QStringLiteral("cannot write the bus configuration");
        return;
    }
    // Closing flushes Qt's write buffer; the daemon could otherwise read an incomplete
    // configuration.
    file.close();
    // Without forking, the daemon stays the child that QProcess can terminate.
    daemon_.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(kDaemonStartMs)) {
        why_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    // Output may arrive in pieces, so this waits for a whole line; each piece restarts the time
    // limit.
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(kDaemonStartMs)) {
            why_ = QStringLiteral("dbus-daemon printed no address: ") + QString::fromUtf8(daemon_.readAllStandardError());
            return;
        }
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(kDaemonStartMs)) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }
}

// Copies from inhibitors() hold the same descriptor numbers, so closed() must not be asked about
// them after this.
FakeLogindManager::~FakeLogindManager() {
    for (const Inhibitor& inhibitor : inhibitors_) {
        ::close(inhibitor.readEnd);
    }
}

// Affects later Inhibit calls only; an empty errorName accepts them again.
void FakeLogindManager::refuseWith(const QString& errorName, const QString& errorMessage) {
    const std::lock_guard lock(mutex_);
    errorName_ = errorName;
    errorMessage_ = errorMessage;
}

std::vector<FakeLogindManager::Inhibitor> FakeLogindManager::inhibitors() const {
    const std::lock_guard lock(mutex_);
    return inhibitors_;
}

// A pipe hangs up once its last write end is closed. A timeout or a failed poll counts as not
// closed.
bool FakeLogindManager::closed(const Inhibitor& inhibitor, int waitMs) {
    pollfd watched{inhibitor.readEnd, POLLIN, 0};
    if (::poll(&watched, 1, waitMs) <= 0) {
        return false;
    }
    char byte = 0;
    return (watched.revents & POLLHUP) != 0 || ::read(inhibitor.readEnd, &byte, 1) == 0;
}

QDBusUnixFileDescriptor FakeLogindManager::Inhibit(const QString& what, const QString& who, const QString& why,
                                                    const QString& mode) {
    const std::lock_guard lock(mutex_);
    if (!errorName_.isEmpty()) {
        sendErrorReply(errorName_, errorMessage_);
        return {};
    }
    int ends[2];
    // Close-on-exec keeps the ends out of programs started later, where a leftover write end would
    // hold off the hangup.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("pipe failed"));
        return {};
    }
    // The original write end is closed next, or closed() could never report true.
    QDBusUnixFileDescriptor handedOut(ends[1]); // keeps a copy of its own
    ::close(ends[1]);
    inhibitors_.push_back({{what, who, why, mode}, ends[0]});
    return handedOut;
}

FakeLogind::FakeLogind(const QString& busAddress)
    : manager_(new FakeLogindManager),
      bus_(QDBusConnection::connectToBus(busAddress, QStringLiteral("tovrin-fake-logind"))) {
    manager_->moveToThread(&thread_);
    thread_.start();
    // The name comes last, so a client that finds the service also finds its object.
    registered_ = bus_.isConnected() &&
                  bus_.registerObject(QStringLiteral("/org/freedesktop/login1"), manager_,
                                      QDBusConnection::ExportAllSlots) &&
                  bus_.registerService(QStringLiteral("org.freedesktop.login1"));
}

// Sent on the connection that owns logind's name, so receivers matching on that sender get it.
// True means queued, not received.
bool FakeLogind::prepareForSleep(bool goingToSleep) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << goingToSleep;
    return bus_.send(signal);
}

FakeLogind::~FakeLogind() {
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    bus_.unregisterService(QStringLiteral("org.freedesktop.login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tovrin-fake-logind"));
    // The manager is deleted only after its thread has ended, when no slot can still be running on
    // it.
    thread_.quit();
    thread_.wait();
    delete manager_;
}

} // namespace testsupport
