#include "app/instance_handoff.h"

#include "app/exit_codes.h"
#include "app/instance_claim.h"
#include "app/terminal_lines.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"
#include "desktop/window/workspace_numbering.h"

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

constexpr quint32 kRequestMagic = 0x54565232; // "TVR2"
constexpr char kAccepted = '1';
constexpr int kConnectMs = 1000;
// A window that has just started may be a while drawing itself before it
// turns to its requests.
constexpr int kAcknowledgementMs = 30000;
// Opening a large recording takes a while; past this the launch only says
// that the window was asked.
constexpr int kOutcomeMs = 30000;
// A request is a path and two tokens; anything longer is not one.
constexpr qint64 kMaximumRequestBytes = 64 * 1024;

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// Whether the peer of a connected local socket runs as this user.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    return descriptor >= 0 && getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == geteuid();
}

// The next byte the window sends, waiting at most waitMs for it.
std::optional<char> nextByte(QLocalSocket& socket, int waitMs) {
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(waitMs)) {
            return std::nullopt;
        }
    }
    char byte = 0;
    if (!socket.getChar(&byte)) {
        return std::nullopt;
    }
    return byte;
}

std::optional<OpenOutcome> outcomeOf(std::optional<char> byte) {
    if (!byte) {
        return std::nullopt;
    }
    switch (static_cast<OpenOutcome>(*byte)) {
    case OpenOutcome::Opened:
    case OpenOutcome::NotARecording:
    case OpenOutcome::Unreadable:
        return static_cast<OpenOutcome>(*byte);
    }
    return std::nullopt;
}

// What the launch says of its hand-over: nothing when the window did as
// asked and every option was taken.
QString handoffLine(const HandoffRequest& request, const HandoffAnswer& answer,
                    const QStringList& optionsNotTaken) {
    QString said;
    if (!answer.outcome) {
        said = request.path.isEmpty() ? tr("已在运行：已请其窗口显示到最前。")
                                      : tr("已在运行：已请其窗口打开 %1，未收到结果。").arg(request.path);
    } else if (*answer.outcome != OpenOutcome::Opened) {
        said = tr("已在运行，其窗口未能打开 %1：%2").arg(request.path, refusalReason(*answer.outcome));
    } else if (!optionsNotTaken.isEmpty()) {
        said = tr("已在运行，已交给其窗口。");
    }
    if (!optionsNotTaken.isEmpty()) {
        said +=
            u' ' +
            tr("未应用 %1：这些选项只对新启动的窗口有效。").arg(optionsNotTaken.join(QStringLiteral(", ")));
    }
    return said;
}

} // namespace

QString instanceSocketPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("TovrinMeasurement.instance"));
}

HandoffAnswer handOffToRunningInstance(const HandoffRequest& request) {
    QLocalSocket socket;
    socket.connectToServer(instanceSocketPath());
    if (!socket.waitForConnected(kConnectMs) || !peerIsThisUser(socket)) {
        return {};
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kRequestMagic << request;
    socket.write(bytes);
    if (!socket.waitForBytesWritten(kConnectMs)) {
        return {};
    }
    if (nextByte(socket, kAcknowledgementMs) != kAccepted) {
        // Closed on it: no window of this program's kind took it. Still
        // open: the window will read it when it can, so this launch must not
        // start a window of its own.
        return {socket.state() == QLocalSocket::ConnectedState, std::nullopt};
    }
    return {true, outcomeOf(nextByte(socket, kOutcomeMs))};
}

std::optional<int> endLaunchInRunningInstance(InstanceClaim& claim, const HandoffRequest& request,
                                              const QStringList& optionsNotTaken) {
    // Without the lock (no runtime folder of the user's own) the launch
    // decides alone, as it would have to anyway.
    claim.waitForTurn();
    const HandoffAnswer answer = handOffToRunningInstance(request);
    if (!answer.taken) {
        if (!claim.takeInstance()) {
            claim.endTurn(); // a window runs that does not answer
        }
        return std::nullopt;
    }
    if (const QString line = handoffLine(request, answer, optionsNotTaken); !line.isEmpty()) {
        sayNotice(line);
    }
    const bool refused = answer.outcome && *answer.outcome != OpenOutcome::Opened;
    return refused ? kExitRecordingNotOpened : kExitSuccess;
}

InstanceHandoffServer::InstanceHandoffServer(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {
    connect(&server_, &QLocalServer::newConnection, this, &InstanceHandoffServer::acceptConnections);
}

bool InstanceHandoffServer::listen(InstanceClaim& claim) {
    bool listening = false;
    if (claim.holdsInstance()) {
        // No window of this user runs, so a socket still there was left by
        // one that ended without closing it.
        const QString path = instanceSocketPath();
        QLocalServer::removeServer(path);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        listening = server_.listen(path);
    }
    claim.endTurn();
    return listening;
}

void InstanceHandoffServer::acceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
}

void InstanceHandoffServer::readRequest(QLocalSocket* socket) {
    if (socket->bytesAvailable() > kMaximumRequestBytes) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.setVersion(kStreamVersion);
    in.startTransaction();
    quint32 magic = 0;
    in >> magic;
    if (magic != kRequestMagic && in.status() == QDataStream::Ok) {
        socket->abort();
        return;
    }
    HandoffRequest request;
    in >> request;
    if (!in.commitTransaction()) {
        return; // the rest has not arrived yet
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->putChar(kAccepted);
    socket->flush();
    QTimer::singleShot(0, this, [this, request, socket = QPointer<QLocalSocket>(socket)] {
        const OpenOutcome outcome = receiver_(request);
        if (socket == nullptr) {
            return; // the sender stopped waiting
        }
        socket->putChar(static_cast<char>(outcome));
        socket->flush();
        socket->disconnectFromServer();
    });
}

InstanceHandoffServer::Receiver handOverTo(MainWindow& window) {
    return [&window](const HandoffRequest& request) {
        const int configuration = static_cast<int>(Workspace::Configuration);
        const int calibration = static_cast<int>(Workspace::Calibration);
        if (request.workspace == configuration || request.workspace == calibration) {
            window.setWorkspace(*request.workspace);
        }
        return openRequestedRecording(window, request.path, request.tokens, false);
    };
}

} // namespace tovrin::desktop
