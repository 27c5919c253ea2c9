// The recording metadata document: what the writer puts in it, and that the
// strict reader gives every kind of channel back unchanged.
#include "desktop/controller/recording_metadata_reader.h"
#include "desktop/controller/recording_metadata_writer.h"
#include "recording_metadata_channels.h"
#include "tests/support/descriptor_fields.h"
#include "tests/support/exception_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <stdexcept>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace testsupport;

using ChannelList = std::vector<ChannelDescriptor>;
// Writes channel lists as the recording metadata document and checks both the JSON itself and what
// parseRecordingMetadata makes of it. Most cases get their text from metadataOf, while topLevel
// fills RecordingMetadataInputs and calls composeRecordingMetadata directly. The round trip would
// not notice a mistake that writer and reader share, so topLevel and presence look at members of
// the JSON instead of reading it back. The two types are declared as metatypes because QtTest
// carries data columns in QVariant.
Q_DECLARE_METATYPE(ChannelList)
Q_DECLARE_METATYPE(ChannelDescriptor)

namespace {

// Text that does not parse yields an empty object, so a broken document shows up as a failed
// comparison in the caller and not as a crash here.
QJsonObject objectOf(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// With no channels Qt returns an undefined value for the first element, and this becomes an empty
// object.
QJsonObject firstChannelOf(const QString& text) {
    return objectOf(text).value(QStringLiteral("channels")).toArray().first().toObject();
}

// The value at a "/"-separated path of object members.
QJsonValue valueAt(const QJsonObject& object, const QString& path) {
    // Starts from the whole object and goes one member deeper for each part of the path, so
    // "scale/points" takes two steps.
    QJsonValue value = object;
    for (const QString& key : path.split(QLatin1Char('/'))) {
        // A value that is no object turns into an empty one, and a key it lacks gives an undefined
        // value. A path through an absent parent therefore ends undefined, which differs from a
        // member written as null. Array elements cannot be reached this way.
        value = value.toObject().value(key);
    }
    return value;
}

} // namespace

// Each data slot passes complete channel descriptors to the slot of the same name. roundTrip
// checks that nothing is lost between writer and reader; the other slots pin down the written
// form, which older and newer readers depend on.
class RecordingMetadataTest : public QObject {
    Q_OBJECT

private slots:
    // The version follows from the channels, and the most demanding one sets it for the whole
    // document. The bridge and companion that give 3 on their own are also in the next row, where
    // the voltage inputs raise it to 4; the engineering input raises its list to 5.
    void roundTrip_data() {
        QTest::addColumn<ChannelList>("channels");
        QTest::addColumn<int>("schemaVersion");
        QTest::newRow("ratiometric bridge, IEPE and a calculated channel: 2")
            << ChannelList{ratiometricBridge(), iepeWithRmsPoints(), mathChannel()} << 2;
        QTest::newRow("bridge scaled on its voltage companion: 3")
            << ChannelList{electricalBridge(), voltageCompanion()} << 3;
        QTest::newRow("voltage inputs with nameplates and a curve: 4")
            << ChannelList{electricalBridge(), voltageCompanion(), voltageInputWithCurve(),
                           displacementInput()}
            << 4;
        QTest::newRow("engineering input: 5")
            << ChannelList{ratiometricBridge(), voltageCompanion(),      mathChannel(),
                           iepeWithRmsPoints(), voltageInputWithCurve(), engineeringInput()}
            << 5;
    }

    void roundTrip() {
        QFETCH(ChannelList, channels);
        QFETCH(int, schemaVersion);
        const QString text = metadataOf(channels);
        // Looked up in the raw JSON, so a wrong version is reported as such before the reader can
        // refuse the document or accept it for other reasons.
        QCOMPARE(objectOf(text).value(QStringLiteral("schemaVersion")).toInt(), schemaVersion);
        const ChannelList read = parseRecordingMetadata(text.toStdString());
        // QCOMPARE leaves the slot when it fails, so the loop below does not index past a shorter
        // result.
        QCOMPARE(read.size(), channels.size());
        for (std::size_t i = 0; i < channels.size(); ++i) {
            QCOMPARE(descriptorFields(read[i]), descriptorFields(channels[i]));
        }
    }

    // The writer accepts an empty channel list, writes an empty array and stays at version 2. The
    // reader refuses that same document, so it can be written but not opened again.
    void documentWithoutChannels() {
        const QString text = metadataOf({});
        QCOMPARE(objectOf(text).value(QStringLiteral("schemaVersion")).toInt(), 2);
        // Comparing with an empty array also rules out a channels member that is null or left out.
        QCOMPARE(objectOf(text).value(QStringLiteral("channels")), QJsonValue(QJsonArray()));
        QCOMPARE(messageOf<std::runtime_error>([&] { parseRecordingMetadata(text.toStdString()); }),
                 QStringLiteral("Invalid channel count"));
    }

    void topLevel_data() {
        QTest::addColumn<bool>("realDevices");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("deviceInfo");
        // Both rows feed the same deviceInfo to the writer. For simulated devices it must come out
        // as an empty text, and the source changes with it.
        QTest::newRow("instruments") << true << "vmt620-cdc"
                                     << "VMT620 A1 · 固件 0.17.11";
        QTest::newRow("simulated devices") << false << "simulator"
                                           << "";
    }

    void topLevel() {
        QFETCH(bool, realDevices);
        QFETCH(QString, source);
        QFETCH(QString, deviceInfo);
        // A filter and a formula are handed over in separate lists, but the document has a single
        // calculations array. The checks at the end fix the order in it.
        const std::vector<MathChannelDefinition> filters{lowPassDefinition()};
        const std::vector<MathChannelDefinition> calculated{sumDefinition()};
        const ChannelList channels{ratiometricBridge()};
        RecordingMetadataInputs inputs;
        inputs.softwareVersion = QStringLiteral("1.6.2");
        inputs.realDevices = realDevices;
        inputs.deviceInfo = QStringLiteral("VMT620 A1 · 固件 0.17.11");
        // 14:07 at UTC+8 is 06:07 UTC.
        inputs.createdAt = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 8, 9), QTimeZone(8 * 3600));
        inputs.channels = channels;
        inputs.filterDefinitions = filters;
        inputs.calculatedDefinitions = calculated;
        inputs.displayLayout = QJsonObject{{QStringLiteral("plots"), QJsonArray{1, 2}}};

        const QString text = composeRecordingMetadata(inputs);
        // Compact form has neither line breaks nor a space after the colon of a member.
        QVERIFY(!text.contains(QLatin1Char('\n')) && !text.contains(QStringLiteral("\": ")));
        const QJsonObject document = objectOf(text);
        // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
        // whole list catches an extra member as well as one left out.
        QCOMPARE(document.keys(),
                 (QStringList{"calculations", "channels", "createdAt", "deviceInfo", "displayLayout",
                              "schemaVersion", "softwareVersion", "source"}));
        QCOMPARE(document.value(QStringLiteral("softwareVersion")).toString(), QStringLiteral("1.6.2"));
        QCOMPARE(document.value(QStringLiteral("source")).toString(), source);
        QCOMPARE(document.value(QStringLiteral("deviceInfo")).toString(), deviceInfo);
        // The milliseconds are kept with three digits, 9 becoming .009, and the Z marks the time
        // as UTC.
        QCOMPARE(document.value(QStringLiteral("createdAt")).toString(),
                 QStringLiteral("2024-03-05T06:07:08.009Z"));
        QCOMPARE(document.value(QStringLiteral("displayLayout")).toObject(), inputs.displayLayout);
        // Filters come before calculated channels: math/lp is element 0 and math/sum element 1.
        // Only the filter is checked for a lowPass member.
        const QJsonArray calculations = document.value(QStringLiteral("calculations")).toArray();
        QCOMPARE(calculations.size(), 2);
        QCOMPARE(calculations[0].toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("math/lp"));
        QVERIFY(calculations[0].toObject().contains(QStringLiteral("lowPass")));
        QCOMPARE(calculations[1].toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("math/sum"));
    }

    void exactRatesAreTexts() {
        ChannelDescriptor channel = ratiometricBridge();
        // The numerator is 2^64 - 1, the largest 64-bit value. The denominator is 2^53 + 1, the
        // first whole number a double cannot hold: as a JSON number read into a double it would
        // come back as 9007199254740992.
        channel.rate = {18446744073709551615ull, 9007199254740993ull};
        const QString text = metadataOf({channel});
        QCOMPARE(valueAt(firstChannelOf(text), QStringLiteral("rate/numerator")),
                 QJsonValue(QStringLiteral("18446744073709551615")));
        QCOMPARE(valueAt(firstChannelOf(text), QStringLiteral("rate/denominator")),
                 QJsonValue(QStringLiteral("9007199254740993")));
        const ChannelList read = parseRecordingMetadata(text.toStdString());
        // Compared as integers, so a difference of one in either part fails.
        QCOMPARE(read.front().rate.numerator, channel.rate.numerator);
        QCOMPARE(read.front().rate.denominator, channel.rate.denominator);
    }

    // Which members of a channel object are written, by the channel's kind
    // and what it has set. Paths are members of the channel object.
    void presence_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QString>("path"); // one member and its written JSON
        QTest::addColumn<QByteArray>("json");

        ChannelDescriptor plainBridge = instrumentChannel("dev/ch1", InputKind::bridge);
        // A bridge with no options leaves the optional members out altogether, but
        // deviceElectrical is written as null. It is listed as written because null counts as
        // present here.
        QTest::newRow("full bridge without options")
            << plainBridge << QStringList{"deviceElectrical", "sensor/bridgeSettings", "scale/points"}
            << QStringList{"physicalQuantity",   "bridgeType",       "bridgeExcitationVolts",
                           "bridgeLimitMvPerV",  "voltageLimit",     "inputCalibrationRevision",
                           "directVoltage",      "measurementType",  "sensor/voltageNameplate",
                           "scale/outputRange",  "scale/baseOffset", "scale/referenceFrequencyHz",
                           "scale/iepeRmsPoints"}
            << "deviceElectrical" << QByteArray("null");
        QTest::newRow("bridge settings")
            << ratiometricBridge() << QStringList{"physicalQuantity", "bridgeType", "scale/outputRange"}
            << QStringList{"voltageLimit", "scale/baseOffset"} << "sensor/bridgeSettings"
            << QByteArray(R"({"range":50,"sensitivityMvPerV":2.0005,"unitCode":47,"valid":true})");

        // The revision is set but there is no voltage range, and the writer leaves out both: for
        // IEPE a revision is written only along with a range.
        ChannelDescriptor iepeWithoutLimit = instrumentChannel("dev/ch1", InputKind::iepe);
        iepeWithoutLimit.inputCalibrationRevision = "iepe-cal/2";
        QTest::newRow("IEPE without a voltage range")
            << iepeWithoutLimit << QStringList{} << QStringList{"voltageLimit", "inputCalibrationRevision"}
            << "input" << QByteArray(R"("iepe")");
        // The opposite case: a range of 5 with an empty revision writes the range alone.
        ChannelDescriptor iepeWithoutRevision = iepeWithoutLimit;
        iepeWithoutRevision.voltageLimit = 5.0;
        iepeWithoutRevision.inputCalibrationRevision.clear();
        QTest::newRow("IEPE range without revision")
            << iepeWithoutRevision << QStringList{"voltageLimit"} << QStringList{"inputCalibrationRevision"}
            << "voltageLimit" << QByteArray("5");
        // The RMS points of an IEPE scale go into scale/iepeRmsPoints, so scale/points is present
        // but empty.
        QTest::newRow("IEPE snapshot keeps its points apart")
            << iepeWithRmsPoints() << QStringList{"scale/referenceFrequencyHz", "inputCalibrationRevision"}
            << QStringList{} << "scale/points" << QByteArray("[]");
        QTest::newRow("IEPE RMS points")
            << iepeWithRmsPoints() << QStringList{} << QStringList{} << "scale/iepeRmsPoints"
            << QByteArray(R"([{"raw":0.1,"value":9.81},{"raw":0.2,"value":19.7},{"raw":0.4,"value":39.5}])");

        ChannelDescriptor bareVoltage = instrumentChannel("dev/ch1", InputKind::voltage);
        // A voltage input has its range written even when it is 0, where an IEPE input would leave
        // it out. This row covers writing only; the reader refuses a voltage range of 0.
        QTest::newRow("voltage input without range")
            << bareVoltage << QStringList{"inputCalibrationRevision"} << QStringList{"directVoltage"}
            << "voltageLimit" << QByteArray("0");
        QTest::newRow("direct voltage with nameplate")
            << voltageInputWithCurve() << QStringList{"sensor/voltageNameplate", "scale/points"}
            << QStringList{"scale/baseOffset"} << "directVoltage" << QByteArray("true");
        QTest::newRow("nameplate object")
            << displacementInput() << QStringList{"scale/baseOffset"} << QStringList{"directVoltage"}
            << "sensor/voltageNameplate"
            << QByteArray(
                   R"({"perOutputUnit":true,"range":25,"sensitivity":200,"unitCode":17,"zeroVolts":-0.25})");
        QTest::newRow("engineering measurement type")
            << engineeringInput() << QStringList{} << QStringList{"voltageLimit"} << "measurementType"
            << QByteArray("4");
        // The raw codes run from -8388608 to 8388607, the full signed 24-bit range. The sequence
        // is written as text, like the parts of the sample rate.
        QTest::newRow("electrical table")
            << voltageCompanion() << QStringList{} << QStringList{} << "deviceElectrical"
            << QByteArray(
                   R"({"chop":true,"gain":32,"points":[{"raw":-8388608,"value":-150000.5},)"
                   R"({"raw":0,"value":0.25},{"raw":8388607,"value":149999.75}],"profile":1,"rateMsps":50000,)"
                   R"("referenceCondition":"fixed-reference-no-monitor-compensation","sequence":"4000000001"})");
        QTest::newRow("quantity with its own unit")
            << ratiometricBridge() << QStringList{} << QStringList{} << "physicalQuantity"
            << QByteArray(R"({"category":"force","useDefaultUnit":false})");
    }

    void presence() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(QStringList, written);
        QFETCH(QStringList, absent);
        QFETCH(QString, path);
        QFETCH(QByteArray, json);
        // The document holds this one channel and is not passed to the reader, so rows may
        // describe channels the reader would refuse.
        const QJsonObject object = firstChannelOf(metadataOf({channel}));
        // Members expected for each channel kind, on top of what a row lists. Parents and their
        // nested members are both named, so a failure message tells which level is gone.
        const QStringList alwaysWritten{"id",
                                        "name",
                                        "deviceId",
                                        "deviceName",
                                        "groupId",
                                        "clockId",
                                        "input",
                                        "rate",
                                        "gain",
                                        "sixWire",
                                        "simulated",
                                        "calculated",
                                        "deviceCalculated",
                                        "deviceElectricalByChop",
                                        "deviceElectrical",
                                        "sensor",
                                        "scale",
                                        "sensor/id",
                                        "sensor/name",
                                        "sensor/serial",
                                        "sensor/unit",
                                        "sensor/direction",
                                        "sensor/bridgeSettings",
                                        "scale/revision",
                                        "scale/factor",
                                        "scale/offset",
                                        "scale/valid",
                                        "scale/voltageInput",
                                        "scale/points"};
        for (const QString& member : alwaysWritten + written) {
            QVERIFY2(!valueAt(object, member).isUndefined(), qPrintable(member));
        }
        for (const QString& member : absent) {
            QVERIFY2(valueAt(object, member).isUndefined(), qPrintable(member));
        }
        // The expected JSON may be a bare value such as null or 5. It is wrapped in an array to
        // make a document Qt can parse and taken out again as the first element.
        const QJsonValue expected = QJsonDocument::fromJson("[" + json + "]").array().first();
        // Compared as JSON values, so the order of members in the row's text does not matter.
        QCOMPARE(valueAt(object, path), expected);
    }
};

QTEST_GUILESS_MAIN(RecordingMetadataTest)
#include "test_recording_metadata.moc"
