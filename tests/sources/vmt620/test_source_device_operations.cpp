// Configuration, nameplate, calibration, TEDS, portable calibration and
// excitation preheat of an instrument source: what each operation sends,
// what it refuses before sending anything, and its read-back checks.
#include "acquisition_fixture.h"

#include "sources/vmt620/portable_calibration.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <functional>

using namespace tovrin;
using namespace tovrin::vmt620;
using testsupport::CommandReaction;
using vmt620_test::opcodesFrom;
using vmt620_test::StreamingBench;

using Setup = std::function<void(StreamingBench&)>;
using Points = std::vector<std::pair<double, double>>;
using Arguments = QList<QList<std::uint32_t>>;
// QFETCH and addColumn move column values through the meta-type system, so these types are
// declared to it. The alias matters for Points: the comma inside std::pair<double, double> would
// otherwise split the macro argument in two.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(BridgeSettings)
Q_DECLARE_METATYPE(PortableCalibration)

namespace {

// Stands in the error column for a call that must finish normally, so one comparison covers both
// rows that succeed and rows that throw.
constexpr const char* kNone = "<no exception>";

// Turns the outcome of a call into a comparable string. The text is decoded as UTF-8 because many
// expected messages are Chinese. The exception's type is lost here; refusedWhileStreaming asks for
// std::logic_error through messageOf instead.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return kNone;
}

// Does nothing, for rows that run against the instrument as the bench built it. The column always
// holds a callable, so the tests can invoke it without checking for an empty function.
Setup nothing() {
    return [](StreamingBench&) {};
}

// Builds a setup that forges the reply to one opcode. The data function makes it long before the
// bench exists, so the lambda captures by value: the frame passed in is usually a temporary that
// is gone when the setup runs.
Setup reply(std::uint8_t opcode, const testsupport::Bytes& bytes, int times = -1) {
    return [=](StreamingBench& bench) {
        CommandReaction reaction;
        reaction.reply = bytes;
        bench.instrument->react(opcode, reaction, times);
    };
}

// Builds a setup in which the instrument refuses one opcode. The code 3 set here is the one that
// appears in the expected messages, such as the refusal of command 4 with error code 3.
Setup refuse(std::uint8_t opcode, int times = -1) {
    return [=](StreamingBench& bench) {
        CommandReaction reaction;
        reaction.refuseWith = 3;
        bench.instrument->react(opcode, reaction, times);
    };
}

// The arguments of every command with this opcode since the connection.
Arguments argumentsOf(const StreamingBench& bench, std::uint8_t opcode) {
    Arguments list;
    const auto& commands = bench.instrument->commands();
    // bench.connected is the index of the first command after connecting, so the traffic of the
    // connection itself is left out. A setup that sends commands of its own must move it forward.
    for (std::size_t i = bench.connected; i < commands.size(); ++i) {
        if (commands[i].opcode == opcode) {
            list.append({commands[i].arguments[0], commands[i].arguments[1], commands[i].arguments[2]});
        }
    }
    return list;
}

// Spells out long opcode sequences: repeated({11}, 12, 3, {13, 15}) gives 11, 12, 12, 12, 13, 15.
QList<int> repeated(std::initializer_list<int> head, int opcode, int times, std::initializer_list<int> tail) {
    QList<int> list(head);
    for (int i = 0; i < times; ++i) {
        list.append(opcode);
    }
    list.append(QList<int>(tail));
    return list;
}

// Builds a record whose nameplate, wiring and table number agree with the bench's instrument. With
// bound set to 1 and identity "1234" it is accepted, so a row that changes one more field tests
// that field alone.
PortableCalibration portableRecord(std::uint8_t bound, const std::string& identity) {
    PortableCalibration calibration;
    calibration.points = {{0.0, 0.0}, {1000.0, 50.0}, {2000.0, 100.0}};
    calibration.bridgeSettings = {4, 2.0, 1000.0, true};
    calibration.sensorIdentity = identity;
    calibration.revision = "loading-v1";
    calibration.tableSequence = 7;
    calibration.sixWire = true;
    calibration.conditionsBound = bound;
    return calibration;
}

} // namespace

// The slots share one pattern. A data function lists the cases, the test connects a bench, applies
// the setup, makes one call, and compares the error text and then the opcodes sent since
// connecting. Setups run after the connection, so forged replies and refusals affect the tested
// operation and not the handshake.
class SourceDeviceOperationsTest : public QObject {
    Q_OBJECT

private slots:
    void configureInput_data() {
        QTest::addColumn<int>("minor");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("voltageChannel");
        QTest::addColumn<std::uint32_t>("rateMsps");
        QTest::addColumn<int>("gain");
        QTest::addColumn<bool>("sixWire");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("opcodes");
        // The instrument already runs at 50 S/s with six wires, so only the gain differs. Command
        // 4 sets it, and command 6 reads the configuration back.
        QTest::newRow("only the gain") << 13 << nothing() << false << 50000u << 8 << true << kNone << QList<int>{4, 6};
        // All three settings differ. Command 3 carries the rate and 4 the gain, which leaves 19
        // for the wiring; the order is fixed by this list. One read-back at the end covers the
        // three changes.
        QTest::newRow("everything") << 13 << nothing() << false << 4800000u << 8 << false << kNone
                                    << QList<int>{19, 4, 3, 6};
        // A request equal to the present state changes nothing but still costs one read-back.
        QTest::newRow("nothing") << 17 << nothing() << false << 50000u << 32 << true << kNone << QList<int>{6};
        // 3000 is in thousandths of a sample per second. The refusal comes before any command, so
        // the opcode list is empty.
        QTest::newRow("3.0 S/s") << 17 << nothing() << false << 3000u << 32 << true << "该固件不支持所选采集参数"
                                 << QList<int>{};
        // Firmware 0.17 takes gain 32 in these rows and refuses gain 8, while the 0.13 rows above
        // accept 8.
        QTest::newRow("gain 8 with fixed gain")
            << 17 << nothing() << false << 50000u << 8 << true << "该固件不支持所选采集参数" << QList<int>{};
        QTest::newRow("four-wire with fixed gain")
            << 17 << nothing() << false << 50000u << 32 << false << "该固件不支持所选采集参数" << QList<int>{};
        QTest::newRow("voltage channel") << 17 << nothing() << true << 50000u << 32 << true
                                         << "请先停止采集并选择 VMT620 通道" << QList<int>{};
        // Command 6 follows even though command 4 failed: the source reads the real configuration
        // again instead of assuming what the refused change left behind.
        QTest::newRow("gain refused: state read again") << 13 << refuse(4) << false << 50000u << 8 << true
                                                        << "VMT620 拒绝命令 4，错误码 3" << QList<int>{4, 6};
        // The forged reply to command 6 reports the default configuration, whose gain is not the
        // requested 8. The instrument accepts the write, so only the comparison after the
        // read-back can catch the difference.
        QTest::newRow("read back differs")
            << 13 << reply(6, testsupport::configurationFrame(testsupport::FakeDeviceState{}.configuration)) << false
            << 50000u << 8 << true << "设备读回参数与请求不一致，请检查实际配置" << QList<int>{4, 6};
    }

    void configureInput() {
        QFETCH(int, minor);
        QFETCH(Setup, setup);
        QFETCH(bool, voltageChannel);
        QFETCH(std::uint32_t, rateMsps);
        QFETCH(int, gain);
        QFETCH(bool, sixWire);
        QFETCH(QString, error);
        QFETCH(QList<int>, opcodes);
        // The arguments are the firmware version, here 0.minor.15, and the initial rate in
        // thousandths: 50000 means 50 S/s.
        StreamingBench bench(0, static_cast<std::uint8_t>(minor), 15, 50000);
        setup(bench);
        const auto channels = bench.source->channels();
        const std::string id = voltageChannel ? channels.back().id + "/voltage" : channels.front().id;
        // The rate is a fraction over 1000, so 4800000 becomes 4800 S/s. Rates are later compared
        // with sameSampleRate rather than field by field.
        const InputConfiguration requested{SampleRate{rateMsps, 1000}, static_cast<std::uint16_t>(gain), sixWire};
        QCOMPARE(errorOf([&] { bench.source->configureInput(voltageChannel ? channels.back().id : id, requested); }),
                 error);
        // The complete list is compared, so an extra command fails as surely as a missing one. For
        // refused requests the empty list proves that the check came before any traffic.
        QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), opcodes);
        if (error == kNone) {
            // The descriptor is fetched again, because the copy taken before the call still holds
            // the old settings.
            const ChannelDescriptor bridge = bench.source->channels().front();
            QVERIFY(sameSampleRate(bridge.rate, requested.rate));
            QCOMPARE(bridge.gain, requested.gain);
            QCOMPARE(bridge.sixWire, sixWire);
            // Rows that leave the rate alone send no command 3, and the loop then has nothing to
            // check. The row that changes everything must carry 4800000 here.
            for (const auto& arguments : argumentsOf(bench, 3)) {
                QCOMPARE(arguments[0], rateMsps);
            }
        }
    }

    void setBridgeSensor_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<BridgeSettings>("settings");
        QTest::addColumn<qint64>("serial");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Arguments>("nameplate");
        // Unit 4, 1.5 mV/V and a range of 500. The expected words are the serial, the sensitivity
        // times a million (1500000), and a packed word with the unit in the low byte, the
        // direction in the next byte and bit 16 set.
        const BridgeSettings settings{4, 1.5, 500.0, true};
        // Stored: serial 1234, direction 0.
        QTest::newRow("stored serial rewritten") << nothing() << settings << qint64{-1} << kNone
                                                 << Arguments{{1234, 1500000, 0x10004}};
        QTest::newRow("serial given") << nothing() << settings << qint64{77} << kNone
                                      << Arguments{{77, 1500000, 0x10004}};
        // The direction is not part of the settings, so it must come from the instrument:
        // direction 1 and unit 5 give 0x10105. The negative sensitivity travels as two's
        // complement, and the range of 16777.215 becomes 16777215, or 0xFFFFFF, the largest 24-bit
        // number.
        QTest::newRow("stored direction kept")
            << Setup([](StreamingBench& bench) { bench.instrument->state.sensor.direction = 1; })
            << BridgeSettings{5, -2.0, 16777.215, true} << qint64{-1} << kNone
            << Arguments{{1234, static_cast<std::uint32_t>(-2000000), 0x10105}};
        // In millionths this is 0.4, which rounds to zero. It is refused rather than stored as a
        // sensor without sensitivity.
        QTest::newRow("sensitivity 0.0000004 mV/V") << nothing() << BridgeSettings{4, 0.0000004, 500.0, true}
                                                   << qint64{-1} << "灵敏度或量程小于设备可保存的最小精度"
                                                   << Arguments{};
        QTest::newRow("unit 51") << nothing() << BridgeSettings{51, 1.5, 500.0, true} << qint64{-1}
                                 << "VMT620 固件不支持所选铭牌单位" << Arguments{};
        testsupport::FakeDeviceState other;
        // Only the range is changed from the default state. The first read of command 21 therefore
        // still yields serial 1234 and direction 0, and the write goes out as usual; the
        // comparison after it is what fails.
        other.sensor.range = 7;
        QTest::newRow("read back differs") << reply(21, testsupport::sensorDescriptorFrame(other.sensor)) << settings
                                           << qint64{-1} << "传感器参数读回不一致，请重新连接检查设备实际值"
                                           << Arguments{{1234, 1500000, 0x10004}};
    }

    void setBridgeSensor() {
        QFETCH(Setup, setup);
        QFETCH(BridgeSettings, settings);
        QFETCH(qint64, serial);
        QFETCH(QString, error);
        QFETCH(Arguments, nameplate);
        StreamingBench bench(0, 17, 15, 50000);
        setup(bench);
        const std::string id = bench.source->channels().front().id;
        // Maps the negative marker to an absent serial. Zero and above are passed as given, so a
        // serial of 0 would count as an explicit choice.
        const auto given = serial < 0 ? std::nullopt : std::optional<std::uint32_t>(static_cast<std::uint32_t>(serial));
        QCOMPARE(errorOf([&] { bench.source->setBridgeSensor(id, settings, given); }), error);
        QCOMPARE(argumentsOf(bench, 20), nameplate);
        // A refused request must not even send the first read of command 21, so the check is for
        // an empty list and not just for a missing command 20.
        if (nameplate.isEmpty()) {
            QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), QList<int>{});
            return;
        }
        // Read the stored nameplate, write it, write the range, read back. The first read supplies
        // the serial and direction to keep, so it has to precede the write.
        QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), (QList<int>{21, 20, 24, 21}));
        // The range goes out separately in thousandths, so 500.0 becomes 500000. Rounding matters
        // here because 16777.215 has no exact binary form, and plain truncation could lose a unit.
        QCOMPARE(argumentsOf(bench, 24).front().front(), static_cast<std::uint32_t>(std::llround(settings.range * 1000)));
        if (error == kNone) {
            const SensorInfo sensor = bench.source->channels().front().sensor;
            QCOMPARE(sensor.serial, std::to_string(nameplate.front().front()));
            QCOMPARE(sensor.bridgeSettings->sensitivityMvPerV, settings.sensitivityMvPerV);
        }
        // The voltage channel of the same instrument has no nameplate to set. This also runs after
        // the row whose read-back differed, so a failed write must leave the source able to
        // answer.
        QCOMPARE(errorOf([&] { bench.source->setBridgeSensor(id + "/voltage", settings, given); }),
                 QString("请先停止采集并选择 VMT620 通道"));
    }

    void writeCalibration_data() {
        QTest::addColumn<int>("patch");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Points>("points");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("opcodes");
        // Eleven evenly spaced points, one more than firmware 0.17.7 can hold. The first number of
        // a point is the raw code and the second the load.
        Points eleven;
        for (int i = 0; i < 11; ++i) {
            eleven.emplace_back(10000.0 * i, 1.5 * i);
        }
        // Values that need rounding on the way out: code 100000.4 is sent as 100000, and load
        // 21.0004 is sent as 21000 thousandths, so it reads back as 21.0.
        const Points three{{0.0, 0.0}, {100000.4, 10.5}, {200000.0, 21.0004}};
        // The same points are refused on 0.17.7 and written on 0.17.8 in the next row, which pins
        // the version boundary from both sides.
        QTest::newRow("11 points on 0.17.7") << 7 << nothing() << eleven << 1
                                             << "当前固件最多保存 10 点；双向每方向 6 点（共用零点）需要升级到 0.17.8"
                                             << QList<int>{};
        QTest::newRow("11 points on 0.17.8") << 8 << nothing() << eleven << 2 << kNone
                                             << repeated({11}, 12, 11, {13, 38});
        // Up to 0.17.7 the table is read back with command 15, and with 38 on 0.17.8. The writing
        // commands 11, 12 and 13 are the same for both.
        QTest::newRow("3 points on 0.17.7") << 7 << nothing() << three << 3 << kNone
                                            << repeated({11}, 12, 3, {13, 15});
        // 1.0001 and 1.0004 differ as numbers, but both become 1000 thousandths. Duplicates must
        // be looked for after rounding, because the instrument would hold two equal loads.
        QTest::newRow("loads equal after quantizing")
            << 8 << nothing() << Points{{0.0, 0.0}, {1000.0, 1.0001}, {2000.0, 1.0004}} << 1
            << "加载点的原始码或载荷重复，无法建立标定曲线" << QList<int>{};
        // Directions 1, 2 and 3 are accepted in other rows; 4 is the first value above them.
        QTest::newRow("direction 4") << 8 << nothing() << three << 4 << "请先停止采集，并选择有效标定方向"
                                     << QList<int>{};
        // Only the first point is refused. The remaining points and commit 13 are not sent;
        // command 14 closes the transfer that 11 opened.
        QTest::newRow("point refused: aborted") << 8 << refuse(12, 1) << three << 1 << "VMT620 拒绝命令 12，错误码 3"
                                                << QList<int>{11, 12, 14};
        testsupport::FakeCalibration otherPoints;
        otherPoints.state = 1;
        otherPoints.gain = 32;
        otherPoints.sixWire = true;
        otherPoints.rateMsps = 50000;
        // Gain, wiring and rate match the bench, but the last raw code is 200001 where 200000 was
        // written. A difference of a single code must be enough to fail the check.
        otherPoints.points = {{0, 0}, {100000, 10500}, {200001, 21000}};
        QTest::newRow("read back differs") << 8 << reply(38, testsupport::calibrationFrame(otherPoints, true)) << three
                                           << 1 << "标定写入后读回内容不一致" << repeated({11}, 12, 3, {13, 38});
        // Two points remain of the three written. The count is reported with its own message,
        // separate from a difference in content.
        otherPoints.points.pop_back();
        QTest::newRow("read back count differs")
            << 8 << reply(38, testsupport::calibrationFrame(otherPoints, true)) << three << 1
            << "标定写入后读回点数不一致" << repeated({11}, 12, 3, {13, 38});
    }

    void writeCalibration() {
        QFETCH(int, patch);
        QFETCH(Setup, setup);
        QFETCH(Points, points);
        QFETCH(int, direction);
        QFETCH(QString, error);
        QFETCH(QList<int>, opcodes);
        StreamingBench bench(0, 17, static_cast<std::uint8_t>(patch), 50000);
        setup(bench);
        QCOMPARE(errorOf([&] { bench.source->writeCalibration(points, static_cast<std::uint32_t>(direction)); }),
                 error);
        QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), opcodes);
        // Rows that fail stop here: a request refused early has sent no command 11, and front() on
        // the empty list below would be invalid.
        if (error != kNone) {
            return;
        }
        const Arguments begin = argumentsOf(bench, 11);
        QCOMPARE(begin.front()[0], static_cast<std::uint32_t>(points.size()));
        QCOMPARE(begin.front()[1], static_cast<std::uint32_t>(direction));
        const Arguments written = argumentsOf(bench, 12);
        // A point goes out as its index, its rounded code and its load in thousandths. For the
        // second of the three points that is 1, 100000 and 10500.
        for (qsizetype i = 0; i < written.size(); ++i) {
            QCOMPARE(written[i][0], static_cast<std::uint32_t>(i));
            QCOMPARE(written[i][1], static_cast<std::uint32_t>(std::llround(points[i].first)));
            QCOMPARE(written[i][2], static_cast<std::uint32_t>(std::llround(points[i].second * 1000)));
        }
        const CalibrationPoints stored = bench.source->readCalibrationPoints();
        QCOMPARE(stored.size(), points.size());
        // What returns is the load after rounding to thousandths, not the number passed in:
        // 21.0004 becomes 21000 and then 21.0.
        QCOMPARE(stored.back().second, std::round(points.back().second * 1000) / 1000);
    }

    void readCalibration_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("gain");
        QTest::addColumn<std::uint32_t>("rateMsps");
        QTest::addColumn<bool>("tableValid");
        QTest::addColumn<QString>("pointsError");
        QTest::newRow("valid") << 1 << 32 << 50000u << true << kNone;
        // State 2 still counts as a valid table, but the points may not be used for measuring. The
        // two reads judge the same data differently.
        QTest::newRow("state 2") << 2 << 32 << 50000u << true << "设备没有有效标定，或标定条件已变化";
        QTest::newRow("nothing stored") << 0 << 32 << 50000u << false << "设备没有有效标定，或标定条件已变化";
        // The stored table belongs to gain 16 while the instrument runs at gain 32. The table can
        // still be shown, but its points do not apply. The next row does the same for the rate.
        QTest::newRow("other gain") << 1 << 16 << 50000u << true << "设备没有有效标定，或标定条件已变化";
        QTest::newRow("other rate") << 1 << 32 << 60000u << true << "设备没有有效标定，或标定条件已变化";
    }

    void readCalibration() {
        QFETCH(int, state);
        QFETCH(int, gain);
        QFETCH(std::uint32_t, rateMsps);
        QFETCH(bool, tableValid);
        QFETCH(QString, pointsError);
        StreamingBench bench(0, 17, 15, 50000);
        // A reference into the fake instrument's live state, so the changes below take effect for
        // the reads that follow without connecting again.
        auto& calibration = bench.instrument->state.calibration;
        calibration.state = static_cast<std::uint8_t>(state);
        calibration.direction = 2;
        calibration.gain = static_cast<std::uint16_t>(gain);
        calibration.rateMsps = rateMsps;
        // The fake holds loads in thousandths. The table read returns 12345.0 as stored, while the
        // points read converts it to 12.345. The negative raw code checks that the sign survives.
        calibration.points = {{-5, 0}, {80000, 12345}};
        // The table read does not throw when the conditions differ; it reports the stored gain and
        // rate, so a caller can show why a table does not apply.
        const DeviceCalibrationTable table = bench.source->readCalibrationTable();
        QCOMPARE(table.valid, tableValid);
        QCOMPARE(table.direction, std::uint8_t{2});
        QCOMPARE(table.gain, std::uint16_t(gain));
        QVERIFY(sameSampleRate(table.rate, SampleRate{rateMsps, 1000}));
        QCOMPARE(table.points.back(), (std::pair<double, double>{80000.0, 12345.0}));
        CalibrationPoints points;
        QCOMPARE(errorOf([&] { points = bench.source->readCalibrationPoints(); }), pointsError);
        if (pointsError == kNone) {
            QCOMPARE(points.back(), (std::pair<double, double>{80000.0, 12.345}));
        }
    }

    void readTeds_data() {
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("memoryBytes");
        QTest::addColumn<std::uint32_t>("serial");
        QTest::addColumn<QList<int>>("opcodes");
        QTest::addColumn<bool>("present");
        // Command 54 fetches one page of 64 bytes. 64 bytes fill exactly one page, and the 65th
        // byte in the next row needs a second.
        QTest::newRow("64 bytes: one page") << 17 << 0 << 64 << 99u << QList<int>{5, 54} << true;
        QTest::newRow("65 bytes: two pages") << 17 << 0 << 65 << 99u << QList<int>{5, 54, 54} << true;
        // Without paging, command 5 alone supplies at most the first 64 bytes, so the last of the
        // 65 is missing from the image.
        QTest::newRow("no pages before 0.17.17") << 16 << 0 << 65 << 99u << QList<int>{5} << true;
        QTest::newRow("no sensor") << 17 << 1 << 0 << 0u << QList<int>{5} << false;
        // Status 2 differs from status 1: a failed read still asks for a page, whereas a missing
        // sensor ends the operation after command 5. Neither counts as present.
        QTest::newRow("read failure still reads pages") << 17 << 2 << 0 << 0u << QList<int>{5, 54} << false;
    }

    void readTeds() {
        QFETCH(int, patch);
        QFETCH(int, status);
        QFETCH(int, memoryBytes);
        QFETCH(std::uint32_t, serial);
        QFETCH(QList<int>, opcodes);
        QFETCH(bool, present);
        StreamingBench bench(0, 17, static_cast<std::uint8_t>(patch), 50000);
        auto& teds = bench.instrument->state.teds;
        teds.status = static_cast<std::uint8_t>(status);
        teds.serialNumber = serial;
        for (int i = 0; i < memoryBytes; ++i) {
            // Starting from 1 makes the bytes distinct and nonzero for the sizes used, so a
            // repeated page or zero padding would show in the image.
            teds.memory.push_back(static_cast<std::uint8_t>(i + 1));
        }
        const TedsReadResult result = bench.source->readTeds();
        QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), opcodes);
        QCOMPARE(result.status, std::uint8_t(status));
        QCOMPARE(bench.source->tedsPresent(), present);
        // The expected length follows from the commands: the full memory where pages were read,
        // otherwise no more than 64 bytes. A memory of 0 bytes yields an empty image.
        const std::size_t imageBytes = opcodes.size() > 1 ? memoryBytes : std::min(memoryBytes, 64);
        QCOMPARE(result.image, std::vector<std::uint8_t>(teds.memory.begin(), teds.memory.begin() + imageBytes));
    }

    void savePortableCalibration_data() {
        QTest::addColumn<int>("patch");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<PortableCalibration>("record");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("written");
        const QString differ = "Portable calibration conditions differ from the instrument";
        // The instrument's sensor: serial 1234, N, 2 mV/V, 1000 N, direction 0; gain 32, six-wire, table 7.
        QTest::newRow("unbound: nothing compared") << 15 << nothing() << portableRecord(0, "LC-7") << kNone << true;
        QTest::newRow("bound, same sensor") << 15 << nothing() << portableRecord(1, "1234") << kNone << true;
        QTest::newRow("bound, other sensor") << 15 << nothing() << portableRecord(1, "LC-7") << differ << false;
        PortableCalibration otherNameplate = portableRecord(1, "1234");
        // The instrument's range is 1000. This row and the multipoint one share the mismatch, so
        // only the revision text decides between them.
        otherNameplate.bridgeSettings.range = 500.0;
        QTest::newRow("bound, other nameplate") << 15 << nothing() << otherNameplate << differ << false;
        // With this revision the 500 against 1000 is ignored, although the record is still bound
        // and its sensor identity still matches.
        otherNameplate.revision = "multipoint/loading";
        QTest::newRow("multipoint: nameplate not compared") << 15 << nothing() << otherNameplate << kNone << true;
        PortableCalibration otherTable = portableRecord(1, "1234");
        otherTable.tableSequence = 8;
        QTest::newRow("bound, other electrical table") << 15 << nothing() << otherTable << differ << false;
        PortableCalibration fourWire = portableRecord(1, "1234");
        fourWire.sixWire = false;
        QTest::newRow("bound, four-wire") << 15 << nothing() << fourWire << differ << false;
        PortableCalibration otherDirection = portableRecord(1, "1234");
        otherDirection.sensorDirection = 1;
        QTest::newRow("bound, other direction") << 15 << nothing() << otherDirection << differ << false;
        QTest::newRow("sensor without serial is unknown on both sides")
            << 15 << Setup([](StreamingBench& bench) {
                   // The fake's serial is cleared, then the nameplate is written with an explicit
                   // 0 so that the source learns of it. Moving bench.connected afterwards keeps
                   // these commands out of the comparison.
                   bench.instrument->state.sensor.serial = 0;
                   bench.source->setBridgeSensor(bench.source->channels().front().id, {4, 2.0, 1000.0, true}, 0);
                   bench.connected = bench.instrument->commands().size();
               })
            << portableRecord(1, "unknown") << kNone << true;
        QTest::newRow("sensor matched by its TEDS serial")
            << 15 << Setup([](StreamingBench& bench) {
                   // Status 0 with serial 4321. Once the source has read it, this serial
                   // identifies the sensor in place of the nameplate's 1234.
                   bench.instrument->state.teds = {0, 0, 4321, {1, 2, 3}};
                   bench.source->readTeds();
                   bench.connected = bench.instrument->commands().size();
               })
            << portableRecord(1, "4321") << kNone << true;
        QTest::newRow("before 0.17.13") << 12 << nothing() << portableRecord(0, "LC-7")
                                        << "跨电脑标定需要升级采集器固件至 0.17.13；当前设备的旧点表保持不变" << false;
    }

    void savePortableCalibration() {
        QFETCH(int, patch);
        QFETCH(Setup, setup);
        QFETCH(PortableCalibration, record);
        QFETCH(QString, error);
        QFETCH(bool, written);
        StreamingBench bench(0, 17, static_cast<std::uint8_t>(patch), 50000);
        setup(bench);
        // Counted after the setup, so that only waits made by the save itself enter the
        // difference.
        const int sleeps = bench.clock->sleeps();
        QCOMPARE(errorOf([&] { bench.source->savePortableCalibration(record); }), error);
        const QList<int> sent = opcodesFrom(*bench.instrument, bench.connected);
        // Refusals send nothing, not even a query: the conditions are compared with what the
        // source already knows.
        if (!written) {
            QCOMPARE(sent, QList<int>{});
            return;
        }
        // One command 48 to open, 36 pieces with 49, the commit with 50, then three pages read
        // back with 51.
        QCOMPARE(sent, repeated({48}, 49, 36, {50, 51, 51, 51}));
        QCOMPARE(bench.clock->sleeps() - sleeps, 1); // the commit settles before the read-back
        // Comparing encoded payloads checks the whole record at once, first as the instrument
        // holds it and then as the source decoded it.
        const PortableCalibrationPayload payload = encodePortableCalibration(record);
        QCOMPARE(bench.instrument->state.portable.payload, payload);
        QCOMPARE(encodePortableCalibration(*bench.source->portableCalibration()), payload);
    }

    void failedPortableSaveAborts() {
        StreamingBench bench(0, 17, 15, 50000);
        testsupport::FakePortableArea other;
        other.present = true;
        other.sequence = 40;
        other.payload = encodePortableCalibration(portableRecord(0, "other"));
        // A good save comes first, so that the source has a record to lose when the second save
        // fails.
        bench.source->savePortableCalibration(portableRecord(0, "LC-7"));
        QVERIFY(bench.source->portableCalibration());
        for (std::uint8_t page = 0; page < 3; ++page) {
            // Queues one forged reply per page, taken in order by the three reads after the
            // commit. They describe a complete area holding another record, so what is wrong is
            // the content and not the transfer.
            reply(51, testsupport::portablePageFrame(other, page), 1)(bench);
        }
        const std::size_t before = bench.instrument->commands().size();
        QCOMPARE(errorOf([&] { bench.source->savePortableCalibration(portableRecord(0, "LC-8")); }),
                 QString("Portable calibration readback mismatch"));
        QCOMPARE(bench.instrument->opcodes().back(), std::uint8_t{52});
        // Open, 36 pieces, commit, three pages and the abort make 42 commands: the mismatch is
        // found only after the whole area has been read.
        QCOMPARE(bench.instrument->commands().size() - before, std::size_t{1 + 36 + 1 + 3 + 1});
        // The record saved earlier is dropped as well, since after the failure it can no longer be
        // assumed to be what the instrument holds.
        QVERIFY(!bench.source->portableCalibration());
    }

    void excitationPreheat_data() {
        QTest::addColumn<int>("patch");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("opcodes");
        QTest::addColumn<bool>("preheat");
        testsupport::FakeDeviceState off;
        // Older firmware accepts the call without an error or a command, and the wish is not kept.
        // Callers can ask supportsExcitationPreheat first.
        QTest::newRow("0.17.10 ignores it") << 10 << nothing() << false << true << kNone << QList<int>{} << false;
        // While streaming the wish is recorded without touching the instrument, which the caller
        // sees as preheat being on.
        QTest::newRow("while streaming only the wish") << 15 << nothing() << true << true << kNone << QList<int>{}
                                                       << true;
        QTest::newRow("idle: switched and read back") << 15 << nothing() << false << true << kNone
                                                      << QList<int>{7, 6} << true;
        QTest::newRow("idle, already off") << 15 << nothing() << false << false << kNone << QList<int>{} << false;
        // The switch is accepted, but the forged configuration reports the excitation as off. The
        // wish must then stay false, or the source would claim a preheat that is not happening.
        QTest::newRow("read back still off") << 15 << reply(6, testsupport::configurationFrame(off.configuration))
                                             << false << true << "激励开关读回不一致，请检查设备状态"
                                             << QList<int>{7, 6} << false;
        QTest::newRow("switch refused") << 15 << refuse(7) << false << true << "VMT620 拒绝命令 7，错误码 3"
                                        << QList<int>{7} << false;
    }

    void excitationPreheat() {
        QFETCH(int, patch);
        QFETCH(Setup, setup);
        QFETCH(bool, streaming);
        QFETCH(bool, on);
        QFETCH(QString, error);
        QFETCH(QList<int>, opcodes);
        QFETCH(bool, preheat);
        StreamingBench bench(0, 17, static_cast<std::uint8_t>(patch), 50000);
        if (streaming) {
            bench.source->start();
            // start() sends commands of its own; moving the mark leaves only those of the preheat
            // call.
            bench.connected = bench.instrument->commands().size();
        }
        setup(bench);
        QCOMPARE(errorOf([&] { bench.source->setExcitationPreheat(on); }), error);
        QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), opcodes);
        QCOMPARE(bench.source->excitationPreheat(), preheat);
        // Support begins with patch 11, which agrees with the row where 0.17.10 ignores the call.
        QCOMPARE(bench.source->supportsExcitationPreheat(), patch >= 11);
    }

    // Every operation that talks to the instrument waits for the source to be idle.
    void refusedWhileStreaming() {
        // Patch 18 is the first that can burn TEDS, so the refusal of burnTeds below is due to
        // streaming and not to the firmware.
        StreamingBench bench(0, 17, 18, 50000);
        bench.source->start();
        const std::string id = bench.source->channels().front().id;
        // Direction 1 is valid, so the message that bad directions share can only come from the
        // running acquisition here.
        const std::vector<std::pair<QString, std::function<void()>>> calls = {
            {"请先停止采集并选择 VMT620 通道", [&] { bench.source->configureInput(id, InputConfiguration{}); }},
            {"请先停止采集并选择 VMT620 通道",
             [&] { bench.source->setBridgeSensor(id, {4, 1.0, 1.0, true}, std::nullopt); }},
            {"请先停止采集，并选择有效标定方向", [&] { bench.source->writeCalibration({{0, 0}, {1, 1}}, 1); }},
            {"请先停止采集再读取标定", [&] { bench.source->readCalibrationPoints(); }},
            {"请先停止采集再读取标定", [&] { bench.source->readCalibrationTable(); }},
            {"请先停止采集再读取 TEDS", [&] { bench.source->readTeds(); }},
            {"Stop acquisition before saving portable calibration",
             [&] { bench.source->savePortableCalibration(portableRecord(0, "LC-7")); }},
            {"请先停止采集再写入序列号", [&] { bench.source->writeSerialNumber("S2"); }},
            {"请先停止采集再烧写 TEDS", [&] { bench.source->burnTeds(std::vector<std::uint8_t>(32).data(), 32); }},
            {"写入电气表需要停止采样并使用固件0.17.11或0.17.12",
             [&] { bench.source->writeElectricalTables({}, {}); }},
            {"请先停止采集再单独控制激励", [&] { bench.source->setExcitation(true); }},
        };
        const std::size_t sent = bench.instrument->commands().size();
        for (const auto& [expected, call] : calls) {
            QCOMPARE(testsupport::messageOf<std::logic_error>(call), expected);
        }
        // Checked once after the whole list: the total is unchanged only if none of the calls sent
        // a command.
        QCOMPARE(bench.instrument->commands().size(), sent);
    }
};

// Supplies main() without a GUI application, so the test needs no display. The .moc include below
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SourceDeviceOperationsTest)
#include "test_source_device_operations.moc"
