#include "private_x_server.h"

#include "tests/support/async_wait.h"

#include <QRandomGenerator>

#include <csignal>
#include <signal.h>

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
    // here its standard output, once it listens.
    QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x1024x24")};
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
}

PrivateXServer::~PrivateXServer() {
    kill();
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
    server_.waitForFinished(tovrin::test::kAsyncLimitMs);
}

} // namespace testsupport
