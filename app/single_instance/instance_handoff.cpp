#include "app/single_instance/instance_handoff.h"

#include "app/launch/exit_codes.h"
#include "app/launch/refusal_without_terminal.h"
#include "app/launch/terminal_lines.h"
#include "app/single_instance/handoff_client.h"
#include "app/single_instance/instance_claim.h"
#include "app/single_instance/runtime_folder.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"
#include "desktop/window/workspace_numbering.h"

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

// A request is a path and two tokens; anything longer is not one.
constexpr qint64 kMaximumRequestBytes = 64 * 1024;

// Whether the peer of a connected local socket runs as this user.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    return descriptor >= 0 && getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == geteuid();
}

// The file and the system's reason, as a line names them.
QString systemErrorAt(const QString& path, int error) {
    return tr("%1：%2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

// A launch that waited in vain (this window was stopped, or hung) has ended
// with its own code and closed its end: what it asked is no longer wanted,
// and the user who tried again would get it twice.
bool senderGaveUp(const QLocalSocket& socket) {
    if (socket.state() != QLocalSocket::ConnectedState) {
        return true;
    }
    pollfd hangUp{static_cast<int>(socket.socketDescriptor()), POLLRDHUP, 0};
    return ::poll(&hangUp, 1, 0) > 0 && (hangUp.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

int seconds(std::chrono::milliseconds duration) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

// What the launch says of its hand-over: nothing when the window did as
// asked and every option was taken.
QString handoffLine(const HandoffRequest& request, const HandoffAnswer& answer,
                    const QStringList& optionsNotTaken) {
    QString said;
    if (!answer.acknowledged) {
        said = tr("已在运行，但其窗口在 %1 秒内未接收请求，可能已停止响应。").arg(seconds(kAcknowledgementWait.giveUpAfter));
    } else if (!answer.outcome) {
        said = request.path.isEmpty() ? tr("已在运行：已请其窗口显示到最前，未收到结果。")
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
    return runtimeFilePath(QStringLiteral("TovrinMeasurement.instance"));
}

std::optional<int> endLaunchInRunningInstance(InstanceClaim& claim, const HandoffRequest& request,
                                              const QStringList& optionsNotTaken, SteadyClock& clock) {
    // Without the lock (no runtime folder of the user's own) the launch
    // decides alone, as it would have to anyway.
    const InstanceClaim::Turn turn = claim.waitForTurn(clock, kTurnWait, [] {
        sayNotice(tr("正在等待本用户的另一次启动打开其窗口（它可能正显示对话框）……"));
    });
    if (turn == InstanceClaim::Turn::GaveUp) {
        sayWhyItEnds(tr("本用户的另一次启动在 %1 秒内未打开其窗口（它可能正显示对话框），本次启动不再等待。")
                         .arg(seconds(kTurnWait.giveUpAfter)));
        return kExitNoAnswer;
    }
    const HandoffAnswer answer = handOffToRunningInstance(
        request, clock, [] { sayNotice(tr("正在等待已运行的窗口回应……")); });
    if (!answer.taken) {
        if (!claim.takeInstance()) {
            claim.endTurn(); // a window runs that does not answer
        }
        return std::nullopt;
    }
    if (const QString line = handoffLine(request, answer, optionsNotTaken); !line.isEmpty()) {
        sayNotice(line);
    }
    if (!answer.outcome) {
        return kExitNoAnswer;
    }
    return *answer.outcome == OpenOutcome::Opened ? kExitSuccess : kExitRecordingNotOpened;
}

InstanceHandoffServer::InstanceHandoffServer(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {
    connect(&server_, &QLocalServer::newConnection, this, &InstanceHandoffServer::acceptConnections);
}

bool InstanceHandoffServer::listen(InstanceClaim& claim) {
    bool listening = false;
    if (claim.holdsInstance()) {
        listening = bindSocket();
    } else if (claim.instanceError() == EWOULDBLOCK) {
        whyNotListening_ = tr("本用户的另一个窗口正在运行");
    } else {
        whyNotListening_ = systemErrorAt(runtimeFolder(), claim.instanceError());
    }
    claim.endTurn();
    return listening;
}

// No window of this user runs, so a socket still there was left by one that
// ended without closing it. The socket is the user's alone: its folder is,
// and it is made so before anyone can connect.
bool InstanceHandoffServer::bindSocket() {
    const QString path = instanceSocketPath();
    address_.emplace(path);
    if (!address_->usable()) {
        whyNotListening_ = systemErrorAt(path, address_->error());
        return false;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(address_->path());
    if (socket < 0 || ::fchmod(socket, S_IRUSR | S_IWUSR) != 0 ||
        ::bind(socket, address_->address(), address_->length()) != 0 || ::listen(socket, SOMAXCONN) != 0) {
        whyNotListening_ = systemErrorAt(path, errno);
        if (socket >= 0) {
            ::close(socket);
        }
        return false;
    }
    if (!server_.listen(socket)) {
        whyNotListening_ = tr("%1：%2").arg(QDir::toNativeSeparators(path), server_.errorString());
        ::close(socket);
        return false;
    }
    return true;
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
    in.setVersion(kHandoffStreamVersion);
    in.startTransaction();
    quint32 magic = 0;
    in >> magic;
    if (magic != kHandoffRequestMagic && in.status() == QDataStream::Ok) {
        socket->abort();
        return;
    }
    HandoffRequest request;
    in >> request;
    if (!in.commitTransaction()) {
        return; // the rest has not arrived yet
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    if (senderGaveUp(*socket)) {
        socket->abort();
        return;
    }
    socket->putChar(kHandoffAccepted);
    socket->flush();
    QTimer::singleShot(0, this, [this, request, socket = QPointer<QLocalSocket>(socket)] {
        if (socket == nullptr || senderGaveUp(*socket)) {
            return;
        }
        const OpenOutcome outcome = receiver_(request);
        if (socket == nullptr) {
            return;
        }
        socket->putChar(static_cast<char>(outcome));
        socket->flush();
        socket->disconnectFromServer();
    });
}

InstanceHandoffServer::Receiver handOverTo(MainWindow& window) {
    return [&window](const HandoffRequest& request) {
        if (!request.refusal.isEmpty()) {
            showRefusalInWindow(window, request.refusal, request.tokens);
            return OpenOutcome::Opened;
        }
        const int configuration = static_cast<int>(Workspace::Configuration);
        const int calibration = static_cast<int>(Workspace::Calibration);
        if (request.workspace == configuration || request.workspace == calibration) {
            window.setWorkspace(*request.workspace);
        }
        return openRequestedRecording(window, request.path, request.tokens, false);
    };
}

} // namespace tovrin::desktop
