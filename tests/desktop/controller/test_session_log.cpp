// Session-log lines: the three keys every line carries, the device label in
// each language, the status object of the run events, the start record and
// the notes a source takes while it acquires.
#include "controller_rig.h"
#include "core/language.h"
#include "desktop/controller/acquisition_status.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;

namespace {

// The scripted source, noting a departing rate after its first read of
// each run, as an instrument's source does once its clock has shown it.
class NotingSource : public tovrin::DataSource {
public:
    // Takes ownership of the scripted source and passes every call on to it; only the read count
    // and the notes are added here.
    explicit NotingSource(std::unique_ptr<ScriptedSource> scripted) : scripted_(std::move(scripted)) {}

    std::vector<tovrin::ChannelDescriptor> channels() const override { return scripted_->channels(); }
    void configureInput(const std::string& id, const tovrin::InputConfiguration& configuration) override {
        scripted_->configureInput(id, configuration);
    }
    // The count goes back to zero on each start, which is what lets a second run produce its note
    // again.
    void start() override {
        scripted_->start();
        reads_ = 0;
    }
    // Counted before the read is passed on, so a read that returns no samples counts as well.
    std::vector<tovrin::SampleBlockPtr> read() override {
        ++reads_;
        return scripted_->read();
    }
    void stop() override { scripted_->stop(); }
    // A note is given only while exactly two reads have begun in this run; before and after that
    // the list is empty. The figures agree with each other: 4804.8 - 4800.0 is 4.8, and 4.8 /
    // 4800.0 is 0.001, or 1000 ppm.
    std::vector<tovrin::SourceNote> takeNotes() override {
        if (reads_ != 2) {
            return {};
        }
        return {{"device_sample_rate_departs",
                 "dev",
                 {{"configuredRateHz", 4800.0}, {"measuredRateHz", 4804.8}, {"departurePpm", 1000.0}}}};
    }

private:
    std::unique_ptr<ScriptedSource> scripted_;
    // Reads begun since the last start.
    int reads_ = 0;
};

} // namespace

class SessionLogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and row, even a failed one. The language is set for the whole
    // application, and the first test expects a Chinese label, so a leftover English setting would
    // break it.
    void cleanup() { tovrin::desktop::installLanguage(qApp, "zh_CN"); }

    // The caller passes its own time, event and device along with a reason. The logger's three
    // values must win, while the reason, which clashes with nothing, goes through as given.
    void timeEventAndDeviceReplaceFieldsOfTheSameName() {
        PrivateHome home;
        ControllerRig rig;
        ControllerProbe::log(*rig.controller, "operation_error",
                             {{"time", "yesterday"}, {"event", "other"}, {"device", "x"}, {"reason", "r"}});
        const QJsonObject line = rig.logLines().back();
        // Local time with milliseconds and no zone suffix; a trailing Z or offset would not match
        // because the pattern is anchored at both ends.
        static const QRegularExpression localTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)");
        QVERIFY2(localTime.match(line.value("time").toString()).hasMatch(), qPrintable(line.value("time").toString()));
        QCOMPARE(line.value("event").toString(), QString("operation_error"));
        QCOMPARE(line.value("device").toString(), QString("模拟单设备"));
        QCOMPARE(line.value("reason").toString(), QString("r"));
        // Three fixed keys and the reason make four, so the clashing fields were replaced and not
        // kept under another name.
        QCOMPARE(line.size(), 4);
    }

    void deviceLabel_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("devices"); // "single", "multi" or an instrument description
        QTest::addColumn<QString>("label");
        QTest::newRow("single, simplified") << "zh_CN" << "single" << "模拟单设备";
        QTest::newRow("multi, simplified") << "zh_CN" << "multi" << "模拟多设备";
        QTest::newRow("single, English") << "en" << "single" << "Simulated single device";
        QTest::newRow("multi, English") << "en" << "multi" << "Simulated multiple devices";
        QTest::newRow("multi, traditional") << "zh_TW" << "multi" << "模擬多裝置";
        // An instrument description is logged as it stands, whatever the language; only the labels
        // of simulated devices are translated.
        QTest::newRow("instruments") << "en" << "VMT620 A；VMT620 B" << "VMT620 A；VMT620 B";
    }
    void deviceLabel() {
        QFETCH(QString, language);
        QFETCH(QString, devices);
        QFETCH(QString, label);
        tovrin::desktop::installLanguage(qApp, language);
        PrivateHome home;
        ControllerRig rig;
        // A new rig starts as the single simulated device, so "single" needs no step. Any text
        // other than the two keywords is taken as an instrument description.
        if (devices == "multi") {
            QVERIFY(rig.controller->useSimulatedDevices(true));
        } else if (devices != "single") {
            ControllerProbe::setRealDevices(*rig.controller, devices);
        }
        ControllerProbe::log(*rig.controller, "acquisition_stop_requested", {});
        QCOMPARE(rig.logLines().back().value("device").toString(), label);
    }

    void statusListsMeasuredInputsOnly() {
        using tovrin::testing::bridgeChannel;
        // Four channels cover the cases: a measured bridge, a companion calculated by the device,
        // a formula channel, and a measured voltage input. Only the first and the last may appear
        // in the status.
        tovrin::ChannelDescriptor bridge = bridgeChannel("dev/a", "A");
        bridge.gain = 64;
        bridge.sixWire = true;
        tovrin::ChannelDescriptor companion = bridgeChannel("dev/a/voltage", "A voltage");
        companion.calculated = true;
        companion.deviceCalculated = true;
        tovrin::ChannelDescriptor formula = bridgeChannel("math/q", "Q");
        formula.calculated = true;
        // The rate is a fraction, 25 over 2, and has to come out as 12.5 and not as a rounded
        // whole number.
        tovrin::ChannelDescriptor voltage = bridgeChannel("dev/v", "V", 1.0, tovrin::SampleRate{25, 2});
        voltage.input = tovrin::InputKind::voltage;

        tovrin::AcquisitionSnapshot snapshot;
        snapshot.elapsedSeconds = 12.5;
        // The voltage input is left out here, so it is measured but has no live status yet.
        for (const char* id : {"dev/a", "dev/a/voltage", "math/q"}) {
            tovrin::ChannelLiveStatus status;
            status.id = id;
            // This is 2^53 + 1. As a double it would become 9007199254740992, one sample short,
            // which is why the count is written to the log as text.
            status.samples = 9007199254740993ULL; // not exact as a double
            snapshot.channels.push_back(status);
        }
        const QJsonObject json =
            tovrin::desktop::acquisitionStatusJson(snapshot, {bridge, companion, formula, voltage});
        QCOMPARE(json.value("elapsedSeconds").toDouble(), 12.5);
        const QJsonArray inputs = json.value("inputs").toArray();
        QCOMPARE(inputs.size(), 2);
        const QJsonObject a = inputs.at(0).toObject();
        QCOMPARE(a.value("id").toString(), QString("dev/a"));
        QCOMPARE(a.value("configuredSps").toDouble(), 4800.0);
        QCOMPARE(a.value("gain").toInt(), 64);
        QCOMPARE(a.value("sixWire").toBool(), true);
        // Comparing with a QJsonValue made from text also checks the type: a number in the log
        // would fail even if it printed the same.
        QCOMPARE(a.value("publishedSamples"), QJsonValue("9007199254740993"));
        const QJsonObject v = inputs.at(1).toObject();
        QCOMPARE(v.value("id").toString(), QString("dev/v"));
        QCOMPARE(v.value("configuredSps").toDouble(), 12.5);
        // Without a live status the key is missing altogether, so a reader of the log can tell an
        // unknown count from a count of zero.
        QVERIFY(!v.contains("publishedSamples"));
    }

    void startRequestCarriesLowPassAndNoElapsedTime() {
        PrivateHome home;
        ControllerRig rig;
        tovrin::MathChannelDefinition filter;
        filter.id = "math/lp";
        filter.inputX = kBridgeB;
        // Divisor 2 with a cutoff of 0.0, which asks for the automatic cutoff checked at the end.
        filter.lowPass = tovrin::LowPassSettings{2, 0.0};
        ControllerProbe::setLowPassDefinitions(*rig.controller, {filter});
        QVERIFY(rig.startPreview());
        const QList<QJsonObject> lines = rig.linesOf("acquisition_start_requested");
        QCOMPARE(lines.size(), 1);
        const QJsonObject start = lines.front();
        // The record is made when the start is requested, before there is a run to measure, so it
        // carries neither an elapsed time nor any sample counts.
        QVERIFY(!start.contains("elapsedSeconds"));
        const QJsonArray inputs = start.value("inputs").toArray();
        QCOMPARE(inputs.size(), 2);
        for (const QJsonValue& input : inputs) {
            QVERIFY(!input.toObject().contains("publishedSamples"));
        }
        const QJsonArray lowPass = start.value("lowPass").toArray();
        QCOMPARE(lowPass.size(), 1);
        const QJsonObject entry = lowPass.at(0).toObject();
        QCOMPARE(entry.value("input").toString(), QString::fromStdString(kBridgeB));
        QCOMPARE(entry.value("divisor").toInt(), 2);
        // The log holds the cutoff really used and not the 0.0 that was set: 4800 / 2 is 2400
        // samples per second, and a quarter of that is 600.
        QCOMPARE(entry.value("cutoffHz").toDouble(), 600.0); // automatic: a quarter of 4800 / 2
        rig.stopPreview();
    }

    // What a source finds out while it acquires, such as an instrument whose
    // samples depart from its configured rate, is logged once, with its
    // figures, however often the window refreshes; the next run logs its own.
    void sourceNotesAreLoggedOncePerRun() {
        PrivateHome home;
        RigOptions options;
        // Wraps the rig's scripted source, so the test still drives the samples through the rig
        // while the controller sees a source that also gives notes.
        options.makeSource = [](std::unique_ptr<ScriptedSource> scripted) -> std::unique_ptr<tovrin::DataSource> {
            return std::make_unique<NotingSource>(std::move(scripted));
        };
        ControllerRig rig(std::move(options));
        for (int run = 1; run <= 2; ++run) {
            // The stop of the run before released the source's reads.
            rig.script().hold();
            QVERIFY(rig.startPreview());
            // Three batches take the read count to the note and beyond it, and the second refresh
            // in each batch would show a line logged again by a mere refresh.
            for (int batch = 0; batch < 3; ++batch) {
                rig.feedSamples();
                rig.controller->refreshAcquisition();
                rig.controller->refreshAcquisition();
            }
            rig.stopPreview();
            // One more refresh after the stop: the end of a run must not log the note a second
            // time.
            rig.controller->refreshAcquisition();
            const QList<QJsonObject> lines = rig.linesOf("device_sample_rate_departs");
            // The log keeps the lines of both runs, so the total equals the run number: one line
            // after the first run and two after the second.
            QCOMPARE(lines.size(), run);
            const QJsonObject& line = lines.back();
            QCOMPARE(line.value("deviceId").toString(), QStringLiteral("dev"));
            QCOMPARE(line.value("configuredRateHz").toDouble(), 4800.0);
            QCOMPARE(line.value("measuredRateHz").toDouble(), 4804.8);
            QCOMPARE(line.value("departurePpm").toDouble(), 1000.0);
            QVERIFY(line.contains("time"));
        }
    }
};

// The guiless main creates a QCoreApplication, which is the qApp that installLanguage is given
// above; no display is needed.
QTEST_GUILESS_MAIN(SessionLogTest)
#include "test_session_log.moc"
