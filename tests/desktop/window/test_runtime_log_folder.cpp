// Opening the folder of the session log: the opener is handed the folder as a
// local-file URL, and a missing log or a refusal reports failure. The real
// controller writes its log into the test's private home.
#include "desktop/window/runtime_log_folder.h"
#include "tests/desktop/controller/controller_rig.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <optional>

using namespace testsupport;
using namespace tovrin::desktop;

class RuntimeLogFolderTest : public QObject {
    Q_OBJECT

private slots:
    void opensTheFolderOfTheLog_data() {
        QTest::addColumn<QString>("logPath");
        QTest::addColumn<bool>("openerAnswer");
        QTest::addColumn<QString>("openedFolder"); // empty: the opener is not asked
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened") << "/var/tmp/logs/TOVRIN_20300101_000000.log" << true << "/var/tmp/logs" << true;
        QTest::newRow("opener refuses") << "/var/tmp/logs/TOVRIN_20300101_000000.log" << false << "/var/tmp/logs"
                                        << false;
        QTest::newRow("folder with spaces") << "/var/tmp/运行 日志/a b.log" << true << "/var/tmp/运行 日志" << true;
        QTest::newRow("relative path made absolute")
            << "logs/session.log" << true << QDir::current().absoluteFilePath("logs") << true;
        QTest::newRow("no session log") << "" << true << "" << false;
    }
    void opensTheFolderOfTheLog() {
        QFETCH(QString, logPath);
        QFETCH(bool, openerAnswer);
        QFETCH(QString, openedFolder);
        QFETCH(bool, opened);
        std::optional<QUrl> asked;
        const UrlOpener opener = [&](const QUrl& url) {
            asked = url;
            return openerAnswer;
        };
        QCOMPARE(openRuntimeLogFolder(logPath, opener), opened);
        if (openedFolder.isEmpty()) {
            QVERIFY(!asked.has_value());
            return;
        }
        QVERIFY(asked.has_value());
        QVERIFY(asked->isLocalFile());
        QCOMPARE(*asked, QUrl::fromLocalFile(openedFolder));
    }

    // The controller's own log lives in the data folder's "logs".
    void opensTheControllersLogFolder() {
        PrivateHome home;
        ControllerRig rig;
        const QString logPath = rig.controller->sessionLogPath();
        QVERIFY(QFileInfo(logPath).isFile());
        std::optional<QUrl> asked;
        QVERIFY(openRuntimeLogFolder(logPath, [&](const QUrl& url) {
            asked = url;
            return true;
        }));
        QCOMPARE(asked, std::optional<QUrl>(QUrl::fromLocalFile(PrivateHome::logsFolder())));
    }

    void noOpenerOpensNothing() { QVERIFY(!openRuntimeLogFolder(QStringLiteral("/var/tmp/logs/a.log"), {})); }
};

QTEST_MAIN(RuntimeLogFolderTest)
#include "test_runtime_log_folder.moc"
