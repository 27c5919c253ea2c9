// A private D-Bus daemon started by the test, with a fake logind manager on
// it that hands out inhibitor descriptors and notices when they are closed.
// The machine's own buses are never used.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>
#include <vector>

namespace testsupport {

// Where a test makes its Unix sockets: a socket's path holds at most 107
// bytes, of which a long TMPDIR and the test's own folder name leave too
// little; such a socket goes to a short folder under /tmp instead.
inline QString socketFolderTemplate() {
    const QString inTemp = QDir::tempPath() + QStringLiteral("/sockets-XXXXXX");
    return inTemp.toUtf8().size() <= 80 ? inTemp : QStringLiteral("/tmp/sockets-XXXXXX");
}

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon could not be started; why() says why.
    QString address() const { return address_; }
    QString why() const { return why_; }

private:
    QTemporaryDir folder_{socketFolderTemplate()};
    QProcess daemon_;
    QString address_;
    QString why_;
};

// org.freedesktop.login1.Manager with only Inhibit (and PrepareForSleep,
// sent by FakeLogind). Runs on its own thread,
// so that a blocking call from the test's thread is answered.
class FakeLogindManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    struct Inhibitor {
        QStringList arguments; // what, who, why, mode
        int readEnd = -1;      // end of the pipe whose other end was handed out
    };

    ~FakeLogindManager() override;

    void refuseWith(const QString& errorName, const QString& errorMessage);
    std::vector<Inhibitor> inhibitors() const;

    // Whether every copy of the handed-out descriptor has been closed; waits
    // up to waitMs for it.
    static bool closed(const Inhibitor& inhibitor, int waitMs);

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode);

private:
    mutable std::mutex mutex_;
    std::vector<Inhibitor> inhibitors_;
    QString errorName_;
    QString errorMessage_;
};

// The fake service registered on the private bus under logind's name.
class FakeLogind {
public:
    explicit FakeLogind(const QString& busAddress);
    ~FakeLogind();
    FakeLogind(const FakeLogind&) = delete;
    FakeLogind& operator=(const FakeLogind&) = delete;

    bool registered() const { return registered_; }
    FakeLogindManager& manager() { return *manager_; }

    // Sends logind's PrepareForSleep signal: true before sleep, false after wake.
    bool prepareForSleep(bool goingToSleep);

private:
    QThread thread_;
    FakeLogindManager* manager_;
    QDBusConnection bus_;
    bool registered_ = false;
};

} // namespace testsupport
