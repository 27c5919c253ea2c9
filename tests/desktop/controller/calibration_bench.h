// Channels and a controller rig for the calibration operations: a bench
// instrument (BenchSource) whose channels a test lays out, run as simulated
// devices or, through the probe, as a real instrument.
#pragma once

#include "bench_source.h"
#include "controller_rig.h"
#include "desktop/controller/calibration_file_names.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Supplies ready-made channels and a controller running on a bench instrument, with small helpers
// for reading and writing files. A test builds the channels, passes them to CalibrationBench, acts
// through its controller and then looks at the shared bench state, the logged errors or the files.
// The bridge and voltage inputs share one id, so they are alternatives for the same input, while
// the companion has its own.
inline const std::string kBench = "bench/ch1";
inline const std::string kBenchCompanion = "bench/ch1/voltage";

// A bridge input with a valid nameplate: N, 2 mV/V, range 1000.
inline tovrin::ChannelDescriptor benchBridge(bool simulated = true) {
    tovrin::ChannelDescriptor channel = tovrin::testing::bridgeChannel(kBench, "AI1", 1.0);
    channel.input = tovrin::InputKind::bridge;
    channel.simulated = simulated;
    channel.gain = 32;
    channel.sixWire = true;
    channel.sensor.serial = "77";
    channel.sensor.unit = "N";
    channel.sensor.bridgeSettings = tovrin::BridgeSettings{4, 2.0, 1000.0, true};
    return channel;
}

// The bridge input's "/voltage" companion with an electrical table of the
// given gain and point count.
inline tovrin::ChannelDescriptor benchCompanion(std::uint16_t tableGain = 32, std::size_t tablePoints = 2) {
    tovrin::ChannelDescriptor channel = tovrin::testing::bridgeChannel(kBenchCompanion, "AI1 V", 1.0);
    channel.simulated = false;
    channel.gain = 32;
    channel.sixWire = true;
    channel.calculated = true;
    channel.deviceCalculated = true;
    // Marks the table as one that applies whatever the channel's rate, which is why no table rate
    // is set below.
    channel.deviceElectricalByChop = true;
    channel.electricalChopPair = true;
    tovrin::DeviceElectricalTable table;
    table.sequence = 9;
    table.gain = tableGain;
    for (std::size_t i = 0; i < tablePoints; ++i) {
        // Points lie 2000 codes and 1000 µV apart: the default two are (-1000, -500) and (1000,
        // 500), and a third would be (3000, 1500). A count of 0 or 1 gives a table without a
        // segment.
        table.points.emplace_back(-1000.0 + 2000.0 * static_cast<double>(i), -500.0 + 1000.0 * static_cast<double>(i));
    }
    channel.deviceElectrical = table;
    channel.sensor.unit = "µV";
    return channel;
}

// An IEPE input (default) or a voltage input on the 10 V range with a
// calibrated voltage input.
inline tovrin::ChannelDescriptor benchVoltageInput(tovrin::InputKind kind = tovrin::InputKind::iepe,
                                                   bool directVoltage = true) {
    tovrin::ChannelDescriptor channel = tovrin::testing::bridgeChannel(kBench, "AI1", 1.0);
    channel.input = kind;
    channel.directVoltage = directVoltage;
    channel.voltageLimit = 10.0;
    channel.inputCalibrationRevision = "input-cal/1";
    channel.sensor.serial = "A5";
    channel.sensor.unit = kind == tovrin::InputKind::iepe ? "g(acc)" : "V";
    return channel;
}

struct CalibrationBench {
    explicit CalibrationBench(std::vector<tovrin::ChannelDescriptor> channels, bool realDevices = false)
        : state(std::make_shared<BenchState>()) {
        // Copies the list for the bench state; the original is moved into the options afterwards,
        // so the order matters.
        state->channels = channels;
        RigOptions options;
        options.channels = std::move(channels);
        // The lambda holds its own share of the state, so each source it makes works on the same
        // object that the test sees.
        options.makeSource = [s = state](std::unique_ptr<ScriptedSource> inner) {
            return std::make_unique<BenchSource>(std::move(inner), s);
        };
        rig = std::make_unique<ControllerRig>(std::move(options));
        if (realDevices) {
            tovrin::desktop::ControllerProbe::setRealDevices(*rig->controller, QStringLiteral("VMT620"));
        }
        // Selects the input by its fixed id, so the channels passed in should include one with the
        // id kBench.
        controller().selectChannel(kBench);
    }

    tovrin::desktop::Controller& controller() { return *rig->controller; }
    const tovrin::ChannelDescriptor& channel(const std::string& id = kBench) {
        for (const tovrin::ChannelDescriptor& c : controller().channels()) {
            if (c.id == id) {
                return c;
            }
        }
        // qFail records the failure but does not leave the function, so a reference must still be
        // returned. The static empty descriptor outlives the call.
        QTest::qFail("channel missing", __FILE__, __LINE__);
        static const tovrin::ChannelDescriptor none;
        return none;
    }
    // The operation-error reasons logged so far.
    QStringList errors() const {
        QStringList reasons;
        for (const QJsonObject& line : rig->linesOf(QStringLiteral("operation_error"))) {
            // A line without a reason adds an empty string, so the list keeps one entry for each
            // logged error.
            reasons.append(line.value(QStringLiteral("reason")).toString());
        }
        return reasons;
    }

    std::shared_ptr<BenchState> state;
    std::unique_ptr<ControllerRig> rig;
};

inline QJsonObject readJsonFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened, invalid JSON and a document that is not an object all give an
    // empty object, so the caller cannot tell them apart.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline void writeJsonFile(const QString& path, const QJsonObject& object,
                          QJsonDocument::JsonFormat format = QJsonDocument::Compact) {
    // Creates missing parent folders first, since opening a file for writing does not.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // On failure QVERIFY returns from this helper only; the calling test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson(format));
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // An unreadable file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
