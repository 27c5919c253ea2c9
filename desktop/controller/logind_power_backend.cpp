#include "desktop/controller/logind_power_backend.h"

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

[[noreturn]] void refuse(const QString& errorName, const QString& errorMessage) {
    throw std::runtime_error(
        QStringLiteral("logind Inhibit failed (%1: %2)").arg(errorName, errorMessage).toStdString());
}

} // namespace

LogindPowerBackend::LogindPowerBackend(QDBusConnection bus, int timeoutMs)
    : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

std::unique_ptr<PowerLock> LogindPowerBackend::preventIdleSleep(const QString& why) {
    if (!bus_.isConnected()) {
        if (!warnedNoBus_) {
            warnedNoBus_ = true;
            qWarning() << "No system D-Bus: idle sleep cannot be prevented during acquisition";
        }
        return std::make_unique<NoOpLock>();
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kLogindService),
                                                       QString::fromLatin1(kLogindPath),
                                                       QString::fromLatin1(kLogindManagerInterface),
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QString::fromLatin1(kInhibitorWho) << why << QStringLiteral("block");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        refuse(reply.errorName(), reply.errorMessage());
    }
    const QList<QVariant> arguments = reply.arguments();
    if (arguments.isEmpty() || !arguments.front().canConvert<QDBusUnixFileDescriptor>()) {
        refuse(QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
               QStringLiteral("no file descriptor in the reply"));
    }
    QDBusUnixFileDescriptor descriptor = arguments.front().value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid()) {
        refuse(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), QStringLiteral("invalid file descriptor"));
    }
    return std::make_unique<InhibitorLock>(std::move(descriptor));
}

std::shared_ptr<PowerBackend> makeSystemPowerBackend() {
    return std::make_shared<LogindPowerBackend>(QDBusConnection::systemBus());
}

} // namespace tovrin::desktop
