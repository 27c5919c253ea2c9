// The controller as a whole: what construction leaves running, the session
// log's first and last lines, the configuration gate, the switch to simulated
// devices and the operation-error path.
#include "controller_rig.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;
using tovrin::RecordingWriter;

// The tests look at the controller from outside through its signals and its log, and use
// ControllerProbe for the timers, engine and states it does not show.
class ControllerLifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void constructionStartsOnOneSimulatedDevice() {
        PrivateHome home;
        RigOptions options;
        options.simulator = true;
        // Leaves the refresh timer running, which the timer checks below need.
        options.manualRefresh = false;
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;

        const QList<QJsonObject> lines = rig.logLines();
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.front().value("event").toString(), QString("session_start"));
        QCOMPARE(lines.front().value("softwareVersion").toString(), QString("1.6.2"));
        QCOMPARE(lines.front().value("device").toString(), QString("模拟单设备"));

        QVERIFY(ControllerProbe::simulator(c) != nullptr);
        QVERIFY(!c.channels().empty());
        // The first channel is selected without any call to selectChannel.
        QCOMPARE(c.selectedChannelId(), c.channels().front().id);
        QVERIFY(!c.multiDevice());
        QVERIFY(!c.realDevices());
        QCOMPARE(c.maxCalibrationPoints(), 11);

        QVERIFY(ControllerProbe::refreshTimer(c).isActive());
        // 33 ms gives about 30 refreshes a second. A precise timer keeps to the millisecond, where
        // Qt's coarse default may drift by 5 percent.
        QCOMPARE(ControllerProbe::refreshTimer(c).interval(), 33);
        QCOMPARE(ControllerProbe::refreshTimer(c).timerType(), Qt::PreciseTimer);
        QVERIFY(ControllerProbe::tedsPollTimer(c).isActive());
        QVERIFY(!ControllerProbe::portMonitorTimer(c).isActive());
        QVERIFY(!ControllerProbe::taskTimer(c).isActive());
        // Found by object name, so renaming the timer object makes this lookup return null.
        auto* wakeTimer = c.findChild<QTimer*>("wakeRecoveryTimer");
        QVERIFY(wakeTimer != nullptr);
        QVERIFY(!wakeTimer->isActive());
        QVERIFY(c.findChild<QObject*>("macPowerMonitor") != nullptr);
        QVERIFY(c.isIdle());
    }

    void twoLaunchesInOneSecondWriteTwoLogs() {
        PrivateHome home;
        ControllerRig first;
        ControllerRig second;
        const QString a = first.controller->sessionLogPath();
        const QString b = second.controller->sessionLogPath();
        // Checked first because an empty path means there is no log, and one empty path would
        // still differ from a real one.
        QVERIFY(!a.isEmpty());
        QVERIFY(a != b);
        // The six question marks match exactly six characters before ".log", so both names must
        // have a last part of that length.
        const QStringList logs = QDir(PrivateHome::logsFolder()).entryList({"TOVRIN_*_??????.log"}, QDir::Files);
        QCOMPARE(logs.size(), 2);
        // Each controller sees its own opening line, so the two sessions do not share a file
        // although both are alive.
        QCOMPARE(first.events().value(0), QString("session_start"));
        QCOMPARE(second.events().value(0), QString("session_start"));
    }

    void withoutLogsFolderTheControllerRunsWithoutLog() {
        PrivateHome home;
        // A file where the folder should be: the folder cannot be made.
        QVERIFY(QDir().mkpath(PrivateHome::dataFolder()));
        QFile blocker(PrivateHome::logsFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        ControllerRig rig;
        QVERIFY(rig.controller->sessionLogPath().isEmpty());
        // A missing log must not stop the instrument side: the preview still starts.
        QVERIFY(rig.startPreview());
        rig.stopPreview();
    }

    void sessionEndRecordsWhetherAcquisitionRan_data() {
        QTest::addColumn<bool>("acquiring");
        QTest::newRow("idle") << false;
        QTest::newRow("acquiring") << true;
    }
    void sessionEndRecordsWhetherAcquisitionRan() {
        QFETCH(bool, acquiring);
        PrivateHome home;
        ControllerRig rig;
        if (acquiring) {
            QVERIFY(rig.startPreview());
        }
        // Fetched while the controller exists; after destroyController there is nothing left to
        // ask.
        const QString path = rig.controller->sessionLogPath();
        // Destroying the controller writes the last line, so the log is read afterwards, straight
        // from the file.
        rig.destroyController();
        const QList<QJsonObject> lines = readLogLines(path);
        QCOMPARE(lines.back().value("event").toString(), QString("session_end"));
        // Compared as a QJsonValue because toBool() would turn a missing entry into false and let
        // the idle row pass without it.
        QCOMPARE(lines.back().value("acquisitionRunning"), QJsonValue(acquiring));
    }

    void failedOperationShowsItsReasonOnce_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("start twice") << "start twice" << "Acquisition already running";
        QTest::newRow("start while sleeping") << "start while sleeping" << "系统正在休眠或恢复连接，请稍后开始采集";
        QTest::newRow("record without preview") << "record without preview" << "Preview must be running";
    }
    void failedOperationShowsItsReasonOnce() {
        QFETCH(QString, operation);
        QFETCH(QString, reason);
        PrivateHome home;
        QTemporaryDir folder;
        ControllerRig rig;
        Controller& c = *rig.controller;
        if (operation == "start twice") {
            // The first start has to succeed. It comes before the spy, so only the second, failing
            // one is counted.
            QVERIFY(rig.startPreview());
        }
        QSignalSpy messages(&c, &Controller::message);
        bool result = true;
        if (operation == "start twice") {
            result = c.startAcquisition();
        } else if (operation == "start while sleeping") {
            // The probe sets the sleeping state, so the row does not depend on a real sleep of the
            // machine.
            ControllerProbe::setSleeping(c, true);
            result = c.startPreview();
        } else {
            result = c.startRecording(folder.filePath("a.tov"));
        }
        QVERIFY(!result);
        // One message to the user and one operation_error in the log, both with the same reason.
        // Reporting at two levels would raise a count to 2.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.front().front().toString(), reason);
        const QList<QJsonObject> errors = rig.linesOf("operation_error");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.front().value("reason").toString(), reason);
    }

    void isIdleWaitsForTheRefreshAfterTheRunEnded() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(rig.startPreview());
        QVERIFY(!c.isIdle());
        rig.failRun("USB 断开");
        QVERIFY(!c.isIdle()); // the latest refresh still saw the run
        // Idle depends on what the latest refresh saw, not just on the engine's present state.
        // This refresh takes in the ended run, and then the controller is idle.
        c.refreshAcquisition();
        QVERIFY(c.isIdle());
    }

    void isIdleFollowsTheRecordingState_data() {
        // The state travels as an int, which needs no metatype registration, and is cast back
        // before the probe gets it.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("idle");
        QTest::newRow("idle") << int(RecordingWriter::State::Idle) << true;
        QTest::newRow("recording") << int(RecordingWriter::State::Recording) << false;
        QTest::newRow("stopping") << int(RecordingWriter::State::Stopping) << false;
        // Finished and failed recordings count as idle, so a new operation can follow without a
        // reset to Idle.
        QTest::newRow("finished") << int(RecordingWriter::State::Finished) << true;
        QTest::newRow("failed") << int(RecordingWriter::State::Failed) << true;
    }
    void isIdleFollowsTheRecordingState() {
        QFETCH(int, state);
        QFETCH(bool, idle);
        PrivateHome home;
        ControllerRig rig;
        ControllerProbe::setRecordingState(*rig.controller, static_cast<RecordingWriter::State>(state));
        QCOMPARE(rig.controller->isIdle(), idle);
    }

    void simulatedDevicesAreRefusedWhilePreviewing() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(rig.startPreview());
        // The address serves as the engine's identity: the same address after the call means that
        // the engine was not replaced.
        tovrin::AcquisitionEngine* before = &ControllerProbe::engine(c);
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(!c.useSimulatedDevices(true));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.front().front().toString(), QString("请先停止采集并等待记录结束"));
        QCOMPARE(&ControllerProbe::engine(c), before);
        // A replaced engine would bring a second script, as the next test shows with its count of
        // 2.
        QCOMPARE(rig.scripts.size(), std::size_t{1});
        // This refusal is shown as a message but not logged, unlike the failures in
        // failedOperationShowsItsReasonOnce.
        QVERIFY(rig.linesOf("operation_error").isEmpty());
        rig.stopPreview();
    }

    void simulatedDevicesReplaceTheEngineAndSignalInOrder() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QStringList order;
        // All three lambdas run directly within the emitting call on this thread, so the list
        // records the true order of the signals.
        connect(&c, &Controller::channelsChanged, this, [&] { order << "channelsChanged"; });
        connect(&c, &Controller::selectionChanged, this, [&] { order << "selectionChanged"; });
        connect(&c, &Controller::updated, this, [&] { order << "updated"; });
        QVERIFY(c.useSimulatedDevices(true));
        // Comparing the whole list also rules out repeated signals. Listeners get the new channels
        // before the selection that refers to them.
        QCOMPARE(order, QStringList({"channelsChanged", "selectionChanged", "updated"}));
        QCOMPARE(rig.scripts.size(), std::size_t{2});
        QVERIFY(c.multiDevice());
        // The switch makes a selection of its own, and below all channels of the new engine are
        // visible.
        QCOMPARE(c.selectedChannelId(), kBridgeA);
        QCOMPARE(c.visibleChannels().size(), c.channels().size());
        // Changing to simulated devices must not look like a lost instrument in the log.
        QVERIFY(rig.linesOf("device_disconnected").isEmpty());
    }
};

QTEST_GUILESS_MAIN(ControllerLifecycleTest)
#include "test_controller_lifecycle.moc"
