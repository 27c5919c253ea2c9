#include "app/instance_handoff.h"

#include "app/exit_codes.h"
#include "app/recording_open_filter.h"
#include "core/translation.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

constexpr quint32 kRequestMagic = 0x54565231; // "TVR1"
constexpr char kAccepted = '1';
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 5000;
// Opening a large recording takes a while; past this the launch only says
// that the window was asked.
constexpr int kExitCodeMs = 30000;
// A request is a path; anything longer is not one.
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

bool instanceAnswers(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    return socket.waitForConnected(kConnectMs);
}

} // namespace

QString instanceSocketPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("TovrinMeasurement.instance"));
}

namespace {

// The next byte the instance sends, waiting at most waitMs for it.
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

void printLine(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

HandoffAnswer handOffToRunningInstance(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(instanceSocketPath());
    if (!socket.waitForConnected(kConnectMs) || !peerIsThisUser(socket)) {
        return {};
    }
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kRequestMagic << (path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath());
    socket.write(request);
    if (!socket.waitForBytesWritten(kConnectMs) || nextByte(socket, kAnswerMs) != kAccepted) {
        return {};
    }
    HandoffAnswer answer;
    answer.taken = true;
    if (const std::optional<char> code = nextByte(socket, kExitCodeMs)) {
        answer.exitCode = static_cast<unsigned char>(*code);
    }
    return answer;
}

std::optional<int> endLaunchInRunningInstance(const QString& recording) {
    const HandoffAnswer answer = handOffToRunningInstance(recording);
    if (!answer.taken) {
        return std::nullopt;
    }
    if (!answer.exitCode) {
        printLine(recording.isEmpty()
                      ? tr("TovrinMeasurement 已在运行：已请其窗口显示到最前。")
                      : tr("TovrinMeasurement 已在运行：已请其窗口打开 %1，未收到结果。").arg(recording));
        return 0;
    }
    if (*answer.exitCode != 0) {
        printLine(tr("TovrinMeasurement 已在运行，其窗口无法打开 %1，原因显示在窗口中。").arg(recording));
    }
    return *answer.exitCode;
}

InstanceHandoffServer::InstanceHandoffServer(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {
    connect(&server_, &QLocalServer::newConnection, this, &InstanceHandoffServer::acceptConnections);
}

bool InstanceHandoffServer::listen() {
    const QString path = instanceSocketPath();
    // Listening would take the socket over from a running instance.
    if (instanceAnswers(path)) {
        return false;
    }
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(path)) {
        return true;
    }
    if (server_.serverError() != QAbstractSocket::AddressInUseError) {
        return false;
    }
    // Left behind by an instance that ended without closing it.
    QLocalServer::removeServer(path);
    return server_.listen(path);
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
    QString path;
    in >> magic >> path;
    if (!in.commitTransaction()) {
        return; // the rest has not arrived yet
    }
    if (magic != kRequestMagic) {
        socket->abort();
        return;
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->putChar(kAccepted);
    socket->flush();
    QTimer::singleShot(0, this, [this, path, socket = QPointer<QLocalSocket>(socket)] {
        const std::optional<int> exitCode = receiver_(path);
        if (socket == nullptr) {
            return; // the sender stopped waiting
        }
        if (exitCode) {
            socket->putChar(static_cast<char>(*exitCode));
            socket->flush();
        }
        socket->disconnectFromServer();
    });
}

InstanceHandoffServer::Receiver handOverThrough(RecordingOpenFilter& filter) {
    return [&filter](const QString& path) -> std::optional<int> {
        const std::optional<bool> opened = filter.deliver(path);
        if (!opened) {
            return std::nullopt;
        }
        return *opened ? kExitSuccess : kExitRecordingNotOpened;
    };
}

} // namespace tovrin::desktop
