#pragma once

// One window per user: a launch while the same user's window runs asks that
// window to come to the front, to open the recording it names or the
// workspace it asks for, and ends. The window listens on a local socket in
// the user's runtime folder, readable by the user alone, and takes requests
// only from processes of the same user. It acknowledges a request at once
// and then answers what became of it; the launch ends with 0 when the window
// did as asked, with 13 when it could not open the recording (its error is
// shown in the window too), and with its own code when no answer came in
// time (a window stopped or hung). Which launch runs the window is decided
// by an InstanceClaim, so that launches at the same instant start one
// window; a launch gives up waiting for the turn too.

#include "app/launch/launch_opener.h"
#include "app/single_instance/handoff_request.h"
#include "app/single_instance/local_socket_address.h"
#include "core/steady_clock.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalSocket;

namespace tovrin::desktop {

class InstanceClaim;
class MainWindow;

// The socket of this user's window.
QString instanceSocketPath();

// For a launch with the window: waits while another launch of this user
// starts its window, then hands the request to the running window when one
// runs and gives the exit code this launch ends with, after one line on
// standard error unless the window did as asked and every option was taken.
// The waits read the clock; a launch that gives up waiting ends with
// kExitNoAnswer.
// None when this launch is to run the window (the claim then holds the
// instance and the turn until the server listens), or when a window runs
// that does not answer (the launch then runs a window of its own).
std::optional<int> endLaunchInRunningInstance(InstanceClaim& claim, const HandoffRequest& request,
                                              const QStringList& optionsNotTaken, SteadyClock& clock);

class InstanceHandoffServer : public QObject {
    Q_OBJECT

public:
    // Gets each request in the event loop, after the sender had its
    // acknowledgement, and answers what became of it.
    using Receiver = std::function<OpenOutcome(const HandoffRequest& request)>;

    InstanceHandoffServer(Receiver receiver, QObject* parent);

    // Takes requests from here on when the claim holds the instance: removes
    // a socket left by a window that ended, listens, and lets the next launch
    // decide. False when it does not listen; whyNotListening() then says why.
    bool listen(InstanceClaim& claim);
    QString whyNotListening() const { return whyNotListening_; }

private:
    bool bindSocket();
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    // Outlives the server, which removes its socket through it.
    std::optional<LocalSocketAddress> address_;
    QLocalServer server_;
    QString whyNotListening_;
    Receiver receiver_;
};

// The window takes a request: the workspace asked for, then the recording
// (or only coming to the front), with the asking launch's tokens.
InstanceHandoffServer::Receiver handOverTo(MainWindow& window);

} // namespace tovrin::desktop
