/*
 * Obtains sleep inhibitors from logind over D-Bus and wraps each returned descriptor in a lock
 * object whose destruction lets it go. Both the idle lock and the watcher's delay lock go through
 * inhibit, which separates three results: a lock, null when logind is absent, and an exception
 * when it refuses or fails. Absence degrades to a no-op lock or to no sleep reports, with one
 * notice for each kind.
 */
#include "desktop/controller/logind_power_backend.h"

#include "desktop/controller/bus_answer_check.h"
#include "desktop/controller/logind_sleep_watcher.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDebug>

#include <stdexcept>
#include <utility>

namespace tovrin::desktop {

namespace {

// Holds logind's descriptor; the last copy closing releases the inhibitor.
class InhibitorLock final : public PowerLock {
public:
    explicit InhibitorLock(QDBusUnixFileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

private:
    QDBusUnixFileDescriptor descriptor_;
};

// Stands for a lock where there is no system to ask.
class NoOpLock final : public PowerLock {};

// The bus's answer when nobody serves logind's name.
bool isMissingService(const QDBusMessage& reply) {
    // These two errors mean absence, which callers tolerate; other errors, time-outs included, are
    // treated as refusals.
    return reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

[[noreturn]] void refuse(const QString& errorName, const QString& errorMessage) {
    throw std::runtime_error(
        QStringLiteral("logind Inhibit failed (%1: %2)").arg(errorName, errorMessage).toStdString());
}

} // namespace

LogindPowerBackend::LogindPowerBackend(QDBusConnection bus, int timeoutMs)
    : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

LogindPowerBackend::~LogindPowerBackend() = default;

std::unique_ptr<PowerLock> LogindPowerBackend::preventIdleSleep(const QString& why) {
    if (!bus_.isConnected()) {
        noticeOnce(warnedNoIdleLocks_, "No system D-Bus: idle sleep cannot be prevented during acquisition");
        // The result is non-null, so an owner that tests its pointer sees a held lock and does not
        // ask again.
        return std::make_unique<NoOpLock>();
    }
    if (std::unique_ptr<PowerLock> lock = inhibit(QStringLiteral("idle"), why, QStringLiteral("block"))) {
        return lock;
    }
    noticeOnce(warnedNoIdleLocks_,
             "No logind on the system D-Bus: idle sleep cannot be prevented during acquisition");
    return std::make_unique<NoOpLock>();
}

void LogindPowerBackend::watchSleep(SleepHandlers handlers) {
    // The old watcher goes first, closing its delay lock.
    sleepWatcher_.reset();
    // Two empty handlers end the watching: the old watcher is already gone and no new one is made.
    if (!handlers.willSleep && !handlers.didWake) {
        return;
    }
    if (!bus_.isConnected()) {
        noticeOnce(warnedNoSleepReports_, "No system D-Bus: system sleep and wake are not reported");
        return;
    }
    // Asked before the watcher is built, so that without logind there is neither a subscription
    // nor an attempt at a delay lock.
    if (!logindRuns()) {
        noticeOnce(warnedNoSleepReports_,
                 "No logind on the system D-Bus: system sleep and wake are not reported");
        return;
    }
    // The lambda captures this, which holds because the backend owns the watcher. Its exceptions
    // are caught in the watcher, so a refused delay lock does not make watchSleep fail.
    sleepWatcher_ = std::make_unique<LogindSleepWatcher>(
        bus_, [this] { return inhibit(QStringLiteral("sleep"), QString::fromLatin1(kSleepDelayReason), QStringLiteral("delay")); },
        std::move(handlers));
}

void LogindPowerBackend::noticeOnce(bool& noticed, const char* text) {
    if (noticed) {
        return;
    }
    // Set before the sink runs, so a sink that throws or calls back in cannot cause the same
    // notice twice.
    noticed = true;
    if (noticeSink_) {
        noticeSink_(QString::fromLatin1(text));
    } else {
        qWarning() << text;
    }
}

std::unique_ptr<PowerLock> LogindPowerBackend::inhibit(const QString& what, const QString& why, const QString& mode) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kLogindService),
                                                       QString::fromLatin1(kLogindPath),
                                                       QString::fromLatin1(kLogindManagerInterface),
                                                       QStringLiteral("Inhibit"));
    call << what << QString::fromLatin1(kInhibitorWho) << why << mode;
    // Blocks the calling thread for up to timeoutMs_; a time-out comes back as an error reply and
    // ends in refuse.
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs_);
    if (isMissingService(reply)) {
        return nullptr;
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        refuse(reply.errorName(), reply.errorMessage());
    }
    const QList<QVariant> arguments = reply.arguments();
    // A reply of the wrong shape is reported in the same form as a bus error, so callers handle
    // just one kind of exception.
    if (arguments.isEmpty() || !arguments.front().canConvert<QDBusUnixFileDescriptor>()) {
        refuse(QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
               QStringLiteral("no file descriptor in the reply"));
    }
    // The reply and its argument list share this descriptor until the function returns; after that
    // the lock's copy keeps the inhibitor alive.
    QDBusUnixFileDescriptor descriptor = arguments.front().value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid()) {
        refuse(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), QStringLiteral("invalid file descriptor"));
    }
    return std::make_unique<InhibitorLock>(std::move(descriptor));
}

bool LogindPowerBackend::logindRuns() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << QString::fromLatin1(kLogindService);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs_);
    // An error or a time-out reads as "not running", so this query does not throw as inhibit does.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().toBool();
}

std::shared_ptr<PowerBackend> makeSystemPowerBackend() {
    // The check must come before systemBus(), which connects. The named connection used instead is
    // not opened here, so isConnected() is false and the backend takes its no-bus paths.
    if (busStaysSilent(systemBusAddress(), kSystemBusAnswerWait)) {
        // Connecting would wait for the daemon on this thread without end:
        // run as without a bus.
        return std::make_shared<LogindPowerBackend>(
            QDBusConnection(QStringLiteral("tovrin-silent-system-bus")));
    }
    return std::make_shared<LogindPowerBackend>(QDBusConnection::systemBus());
}

} // namespace tovrin::desktop
