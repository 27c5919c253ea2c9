// The tests' own X server leaves nothing of its display behind, however the
// test ends it: a socket left in /tmp/.X11-unix with no server behind it
// blocks that display number for every other user, who cannot remove it.
#include "private_x_server.h"

#include <QFileInfo>
#include <QtTest>

#include <optional>

using namespace testsupport;

namespace {

enum class Ending {
    Ended,       // the server goes with the test
    Stopped,     // stopped by SIGSTOP, then goes with the test
    Killed,      // killed, as when the server dies
    CookieOnly,  // one that takes only clients with its cookie
};

QString socketOf(const QString& display) {
    return QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
}

} // namespace

class PrivateXServerTest : public QObject {
    Q_OBJECT

private slots:
    void leavesNoSocketBehind_data() {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("ended") << Ending::Ended;
        QTest::newRow("stopped, then ended") << Ending::Stopped;
        QTest::newRow("killed") << Ending::Killed;
        QTest::newRow("cookie only, ended") << Ending::CookieOnly;
    }
    void leavesNoSocketBehind() {
        QFETCH(Ending, ending);
        QString display;
        {
            PrivateXServer server(ending == Ending::CookieOnly ? PrivateXServer::Access::CookieOnly
                                                               : PrivateXServer::Access::Open);
            display = server.display();
            QVERIFY2(!display.isEmpty(), qPrintable(server.failure()));
            // What would be left: the server's socket file.
            QVERIFY(QFileInfo::exists(socketOf(display)));
            if (ending == Ending::Stopped) {
                server.stop();
            } else if (ending == Ending::Killed) {
                server.kill();
            }
        }
        QVERIFY2(!QFileInfo::exists(socketOf(display)), qPrintable(socketOf(display)));
    }
};

QTEST_GUILESS_MAIN(PrivateXServerTest)
#include "test_private_x_server.moc"
