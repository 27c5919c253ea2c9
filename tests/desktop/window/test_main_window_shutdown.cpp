// Closing the application while it works: the window goes while the
// simulator previews, a recording is being written and another recording
// still loads in the background. The controller shuts down first, while
// every part of the window exists, and no handler of the window or of its
// parts runs once the window's destruction has begun.
#include "disk_window.h"
#include "window_rig.h"

#include "tests/desktop/controller/loader_gate_clock.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/support/manual_clock.h"

#include <QAction>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Refreshes the controller until the condition holds; false after 20 s.
template <typename Condition>
bool refreshUntil(Controller& controller, Condition condition) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        controller.refreshAcquisition();
        if (condition()) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// A recording too large to be read in one pass, without its tail index, so
// that opening it scans the rest of it in the background.
void writeLargeRecording(const QString& path) {
    std::vector<SampleBlockPtr> blocks;
    for (std::uint64_t i = 0; i < 40; ++i) {
        blocks.push_back(rampBlock(i * 300000, 250000));
    }
    writeRecording(path, {ratiometricBridge()}, blocks);
    dropTailIndex(path);
}

// The events of a session log, in order.
QStringList loggedEvents(const QString& path) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList events;
    for (const QByteArray& line : log.readAll().trimmed().split('\n')) {
        events.append(QJsonDocument::fromJson(line).object().value(QStringLiteral("event")).toString());
    }
    return events;
}

QJsonObject lastLoggedLine(const QString& path, const QString& event) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    QJsonObject found;
    for (const QByteArray& line : log.readAll().trimmed().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("event")).toString() == event) {
            found = object;
        }
    }
    return found;
}

} // namespace

class MainWindowShutdownTest : public QObject {
    Q_OBJECT

private slots:
    void windowGoesWhileEverythingRuns() {
        PrivateWindowHome home;
        QTemporaryDir folder;
        const QString large = folder.filePath(QStringLiteral("large.tov"));
        const QString recorded = folder.filePath(QStringLiteral("recorded.tov"));
        writeLargeRecording(large);

        auto gate = std::make_shared<LoaderGateClock>(makeManualClock(false), 36);
        ControllerServices services;
        services.clock = gate;
        auto window = makeWindow(services);
        Controller& controller = window->controller();
        const QString sessionLog = controller.sessionLogPath();

        QVERIFY(controller.startPreview());
        QVERIFY(refreshUntil(controller, [&] {
            return !controller.snapshot().channels.empty() && controller.snapshot().channels.front().samples > 0;
        }));
        QVERIFY(controller.startRecording(recorded));
        QVERIFY(window->openRecordingFile(large));
        QVERIFY(gate->waitUntilLoaderWaits());
        QVERIFY(controller.replayLoadProgress().loading);

        // A part of the window that follows the controller, as every page does.
        int handled = 0;
        auto* part = new QObject(window.get());
        const auto count = [&handled] { ++handled; };
        connect(&controller, &Controller::updated, part, count);
        connect(&controller, &Controller::message, part, count);
        connect(&controller, &Controller::replayChanged, part, count);
        connect(&controller, &Controller::replayProgressChanged, part, count);
        connect(&controller, &QObject::destroyed, part, count);
        handled = 0;

        gate->open(); // the load goes on; the controller cancels it
        window.reset();
        QCOMPARE(handled, 0);

        // The recording was finished, and the session log was ended.
        auto reader = makeWindow();
        QVERIFY(reader->controller().openRecording(recorded));
        QVERIFY(reader->controller().replayComplete());
        QVERIFY(!reader->controller().replayBlocks().empty());
        QFile log(sessionLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        QVERIFY(lines.last().contains("\"session_end\""));
        QVERIFY(lines.last().contains("\"acquisitionRunning\":true"));
    }

    // File → Quit while a recording is written: its file is finished after
    // the window has closed (the disk is slow), and how it ended is in the
    // log before the session's end, also when the disk refuses the last of
    // it.
    void quittingLogsHowTheRecordingEndedBeforeTheSession_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("finished") << false << "recording_completed";
        QTest::newRow("disk full as it quits") << true << "recording_failed";
    }
    void quittingLogsHowTheRecordingEndedBeforeTheSession() {
        QFETCH(bool, diskFull);
        QFETCH(QString, outcome);
        WindowRecordingOnDisk rig(QStringLiteral("quit.tov"));
        const QString& recorded = rig.recorded;
        tovrin::test::RefusingDisk& disk = rig.disk;
        const QString sessionLog = rig.window->controller().sessionLogPath();
        QVERIFY(rig.start());

        disk.hold();
        if (diskFull) {
            disk.refuseNow();
        }
        QAction* quit = nullptr;
        for (QAction* action : rig.window->findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("退出")) {
                quit = action;
            }
        }
        QVERIFY(quit != nullptr);
        quit->trigger();
        disk.release();
        rig.window.reset();

        const QStringList events = loggedEvents(sessionLog);
        QCOMPARE(events.constLast(), QStringLiteral("session_end"));
        QCOMPARE(events.count(QStringLiteral("recording_completed")) + events.count(QStringLiteral("recording_failed")),
                 1);
        QVERIFY(events.contains(outcome));
        if (diskFull) {
            QCOMPARE(lastLoggedLine(sessionLog, outcome).value(QStringLiteral("reason")).toString(),
                     "记录文件 " + QDir::toNativeSeparators(recorded) + " 未能写入：磁盘空间不足");
            QCOMPARE(QFileInfo(recorded).size(), qint64(disk.written()));
        }
    }
};

QTEST_MAIN(MainWindowShutdownTest)
#include "test_main_window_shutdown.moc"
