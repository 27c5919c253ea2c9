#include "private_x_server.h"

#include "tests/support/async_wait.h"

#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <signal.h>
#include <sys/stat.h>

namespace testsupport {

namespace {

// The server's access file with one cookie, made up here and given to no
// client.
bool writeCookie(const QString& file) {
    QByteArray cookie;
    for (int i = 0; i < 16; ++i) {
        cookie.append(static_cast<char>(QRandomGenerator::global()->bounded(256)));
    }
    QProcess xauth;
    xauth.start(QStringLiteral("xauth"), {QStringLiteral("-q"), QStringLiteral("-f"), file, QStringLiteral("add"),
                                          QStringLiteral(":0"), QStringLiteral("MIT-MAGIC-COOKIE-1"),
                                          QString::fromLatin1(cookie.toHex())});
    return xauth.waitForFinished(tovrin::test::kAsyncLimitMs) && xauth.exitStatus() == QProcess::NormalExit &&
           xauth.exitCode() == 0;
}

} // namespace

PrivateXServer::PrivateXServer(Access access) {
    // The server writes the number it chose on the descriptor named,
    // here its standard output, once it listens. It does not reset when its
    // last client leaves, as a desktop's server, held by its session, never
    // does: the program's display check is often that last client, and a
    // client that connects while the server resets is accepted and never
    // answered.
    QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1280x1024x24")};
    if (access == Access::CookieOnly) {
        const QString cookies = folder_.filePath(QStringLiteral("server.xauth"));
        if (!writeCookie(cookies)) {
            failure_ = QStringLiteral("xauth did not write the cookie");
            return;
        }
        arguments << QStringLiteral("-auth") << cookies;
    }
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start(QStringLiteral("Xvfb"), arguments);
    if (!server_.waitForStarted(tovrin::test::kAsyncLimitMs)) {
        failure_ = QStringLiteral("Xvfb did not start: ") + server_.errorString();
        return;
    }
    while (!server_.canReadLine() && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(tovrin::test::kAsyncLimitMs);
    }
    const QString number = QString::fromLatin1(server_.readLine()).trimmed();
    if (number.isEmpty()) {
        failure_ = QStringLiteral("Xvfb named no display: ") + QString::fromLocal8Bit(server_.readAllStandardError());
        return;
    }
    display_ = QLatin1Char(':') + number;
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + number;
    struct stat made {};
    if (::stat(QFile::encodeName(socket).constData(), &made) == 0) {
        socket_ = socket;
        socketDevice_ = made.st_dev;
        socketInode_ = made.st_ino;
    }
}

PrivateXServer::~PrivateXServer() {
    if (server_.state() == QProcess::NotRunning) {
        return;
    }
    // Told while stopped, it ends as soon as it goes on.
    server_.terminate();
    if (stopped_) {
        ::kill(static_cast<pid_t>(server_.processId()), SIGCONT);
    }
    if (!server_.waitForFinished(tovrin::test::kAsyncLimitMs)) {
        server_.kill();
    }
    reap();
}

void PrivateXServer::stop() {
    if (server_.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(server_.processId()), SIGSTOP);
        stopped_ = true;
    }
}

void PrivateXServer::kill() {
    if (server_.state() == QProcess::NotRunning) {
        return;
    }
    server_.kill();
    if (stopped_) {
        ::kill(static_cast<pid_t>(server_.processId()), SIGCONT);
    }
    reap();
}

void PrivateXServer::reap() {
    server_.waitForFinished(tovrin::test::kAsyncLimitMs);
    if (socket_.isEmpty() || server_.state() != QProcess::NotRunning) {
        return;
    }
    // Only the file this server made: once it is gone, another server may
    // take the number and make a socket of its own there.
    struct stat now {};
    if (::stat(QFile::encodeName(socket_).constData(), &now) == 0 && now.st_dev == socketDevice_ &&
        now.st_ino == socketInode_) {
        QFile::remove(socket_);
    }
}

} // namespace testsupport
