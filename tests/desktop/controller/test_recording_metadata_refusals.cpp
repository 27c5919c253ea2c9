// The strict reader against damaged and foreign documents: each row changes a
// document the writer produced and expects the first rule it breaks to be the
// one named, or the document to be accepted (an empty message).
#include "core/calibration.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "recording_metadata_channels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <stdexcept>
#include <string>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace testsupport;

namespace {

using ChannelList = std::vector<ChannelDescriptor>;

// One channel of each kind: 0 ratiometric bridge, 1 its voltage companion,
// 2 calculated channel, 3 IEPE with RMS points, 4 voltage input with a curve,
// 5 engineering input. Schema version 5.
QJsonObject everyKind() {
    // The rows address channels by these positions, so a channel inserted before another would
    // send later patches to the wrong one. The text comes from the writer, which means an
    // unpatched document is one the reader accepts.
    return QJsonDocument::fromJson(
               metadataOf({ratiometricBridge(), voltageCompanion(), mathChannel(), iepeWithRmsPoints(),
                           voltageInputWithCurve(), engineeringInput()})
                   .toUtf8())
        .object();
}

// Goes through the writer's text instead of building JSON by hand, so a row starts from a form the
// writer really produces.
QJsonObject documentOf(const ChannelList& channels) {
    return QJsonDocument::fromJson(metadataOf(channels).toUtf8()).object();
}

// A bridge channel with a loading curve; schema version 2.
QJsonObject bridgeCurve() {
    // Replaces the bridge's own scale with a curve through three points, -1000 with -2, 0 with 0
    // and 1000 with 2. The channel then carries scale points that rows can invalidate.
    ChannelDescriptor channel = ratiometricBridge();
    channel.scale =
        loadingCalibration({{-1000.0, -2.0}, {0.0, 0.0}, {1000.0, 2.0}}, "loading/2024-03-05T06:07:08.009Z");
    return documentOf({channel});
}

QJsonObject channelsOfCount(int count) {
    ChannelList channels;
    for (int i = 0; i < count; ++i) {
        ChannelDescriptor channel = iepeWithRmsPoints();
        // The number makes each id distinct. Without it the list of 256 would be refused for
        // duplicate identities instead of being accepted.
        channel.id += "/" + std::to_string(i);
        channels.push_back(channel);
    }
    return documentOf(channels);
}

// Returns a copy of the node with the value at the path replaced, rebuilding each level on the way
// back up. The node passed in stays as it was. For "channels/1/gain" it steps through the object,
// the array and the channel object before it reaches the value.
QJsonValue replaced(const QJsonValue& node, QStringList path, const QJsonValue& value) {
    // The end of the path: the node found there is dropped whole, whatever its type was.
    if (path.isEmpty()) {
        return value;
    }
    const QString head = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        // A step into an array has to be a number within its size. toInt gives 0 for anything
        // else, so a mistyped index would quietly change channel 0.
        const qsizetype index = head.toInt();
        array[index] = replaced(array[index], path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    // An undefined value at the last step means removal. Setting the member to null instead would
    // leave it present, which is another case for the reader.
    if (path.isEmpty() && value.isUndefined()) {
        object.remove(head);
    } else {
        // A member that does not exist yet is created, along with any objects on the way to it.
        // Rows use this to add members, but a misspelt path also just adds one and leaves the
        // intended member unchanged.
        object[head] = replaced(object.value(head), path, value);
    }
    return object;
}

// Each patch is "path=json" with a "/"-separated path; "path=" removes the
// member.
QByteArray patched(const QJsonObject& document, const QStringList& patches) {
    // Patches apply in order, each to the result of the one before, while the document passed in
    // is untouched and can serve many rows.
    QJsonValue result = document;
    for (const QString& patch : patches) {
        // Only the first equals sign separates path and value, so the JSON may contain more of
        // them.
        const qsizetype equals = patch.indexOf(QLatin1Char('='));
        const QByteArray json = patch.mid(equals + 1).toUtf8();
        // Nothing after the equals sign means removal, whereas a pair of quotes there is an empty
        // text. The array around the value lets bare numbers, texts and booleans parse as a
        // document.
        const QJsonValue value = json.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                                                : QJsonDocument::fromJson("[" + json + "]").array().first();
        result = replaced(result, patch.left(equals).split(QLatin1Char('/')), value);
    }
    return QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact);
}

// The reader's own refusals are runtime errors; the scale builders it checks
// snapshots with refuse with invalid-argument errors, marked as such. Empty
// when the document is accepted.
QString refusalOf(const QByteArray& document) {
    // The two exception types are unrelated in the standard hierarchy, so the order of the
    // handlers does not matter. An exception of another kind passes through and fails the test.
    try {
        parseRecordingMetadata(document.toStdString());
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    } catch (const std::invalid_argument& error) {
        return QStringLiteral("invalid argument: ") + QString::fromUtf8(error.what());
    }
    return {};
}

// 17 significant digits bring back the same double. Qt's default of six would round away a change
// of one part in a billion, which a row below depends on.
QString number(double value) {
    return QString::number(value, 'g', 17);
}

} // namespace

// The data slots build finished document bytes; refusals compares the reader's message and
// olderDocuments the values it derives. Messages are compared in full, so changing the order of
// the reader's checks can fail a row even though the document is still refused.
class RecordingMetadataRefusalsTest : public QObject {
    Q_OBJECT

private slots:
    void refusals_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        // Written and parsed once, then used by most rows. The helper below holds it by reference
        // and patches a copy, so rows do not affect each other.
        const QJsonObject all = everyKind();
        const auto row = [&all](const char* name, const QStringList& patches, const char* message) {
            QTest::newRow(name) << patched(all, patches) << QString::fromUtf8(message);
        };

        QTest::newRow("cut text") << QByteArray(R"({"schemaVersion":2,)")
                                  << "Invalid recording metadata JSON";
        QTest::newRow("array document") << QByteArray("[]") << "Invalid recording metadata JSON";

        // 0 and 6 lie just outside the accepted versions 1 to 5. A version written as text is
        // refused too, even with a valid number in it.
        row("version 0", {"schemaVersion=0"}, "Unsupported recording metadata version");
        row("version 6", {"schemaVersion=6"}, "Unsupported recording metadata version");
        row("version as text", {R"(schemaVersion="5")"}, "Unsupported recording metadata version");
        row("no version", {"schemaVersion="}, "Unsupported recording metadata version");
        // A channels member that is no array gets the same message as a wrong version.
        row("channels as an object", {"channels={}"}, "Unsupported recording metadata version");

        // The position matters: channel 2 is damaged while those before it are intact, so the
        // whole document is refused for one bad channel.
        row("channel not an object", {"channels/2=1"}, "Invalid channel metadata");
        row("empty id", {R"(channels/0/id="")"}, "Missing channel metadata field");
        row("sensor without serial", {"channels/0/sensor/serial="}, "Missing channel metadata field");
        row("serial as a number", {"channels/0/sensor/serial=1234"}, "Missing channel metadata field");
        row("sensor without unit", {"channels/2/sensor/unit="}, "Missing channel metadata field");
        // The writer writes them as they are: an instrument without a serial
        // number gives its companion an empty one.
        row("empty companion serial", {R"(channels/1/sensor/serial="")"}, "");
        row("empty serial and unit", {R"(channels/2/sensor/serial="")", R"(channels/2/sensor/unit="")"}, "");
        row("scale revision as number", {"channels/0/scale/revision=5"}, "Missing channel metadata field");
        row("voltage input without revision", {"channels/4/inputCalibrationRevision="},
            "Missing channel metadata field");
        row("unknown quantity", {R"(channels/0/physicalQuantity={"category":"mood"})"},
            "Invalid physical quantity metadata");
        // 48000 would fit a JSON number exactly, yet it is refused: the parts of a rate have to be
        // texts so that large values stay exact.
        row("rate part as a number", {"channels/0/rate/numerator=48000"},
            "Invalid exact sample rate metadata");
        row("rate as text", {R"(channels/0/rate="4800")"}, "Invalid exact sample rate metadata");
        // A zero denominator would make the rate a division by zero.
        row("zero rate part", {R"(channels/0/rate/denominator="0")"}, "Invalid exact sample rate metadata");

        // Input kinds are tied to versions: voltage inputs need 4 and engineering inputs 5.
        // Lowering the version alone is enough to make a kind that is otherwise valid unknown.
        row("voltage input in version 3", {"schemaVersion=3"}, "Unknown input kind");
        row("engineering input in version 4", {"schemaVersion=4"}, "Unknown input kind");
        // Kinds are matched with their case, so "Bridge" is not "bridge".
        row("unknown kind", {R"(channels/0/input="Bridge")"}, "Unknown input kind");

        row("voltage sensor type as number", {"channels/4/directVoltage=1"}, "Invalid voltage sensor type");
        row("voltage range 0", {"channels/4/voltageLimit=0"}, "Invalid voltage input range");
        row("voltage range missing", {"channels/4/voltageLimit="}, "Invalid voltage input range");
        row("bridge measurement type", {"channels/5/measurementType=3"},
            "Invalid engineering measurement type");
        // Cut down to a whole number, 4.5 would become 4, the type the engineering input is
        // written with. It has to be refused instead.
        row("fractional measurement type", {"channels/5/measurementType=4.5"},
            "Invalid engineering measurement type");
        row("bridge type 3", {"channels/0/bridgeType=3"}, "Invalid bridge type metadata");
        row("bridge type as text", {R"(channels/0/bridgeType="1")"}, "Invalid bridge type metadata");
        row("excitation 0", {"channels/0/bridgeExcitationVolts=0"}, "Invalid bridge excitation metadata");
        row("negative bridge limit", {"channels/0/bridgeLimitMvPerV=-1"}, "Invalid bridge range metadata");
        row("negative IEPE range", {"channels/3/voltageLimit=-5"}, "Invalid IEPE voltage range metadata");

        row("gain 0", {"channels/0/gain=0"}, "Invalid input configuration metadata");
        // 65536 is one more than 16 bits can hold; narrowed without a check it would become 0.
        row("gain 65536", {"channels/0/gain=65536"}, "Invalid input configuration metadata");
        // A flag has to be a JSON boolean. Neither the text "true" nor an absent flag falls back
        // to a default.
        row("six-wire as text", {R"(channels/0/sixWire="true")"}, "Invalid input configuration metadata");
        row("simulated missing", {"channels/0/simulated="}, "Invalid input configuration metadata");

        row("direction 2", {"channels/0/sensor/direction=2"}, "Invalid sensor direction");
        // -1 is refused, while a range of 0 is accepted near the end of this list.
        row("bridge range -1", {"channels/0/sensor/bridgeSettings/range=-1"},
            "Invalid bridge sensor metadata");
        row("bridge settings without sensitivity", {"channels/0/sensor/bridgeSettings/sensitivityMvPerV="},
            "Invalid bridge sensor metadata");
        row("bridge settings validity as text", {R"(channels/0/sensor/bridgeSettings/valid="yes")"},
            "Invalid bridge sensor metadata");
        // The same settings are accepted on channel 4 further down, so it is the channel and not
        // the object that decides.
        row("display-only unit on an instrument",
            {R"(channels/3/sensor/bridgeSettings={"unitCode":55,"sensitivityMvPerV":2,"range":100,"valid":true})"},
            "Invalid bridge sensor metadata");
        // Nameplates are checked by code that throws invalid_argument, hence the prefix refusalOf
        // adds.
        row("nameplate sensitivity as text",
            {R"(channels/4/sensor/voltageNameplate={"sensitivity":"1","zeroVolts":0})"},
            "invalid argument: 无效的电压传感器铭牌参数");
        // For IEPE the nameplate must have its zero at 0 volts; half a volt is refused.
        row("IEPE nameplate off zero", {"channels/3/sensor/voltageNameplate/zeroVolts=0.5"},
            "invalid argument: Invalid voltage sensor nameplate");
        row("bridge with a voltage nameplate",
            {R"(channels/0/sensor/voltageNameplate={"sensitivity":2,"zeroVolts":0,"unitCode":4})"},
            "invalid argument: Invalid voltage sensor nameplate");

        row("factor as text", {R"(channels/0/scale/factor="1")"}, "Invalid scaling metadata");
        // JSON cannot carry a factor that is not finite: such a number is no JSON.
        QTest::newRow("factor beyond a double")
            << patched(all, {"channels/2/scale/factor=12345"}).replace("12345", "1e400")
            << "Invalid recording metadata JSON";
        row("output range 0", {"channels/0/scale/outputRange=0"}, "Invalid calibration output range");
        row("output range beyond storage", {"channels/0/scale/outputRange=16777.216"},
            "Invalid calibration output range");
        row("base offset as text", {R"(channels/5/scale/baseOffset="0")"}, "Invalid scale base offset");
        // With the base offset removed, the reader derives it from the factor and the zero
        // voltage. Each is finite at 1e300, but their product is beyond the range of a double, so
        // the derived value needs a check of its own.
        QTest::newRow("derived base offset beyond a double")
            << patched(documentOf({displacementInput()}),
                       {"channels/0/scale/baseOffset=", "channels/0/scale/factor=1e300",
                        "channels/0/sensor/voltageNameplate/zeroVolts=1e300"})
            << "Invalid scale base offset";
        row("points as an object", {"channels/0/scale/points={}"}, "Invalid calibration snapshot");
        row("point without value", {R"(channels/0/scale/points=[{"raw":1}])"},
            "Invalid calibration point metadata");
        // The curve is a valid one and only the version is lowered. Version 1 with an empty list
        // of points is accepted at the end, so it is the points that need version 2.
        QTest::newRow("points in version 1") << patched(bridgeCurve(), {"schemaVersion=1"})
                                             << "Loading calibration requires metadata schema 2";
        // A scale marked as not valid may not keep a curve, even an intact one.
        QTest::newRow("points of an inactive scale")
            << patched(bridgeCurve(), {"channels/0/scale/valid=false"})
            << "Inactive loading calibration snapshot";
        // Raw code 0 appears with the values 0 and 1, which would give the curve two results for
        // one input.
        QTest::newRow("repeated raw code")
            << patched(bridgeCurve(),
                       {R"(channels/0/scale/points=[{"raw":0,"value":0},{"raw":0,"value":1}])"})
            << "invalid argument: 加载点的原始码或载荷重复，无法建立标定曲线";
        row("voltage curve in m/s2", {R"(channels/4/sensor/unit="m/s2")"}, "Invalid voltage curve unit");
        // The curve itself is unchanged. Narrowing the input range to 4 leaves it reaching
        // outside, so points and range must be checked against each other.
        row("voltage curve beyond its range", {"channels/4/voltageLimit=4"},
            "invalid argument: 标定点必须在已校准的电压输入量程内");

        row("IEPE snapshot on a bridge", {"channels/0/scale/referenceFrequencyHz=100"},
            "Invalid IEPE calibration snapshot");
        row("reference frequency as text", {R"(channels/3/scale/referenceFrequencyHz="159.2")"},
            "Invalid IEPE calibration snapshot");
        // The reference frequency is still there, but without its points the IEPE snapshot is
        // incomplete and is refused as a whole.
        row("RMS points missing", {"channels/3/scale/iepeRmsPoints="}, "Invalid IEPE calibration snapshot");
        // Half the sample rate itself is refused, so the upper limit is exclusive.
        row("reference frequency at half the rate", {"channels/3/scale/referenceFrequencyHz=2400"},
            "invalid argument: 参考频率须至少为 1 Hz，且低于采样率的一半。");
        // The points lie at 0.1, 0.2 and 0.4, so a range of 0.3 leaves the last one outside.
        row("RMS points beyond the IEPE range", {"channels/3/voltageLimit=0.3"},
            "invalid argument: 标定点必须在已校准的电压输入量程内");
        const double iepeFactor = iepeWithRmsPoints().scale.factor;
        // The stored factor has to agree with the gain that follows from the points, and a
        // deviation of one part in a billion is already too much. A change in how that gain is
        // computed can therefore make stored recordings unreadable.
        row("IEPE gain off its points", {"channels/3/scale/factor=" + number(iepeFactor * (1.0 + 1e-9))},
            "Invalid IEPE calibration gain");

        row("voltage input flag as text", {R"(channels/0/scale/voltageInput="false")"},
            "Invalid calibration input metadata");
        // A bridge scaled on its voltage is written with version 3, so the same channel under
        // version 2 contradicts its own document.
        QTest::newRow("voltage-input scale in version 2")
            << patched(documentOf({electricalBridge()}), {"schemaVersion=2"})
            << "Invalid voltage loading calibration snapshot";
        QTest::newRow("voltage-input scale of a simulated channel")
            << patched(documentOf({electricalBridge()}), {"channels/0/simulated=true"})
            << "Invalid voltage loading calibration snapshot";
        QTest::newRow("voltage-input scale without nameplate method")
            << patched(documentOf({electricalBridge()}), {R"(channels/0/scale/revision="loading/1")"})
            << "Invalid voltage loading calibration snapshot";

        // A calculated channel is refused with any of these changes on its own: a factor of 2, or
        // an id that does not start with math/.
        row("calculated channel with factor 2", {"channels/2/scale/factor=2"},
            "Invalid calculated channel metadata");
        row("calculated channel outside math/", {R"(channels/2/id="sum")"},
            "Invalid calculated channel metadata");
        row("device-calculated measured channel", {"channels/0/deviceCalculated=true"},
            "Invalid calculated channel metadata");
        row("calculated flag as text", {R"(channels/0/calculated="no")"},
            "Invalid calculated channel metadata");
        // The companion is tied to its bridge in two ways, by the sensor id and by the channel
        // part of its own id. This row and the next break one tie each, and either is enough.
        row("companion of another sensor", {R"(channels/1/sensor/id="other")"},
            "Invalid calculated channel metadata");
        row("companion of channel 2", {R"(channels/1/id="vmt620/A1/ch2/voltage")"},
            "Invalid calculated channel metadata");

        // The table belongs on the voltage companion. On a measured channel even an empty object
        // is refused, while null is what the writer puts there.
        row("electrical table on a measured channel", {"channels/0/deviceElectrical={}"},
            "Invalid device electrical snapshot");
        row("electrical table as an array", {"channels/1/deviceElectrical=[]"},
            "Invalid device electrical snapshot");
        // Rate and chop go together: 50000 needs chop on and 50001 needs it off. This row and the
        // next change one of the two; the accepted row with 50001 changes both.
        row("rate 50000 without chop", {"channels/1/deviceElectrical/chop=false"},
            "Invalid device electrical conditions");
        row("rate 50001 with chop", {"channels/1/deviceElectrical/rateMsps=50001"},
            "Invalid device electrical conditions");
        row("sequence 0", {R"(channels/1/deviceElectrical/sequence="0")"},
            "Invalid device electrical conditions");
        // The same number the table carries, but no longer as text, so it is refused.
        row("sequence as a number", {"channels/1/deviceElectrical/sequence=4000000001"},
            "Invalid device electrical conditions");
        // This revision ends in 17 while the table's sequence is 4000000001, so scale and table do
        // not belong together.
        row("revision of another table", {R"(channels/1/scale/revision="firmware-electrical-v1/17")"},
            "Invalid device electrical conditions");
        row("profile 2", {"channels/1/deviceElectrical/profile=2"}, "Invalid device electrical conditions");
        row("table gain 64", {"channels/1/deviceElectrical/gain=64"}, "Invalid device electrical conditions");
        row("monitored reference", {R"(channels/1/deviceElectrical/referenceCondition="monitor")"},
            "Invalid device electrical conditions");
        row("one electrical point", {R"(channels/1/deviceElectrical/points=[{"raw":0,"value":0}])"},
            "Invalid device electrical point count");
        // The raw codes rise from 0 to 1 but both values are 1. Equal neighbours are refused, so
        // the values must rise strictly.
        row("electrical values not increasing",
            {R"(channels/1/deviceElectrical/points=[{"raw":0,"value":1},{"raw":1,"value":1}])"},
            "Invalid device electrical snapshot points");
        // 8388608 is one more than 8388607, the largest signed 24-bit code.
        row("electrical raw beyond 24 bits",
            {R"(channels/1/deviceElectrical/points=[{"raw":0,"value":1},{"raw":8388608,"value":2}])"},
            "Invalid device electrical snapshot points");
        // The values are in microvolts, so 250000.5 is half a microvolt above 250 mV.
        row("electrical value beyond 250 mV",
            {R"(channels/1/deviceElectrical/points=[{"raw":0,"value":1},{"raw":1,"value":250000.5}])"},
            "Invalid device electrical snapshot points");

        // Channel 3 takes the id of channel 0. The id is fine by itself, so the check has to look
        // across channels.
        row("duplicate id", {R"(channels/3/id="vmt620/A1/ch1")"}, "Duplicate channel identity");
        // One more than the 256 accepted in the last row. The patch list is empty because the
        // count alone is at fault.
        QTest::newRow("257 channels") << patched(channelsOfCount(257), {}) << "Invalid channel count";

        // Accepted.
        row("as written", {}, "");
        row("rate 50001 without chop",
            {"channels/1/deviceElectrical/rateMsps=50001", "channels/1/deviceElectrical/chop=false"}, "");
        row("no unit, looked up nowhere",
            {R"(channels/0/sensor/bridgeSettings={"unitCode":255,"sensitivityMvPerV":2,"range":100,"valid":true})"},
            "");
        row("display-only unit on a simulated device",
            {R"(channels/4/sensor/bridgeSettings={"unitCode":55,"sensitivityMvPerV":2,"range":100,"valid":true})"},
            "");
        row("bridge range 0", {"channels/0/sensor/bridgeSettings/range=0"}, "");
        row("bridge settings null", {"channels/0/sensor/bridgeSettings=null"}, "");
        // Members the reader does not know are ignored, both in a channel and at the top level, so
        // a document with additions still opens.
        row("unknown members", {"channels/0/comment=1", "acquisitionTask={}"}, "");
        // This bridge has no curve, so version 1 can represent it.
        QTest::newRow("version 1 with empty points")
            << patched(documentOf({ratiometricBridge()}), {"schemaVersion=1"}) << "";
        QTest::newRow("256 channels") << patched(channelsOfCount(256), {}) << "";
    }

    // The message stands for the outcome: an empty one means that the document was read without an
    // exception.
    void refusals() {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        QCOMPARE(refusalOf(document), message);
    }

    // Documents of older versions lack what later writers add; the reader
    // derives it as those versions' scales implied.
    void olderDocuments_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<double>("outputRange"); // 0: none
        QTest::addColumn<double>("baseOffset");
        // With the stored range removed, the 50 comes from the range in the channel's bridge
        // settings.
        QTest::newRow("ratiometric range from the bridge settings")
            << patched(documentOf({ratiometricBridge()}), {"channels/0/scale/outputRange="}) << 50.0 << 0.0;
        QTest::newRow("TEDS scale range from the bridge settings")
            << patched(documentOf({ratiometricBridge()}),
                       {"channels/0/scale/outputRange=", R"(channels/0/scale/revision="teds-template33-v1")"})
            << 50.0 << 0.0;
        // The settings still contain a range of 50, but they are marked as not valid, so nothing
        // may be derived from them.
        QTest::newRow("invalid bridge settings give no range")
            << patched(documentOf({ratiometricBridge()}),
                       {"channels/0/scale/outputRange=", "channels/0/sensor/bridgeSettings/valid=false"})
            << 0.0 << 0.0;
        // The range of 25 is the nameplate's. The offset is minus the zero voltage times the
        // factor: the zero is -0.25 V and the factor 1000 / 200 = 5, which gives 1.25.
        QTest::newRow("nameplate range and zero offset")
            << patched(documentOf({displacementInput()}),
                       {"channels/0/scale/outputRange=", "channels/0/scale/baseOffset="})
            << 25.0 << 0.25 * (1000.0 / 200.0);
        // The base offset is still derived, here as -0.5, but the output range is not, even though
        // the revision is changed to the one for nameplate scales.
        QTest::newRow("a curve's range stays unset")
            << patched(
                   documentOf({voltageInputWithCurve()}),
                   {"channels/0/scale/outputRange=", R"(channels/0/scale/revision="voltage-nameplate-v1")"})
            << 0.0 << -0.5 * 1.0;
    }

    void olderDocuments() {
        QFETCH(QByteArray, document);
        QFETCH(double, outputRange);
        QFETCH(double, baseOffset);
        // Each of these documents holds a single channel, so the first one is the one under test.
        const ChannelDescriptor channel = parseRecordingMetadata(document.toStdString()).front();
        // Reading an absent range as 0 loses nothing, because the reader refuses a stored output
        // range of 0.
        QCOMPARE(channel.scale.outputRange.value_or(0.0), outputRange);
        QCOMPARE(channel.scale.baseOffset, baseOffset);
    }
};

QTEST_GUILESS_MAIN(RecordingMetadataRefusalsTest)
#include "test_recording_metadata_refusals.moc"
