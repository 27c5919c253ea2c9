#pragma once

// One instance per user for recordings opened from the desktop: a launch
// with a recording while the same user's instance runs hands the path to
// that instance, which opens it as if the file manager had asked it, and the
// launch ends. The instance listens on a local socket in the user's runtime
// folder, readable by the user alone, and takes requests only from
// processes of the same user.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

class QLocalSocket;

namespace tovrin::desktop {

// The socket of this user's instance.
QString instanceSocketPath();

// True when a running instance of this user took the path (made absolute
// here, where it was named); false when none answered.
bool handOffToRunningInstance(const QString& path);

class InstanceHandoffServer : public QObject {
    Q_OBJECT

public:
    using Receiver = std::function<void(const QString& path)>;

    // The receiver gets each handed-over path in the event loop, after the
    // sender has been answered.
    InstanceHandoffServer(Receiver receiver, QObject* parent);

    // Starts listening; false when another live instance already listens or
    // the socket cannot be made (the launch then runs without taking requests).
    bool listen();

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QLocalServer server_;
    Receiver receiver_;
};

} // namespace tovrin::desktop
