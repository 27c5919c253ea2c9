#include "app/instance_handoff.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

constexpr quint32 kRequestMagic = 0x54565231; // "TVR1"
constexpr char kAccepted = '1';
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 5000;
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

bool handOffToRunningInstance(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(instanceSocketPath());
    if (!socket.waitForConnected(kConnectMs) || !peerIsThisUser(socket)) {
        return false;
    }
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kRequestMagic << QFileInfo(path).absoluteFilePath();
    socket.write(request);
    if (!socket.waitForBytesWritten(kConnectMs)) {
        return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kAnswerMs)) {
            return false;
        }
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kAccepted;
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
    if (magic != kRequestMagic || path.isEmpty()) {
        socket->abort();
        return;
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->putChar(kAccepted);
    socket->flush();
    socket->disconnectFromServer();
    QTimer::singleShot(0, this, [this, path] { receiver_(path); });
}

} // namespace tovrin::desktop
