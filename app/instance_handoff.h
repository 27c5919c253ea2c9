#pragma once

// One window per user: a launch while the same user's instance runs asks
// that instance to come to the front, and to open the recording it names,
// and ends. The instance listens on a local socket in the user's runtime
// folder, readable by the user alone, and takes requests only from
// processes of the same user. It acknowledges a request at once and then
// answers with the exit code the launch ends with: 0 when the window came
// to the front or opened the recording, the refusal's code when it could
// not open it (its error is shown in the window).

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalSocket;

namespace tovrin::desktop {

class RecordingOpenFilter;

// The socket of this user's instance.
QString instanceSocketPath();

struct HandoffAnswer {
    bool taken = false;             // a running instance of this user took the request
    std::optional<int> exitCode;    // what it answered; none when it did not say
};

// Asks this user's running instance to come to the front and, when path is
// not empty, to open it (made absolute here, where it was named).
HandoffAnswer handOffToRunningInstance(const QString& path);

// For a launch with the window: when a running instance takes the request,
// the exit code this launch ends with, after one line on standard error
// unless the window came to the front or opened the recording as asked;
// none when no instance answered and the launch goes on.
std::optional<int> endLaunchInRunningInstance(const QString& recording);

class InstanceHandoffServer : public QObject {
    Q_OBJECT

public:
    // Gets each request's path (empty: only come to the front) in the event
    // loop, after the sender had its acknowledgement, and answers the exit
    // code for the sender, or none when it kept the request for later.
    using Receiver = std::function<std::optional<int>(const QString& path)>;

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

// Hands each request to the desktop's file-open path, which opens it once the
// window is there: the sender ends with 0 when the window opened the
// recording or came to the front, with the refusal's code when it could not
// open it, and is not answered while the request waits for the window.
InstanceHandoffServer::Receiver handOverThrough(RecordingOpenFilter& filter);

} // namespace tovrin::desktop
