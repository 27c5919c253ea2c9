// The hardware modes through the built program against the scripted
// instrument served on a pseudo-terminal: connecting at launch, the
// five-second recording judged through replay and CSV, and the sensor
// settings written back.
#include "program_runner.h"
#include "served_instrument.h"
#include "tests/support/async_wait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// A terminal nobody answers on.
class SilentTerminal {
public:
    // Opens a terminal pair and keeps the name of its slave end as the path. Both ends stay open
    // in this object, so the port exists and can be opened, yet nothing reads from it or answers.
    // If openpty fails the path stays empty, which the test checks before it runs the program.
    SilentTerminal() {
        char name[128] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            path_ = QString::fromLocal8Bit(name);
        }
    }
    ~SilentTerminal() {
        ::close(master_);
        ::close(slave_);
    }
    // A copy would hold the same two descriptors, and both destructors would close them.
    SilentTerminal(const SilentTerminal&) = delete;
    SilentTerminal& operator=(const SilentTerminal&) = delete;
    QString path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

// The rate the served instrument is configured with.
constexpr double kServedRateHz = 50.0;

// Holds for a counter stored as a JSON string of plain digits. toString() gives an empty string
// for a JSON number, so "250" passes while 250, "-1", "2.5" and a missing key fail.
bool allDigits(const QJsonValue& value) {
    const QString text = value.toString();
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// Qt Test calls a slot ending in _data to fill the table, then runs the slot of the same name once
// per row. The instrument and the home are locals of the slot, so nothing carries over from one
// row to the next.
class SelfTestHardwareTest : public QObject {
    Q_OBJECT

private slots:
    void connectsTheNamedPortAtLaunch() {
        ServedInstrument instrument({});
        const QString port = instrument.port();
        QVERIFY(!port.isEmpty());
        ProgramHome home;
        // Named through a link, as /dev/serial/by-id/… names name a port.
        const QString link = home.file(QStringLiteral("by-id-instrument"));
        // The arguments are target first, then the name of the link. The program is given the
        // link, so it has to follow it to reach the terminal.
        QVERIFY(QFile::link(port, link));
        const ProgramRun run =
            home.run({"--connect-vmt620", "--vmt620-port", link, "--startup-screenshot", "s.png"});
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 0);
        // The startup report lands beside the picture, under the picture's name with .json added.
        const QJsonObject report = readJsonFile(home.file(QStringLiteral("s.png.json")));
        QCOMPARE(report.value("hardwareConnected"), QJsonValue(true));
    }

    void aTerminalNobodyServesIsNotConnected() {
        SilentTerminal silent;
        QVERIFY(!silent.path().isEmpty());
        ProgramHome home;
        const ProgramRun run = home.run({"--connect-vmt620", "--vmt620-port", silent.path()});
        // The program has to give up by itself: a run that is still waiting for an answer fails
        // here, before its exit code is compared.
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 5);
    }

    void recordHardwareJudgesTheRecording_data() {
        QTest::addColumn<QStringList>("instrumentOptions");
        QTest::addColumn<bool>("reportBlocked");
        QTest::addColumn<int>("exitCode");
        // Whether the report's error field has text. This is separate from passing: the row with
        // stopped samples ends with 22 and fails the check, yet its error stays empty.
        QTest::addColumn<bool>("failureReported");
        QTest::addColumn<QString>("terminalLine");
        QTest::newRow("five seconds recorded")
            << QStringList{} << false << 0 << false
            << QStringLiteral("TovrinMeasurement: 自检通过，已写入 h.tov，h.tov.csv，h.tov.report.json，h.tov.live.png，"
                              "h.tov.replay.png");
        QTest::newRow("the line drops while recording")
            << QStringList{"--hang-up-after-ms", "3000"} << false << 7 << true
            << QStringLiteral("TovrinMeasurement: 仪器记录未通过检查：");
        // A stream that stalls for less than the silence that ends acquisition
        // leaves codes that all check out: only their number tells.
        QTest::newRow("the samples stop while recording")
            << QStringList{"--stall-after-ms", "1000"} << false << 22 << false
            << QStringLiteral("TovrinMeasurement: 仪器记录未通过检查：只收到 ");
        QTest::newRow("report not writable") << QStringList{} << true << 8 << false
                                             << QStringLiteral("TovrinMeasurement: 报告未写入：h.tov.report.json：");
    }
    void recordHardwareJudgesTheRecording() {
        QFETCH(QStringList, instrumentOptions);
        QFETCH(bool, reportBlocked);
        QFETCH(int, exitCode);
        QFETCH(bool, failureReported);
        QFETCH(QString, terminalLine);
        ServedInstrument instrument(instrumentOptions);
        const QString port = instrument.port();
        QVERIFY(!port.isEmpty());
        ProgramHome home;
        if (reportBlocked) {
            // A folder under the report's name makes opening it as a file fail, even for a user
            // whom file permissions do not stop.
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("h.tov.report.json")));
        }
        const ProgramRun run = home.run({"--record-hardware", "h.tov", "--vmt620-port", port});
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        // The line is expected on standard output after a pass and on standard error after a
        // failure. The count that follows also guards the call to front().
        const QStringList lines = programLines(exitCode == 0 ? run.standardOutput : run.standardError);
        QCOMPARE(lines.size(), 1);
        // Compared as a prefix, because failure rows stop at the point where the reason or the
        // number received follows.
        QVERIFY2(lines.front().startsWith(terminalLine), qPrintable(lines.front()));
        // The live picture is expected in all rows, including those where the line drops or the
        // report cannot be written.
        QVERIFY(!QImage(home.file(QStringLiteral("h.tov.live.png"))).isNull());
        if (reportBlocked) {
            // The run ends at the unwritable report, so no replay picture may exist. There is no
            // report to read either, hence the early return.
            QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("h.tov.replay.png"))));
            return;
        }
        QVERIFY(!QImage(home.file(QStringLiteral("h.tov.replay.png"))).isNull());
        const QJsonObject report = readJsonFile(home.file(QStringLiteral("h.tov.report.json")));
        QCOMPARE(report.value("source"), QJsonValue("vmt620-cdc"));
        QCOMPARE(report.value("passed"), QJsonValue(exitCode == 0));
        QCOMPARE(report.value("error").toString().isEmpty(), !failureReported);
        for (const char* counter : {"samples", "measuredSamples", "promisedSamples", "alarmSamples", "uiRefreshes",
                                    "longestUiIntervalMs"}) {
            QVERIFY2(allDigits(report.value(counter)), counter);
        }
        // The row with the dropped line is left out: it hangs up after 3000 ms, so its recording
        // is too short for the five-second range.
        if (exitCode == 0 || exitCode == 22) {
            // About five seconds of the instrument's one measured channel at its rate.
            const double promised = report.value("promisedSamples").toString().toDouble();
            // Five seconds at 50 Hz promise 250 samples; one second either way gives the range 200
            // to 300. The lower bound also keeps the division below from dividing by zero.
            QVERIFY2(promised >= 4.0 * kServedRateHz && promised <= 6.0 * kServedRateHz,
                     qPrintable(QString::number(promised)));
            const double share = report.value("measuredSamples").toString().toDouble() / promised;
            // The comparison works both ways: a passing run needs at least nine tenths, such as
            // 225 of 250, and a run ending with 22 must have fewer.
            QVERIFY2((share >= 0.9) == (exitCode == 0), qPrintable(QString::number(share)));
        }
        QCOMPARE(report.value("rawOnly"), QJsonValue(true));
        QVERIFY(report.value("device").toString().startsWith(port + QStringLiteral(" · ")));
        QCOMPARE(report.value("unit"), QJsonValue("N"));
        if (exitCode == 0) {
            QCOMPARE(report.value("complete"), QJsonValue(true));
            // The digit check above accepts "0", so an empty recording has to be ruled out here.
            QVERIFY(report.value("samples").toString() != QStringLiteral("0"));
            QVERIFY(QFileInfo(home.file(QStringLiteral("h.tov.csv"))).size() > 0);
        }
    }

    // The check writes back what the instrument stores, never what a TEDS
    // sensor says, and leaves the instrument's nameplate as it found it
    // whatever the outcome.
    void sensorSettingsAreWrittenBackUnchanged_data() {
        QTest::addColumn<QStringList>("instrumentOptions");
        QTest::addColumn<bool>("reportBlocked");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("terminalLine");
        const QString passed = QStringLiteral("TovrinMeasurement: 自检通过，已写入 r.json");
        const QString nothingStored = QStringLiteral("TovrinMeasurement: 所选通道没有仪器保存的传感器参数可写回");
        QTest::newRow("written back") << QStringList{} << false << 0 << passed;
        QTest::newRow("written back, TEDS sensor plugged in") << QStringList{"--teds"} << false << 0 << passed;
        // The first write is refused and the run must still end with 0, so a single refusal may
        // not be taken as final.
        QTest::newRow("one refusal, retried") << QStringList{"--refuse-sensor-write", "once"} << false << 0 << passed;
        QTest::newRow("always refused") << QStringList{"--refuse-sensor-write", "always"} << false << 10
                                        << QStringLiteral("TovrinMeasurement: 传感器参数写回失败：");
        QTest::newRow("always refused, TEDS sensor plugged in")
            << QStringList{"--refuse-sensor-write", "always", "--teds"} << false << 10
            << QStringLiteral("TovrinMeasurement: 传感器参数写回失败：");
        QTest::newRow("no sensor settings") << QStringList{"--no-sensor-settings"} << false << 10 << nothingStored;
        // A plugged-in TEDS sensor must not change the outcome: its values do not count as
        // settings the instrument stores.
        QTest::newRow("no sensor settings, TEDS sensor plugged in")
            << QStringList{"--no-sensor-settings", "--teds"} << false << 10 << nothingStored;
        QTest::newRow("report not writable") << QStringList{} << true << 11
                                             << QStringLiteral("TovrinMeasurement: 报告未写入：r.json：");
    }
    void sensorSettingsAreWrittenBackUnchanged() {
        QFETCH(QStringList, instrumentOptions);
        QFETCH(bool, reportBlocked);
        QFETCH(int, exitCode);
        QFETCH(QString, terminalLine);
        // A first instrument with the same options is stopped without meeting the program, which
        // gives the state to compare with. It is a temporary, gone before the second one starts.
        const QString storedAtStart = ServedInstrument(instrumentOptions).stop();
        QVERIFY(!storedAtStart.isEmpty());
        ServedInstrument instrument(instrumentOptions);
        const QString port = instrument.port();
        QVERIFY(!port.isEmpty());
        ProgramHome home;
        if (reportBlocked) {
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("r.json")));
        }
        const ProgramRun run = home.run({"--verify-sensor-settings", "r.json", "--vmt620-port", port});
        // Compared before the run is judged, because a failed check leaves the slot at once: a
        // changed instrument is then reported even when the program hung or ended with the wrong
        // code.
        QCOMPARE(instrument.stop(), storedAtStart);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        const QStringList lines = programLines(exitCode == 0 ? run.standardOutput : run.standardError);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().startsWith(terminalLine), qPrintable(lines.front()));
        if (reportBlocked) {
            return;
        }
        const QJsonObject report = readJsonFile(home.file(QStringLiteral("r.json")));
        // Rows ending with 10 must leave a report too, one that says the check did not pass.
        QCOMPARE(report.value("passed"), QJsonValue(exitCode == 0));
        QCOMPARE(report.value("serialPreserved"), QJsonValue(true));
        QVERIFY(report.value("metadata").toObject().contains(QStringLiteral("channels")));
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// below it.
QTEST_MAIN(SelfTestHardwareTest)
#include "test_self_test_hardware.moc"
