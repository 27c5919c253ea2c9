// Connecting an instrument: which instruments are accepted, which commands
// the connection sends, and the channels and identifiers it publishes.
#include "source_fixture.h"

#include "core/channel_scale.h"
#include "frame_builder.h"
#include "sources/vmt620/device_crc32.h"
#include "sources/vmt620/portable_calibration.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <functional>

using namespace tovrin;
using namespace tovrin::vmt620;
using testsupport::CommandReaction;
using vmt620_test::SourceBench;

using BenchSetup = std::function<void(SourceBench&)>;
// Qt can carry a std::function in a test table column only after this declaration, and it has to
// stand at global scope, ahead of the addColumn and QFETCH calls that use the type. The alias is
// needed too, because the same text also serves as the macro argument.
Q_DECLARE_METATYPE(BenchSetup)

namespace {

// Command numbers as the fake instrument records them. The device's error text prints them in
// decimal, so 0xF0 appears as 240 in the row for a refused identity command.
constexpr int kIdentity = 0xF0;
constexpr int kTypes = 53;
constexpr int kConfiguration = 6;
constexpr int kSensor = 21;
constexpr int kBank = 44;
constexpr int kPortable = 51;

// The text of whatever the call throws; empty when it returns.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Widens the recorded bytes to int, so the expected sequences can be written as plain number lists
// and compared in sending order.
QList<int> opcodesOf(const testsupport::FakeInstrument& instrument) {
    QList<int> list;
    for (const std::uint8_t opcode : instrument.opcodes()) {
        list.append(opcode);
    }
    return list;
}

// Builds a setup step instead of acting at once: table rows are made before their bench exists.
// The three numbers are captured by value, so the step stays valid after this function returns.
BenchSetup firmware(std::uint8_t major, std::uint8_t minor, std::uint8_t patch) {
    return [=](SourceBench& bench) { bench.firmware(major, minor, patch); };
}

// A calibration that encodes and decodes without error, used as the starting point for the rows
// that damage one thing. Its three points lie on one line, 0.05 per unit: 1000 gives 50 and 2000
// gives 100.
PortableCalibration storedCalibration() {
    PortableCalibration calibration;
    calibration.points = {{0.0, 0.0}, {1000.0, 50.0}, {2000.0, 100.0}};
    calibration.bridgeSettings = {4, 2.0, 1000.0, true};
    calibration.sensorIdentity = "LC-7";
    calibration.revision = "loading-v1";
    calibration.tableSequence = 7;
    calibration.sixWire = true;
    return calibration;
}

// Puts a payload into the fake's own state. Call it before building a page frame by hand, since
// frames are made from that state. The sequence 9 is what the row with sequence 10 must differ
// from.
void storePortable(SourceBench& bench, const PortableCalibrationPayload& payload) {
    bench.instrument->state.portable.present = true;
    bench.instrument->state.portable.sequence = 9;
    bench.instrument->state.portable.payload = payload;
}

// The page as the instrument sends it, after a change by the test.
BenchSetup portablePageReplaced(std::uint8_t page, const std::function<void(testsupport::FakePortableArea&)>& change) {
    return [=](SourceBench& bench) {
        storePortable(bench, encodePortableCalibration(storedCalibration()));
        testsupport::FakePortableArea area = bench.instrument->state.portable;
        change(area);
        testsupport::Bytes frame = testsupport::portablePageFrame(area, page);
        CommandReaction reaction;
        reaction.reply = frame;
        // Pages before this one are answered from the state.
        for (std::uint8_t earlier = 0; earlier < page; ++earlier) {
            // A default reaction uses up one turn of the queue without altering the answer. For
            // page 2, two of these cover pages 0 and 1, and the altered frame then meets the third
            // request.
            bench.instrument->react(kPortable, CommandReaction{}, 1);
        }
        bench.instrument->react(kPortable, reaction, 1);
    };
}

} // namespace

// Qt Test runs each private slot and takes its rows from the slot of the same name ending in
// _data. Tests that connect build a new SourceBench per row, so altered instrument state and
// queued reactions do not carry over to the next row.
class SourceConnectionTest : public QObject {
    Q_OBJECT

private slots:
    // Which instruments connect, the error of those that do not, and the
    // commands sent up to that point.
    void connectsOnlyKnownInstruments_data() {
        // The values streamed into a row must follow this column order and have exactly these
        // types, otherwise Qt Test stops the run.
        QTest::addColumn<BenchSetup>("setup");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QList<int>>("opcodes");

        // The complete conversation with the default instrument. The bank command appears twice,
        // once per electrical bank. The portable command appears once, because the reply to page 0
        // already says that nothing is stored and no further page is requested.
        const QList<int> full{kIdentity, kTypes, kConfiguration, kSensor, kBank, kBank, kPortable};
        const QString notVmt620 = "设备身份不是 TOVRIN VMT620，连接已取消";
        const QString firmwareRefused = "该固件的数据单位尚未核实，暂不支持采集；支持 0.17.7 至 0.17.19 及 1.0.x";

        QTest::newRow("default instrument") << BenchSetup([](SourceBench&) {}) << QString() << full;
        // One letter differs from the accepted vendor. The list holding just the identity command
        // shows that the refusal comes before anything else is asked of a foreign device.
        QTest::newRow("another vendor")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.identity.vendor = "TOVRIM"; })
            << notVmt620 << QList<int>{kIdentity};
        // The accepted model name is a prefix of this one, so a comparison limited to the first
        // six characters would let it through.
        QTest::newRow("model with a seventh character")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.identity.model = "VMT620X"; })
            << notVmt620 << QList<int>{kIdentity};
        // This version connects, but neither the electrical banks nor the portable calibration are
        // requested, so the sequence ends with the sensor command. Firmware 0.17.7 behaves the
        // same way.
        QTest::newRow("firmware 0.14.3") << firmware(0, 14, 3) << QString()
                                         << QList<int>{kIdentity, kTypes, kConfiguration, kSensor};
        QTest::newRow("firmware 0.17.7") << firmware(0, 17, 7) << QString()
                                         << QList<int>{kIdentity, kTypes, kConfiguration, kSensor};
        // The highest patch number accepted in the 1.0 series; 1.0.100 below is the first one
        // refused.
        QTest::newRow("firmware 1.0.99") << firmware(1, 0, 99) << QString() << full;
        // Accepted versions are not one continuous range: 0.14.3 connects while the later 0.15.0
        // does not. The next two rows sit just outside the 0.17 range, one patch below 0.17.7 and
        // one above 0.17.19.
        QTest::newRow("firmware 0.15.0") << firmware(0, 15, 0) << firmwareRefused << QList<int>{kIdentity};
        QTest::newRow("firmware 0.17.6") << firmware(0, 17, 6) << firmwareRefused << QList<int>{kIdentity};
        QTest::newRow("firmware 0.17.20") << firmware(0, 17, 20) << firmwareRefused << QList<int>{kIdentity};
        QTest::newRow("firmware 1.0.100") << firmware(1, 0, 100) << firmwareRefused << QList<int>{kIdentity};
        QTest::newRow("identity refused")
            << BenchSetup([](SourceBench& bench) {
                   CommandReaction refuse;
                   // The code given here must come back in the message, together with the command
                   // number, so the user can see which request the device turned down.
                   refuse.refuseWith = 3;
                   bench.instrument->react(kIdentity, refuse);
               })
            << "VMT620 拒绝命令 240，错误码 3" << QList<int>{kIdentity};
        // When two devices share a USB identity, the serial stored in the device is what tells
        // their channel identifiers apart. With that serial empty no distinct identifier can be
        // formed, so the connection ends after the identity reply.
        QTest::newRow("duplicate USB identity without device serial")
            << BenchSetup([](SourceBench& bench) {
                   bench.duplicateUsbIdentity = true;
                   bench.instrument->state.identity.serialNumber.clear();
               })
            << "USB身份重复的采集器须先设置不同的设备序列号" << QList<int>{kIdentity};
        QTest::newRow("measurement-type protocol 2")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.identity.measurementTypeProtocol = 2; })
            << "VMT620 测量类型协议版本不兼容" << QList<int>{kIdentity};
        // From 0.17.16 on, a device that reports no measurement-type protocol is refused. The next
        // row shows the other side of the limit.
        QTest::newRow("no measurement-type protocol at 0.17.16")
            << BenchSetup([](SourceBench& bench) {
                   bench.firmware(0, 17, 16);
                   bench.instrument->state.identity.measurementTypeProtocol = 0;
               })
            << "VMT620 测量类型协议版本不兼容" << QList<int>{kIdentity};
        // Protocol 0 is tolerated here, and the connection simply leaves out the types command.
        // The rest of the sequence equals the full one. The row sets no firmware and relies on the
        // version the bench starts with.
        QTest::newRow("no measurement-type protocol at 0.17.15")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.identity.measurementTypeProtocol = 0; })
            << QString() << QList<int>{kIdentity, kConfiguration, kSensor, kBank, kBank, kPortable};
        QTest::newRow("measuring voltage, not bridge")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.measurementType = 0; })
            << "VMT620 当前测量类型与桥路采样协议不一致" << QList<int>{kIdentity, kTypes};
        // A zero rate or a zero gain makes the configuration invalid. Whether the ADC reports
        // ready decides the wording: this row gets the short message, the next one the message
        // that also asks to check the ADC's wiring and supply.
        QTest::newRow("zero rate, ADC ready")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.configuration.rateMsps = 0; })
            << "VMT620 返回无效采集配置" << QList<int>{kIdentity, kTypes, kConfiguration};
        QTest::newRow("zero gain, ADC not ready")
            << BenchSetup([](SourceBench& bench) {
                   bench.instrument->state.configuration.gain = 0;
                   bench.instrument->state.configuration.adcReady = false;
               })
            << "VMT620 ADC未就绪，返回无效采集配置；请检查ADS1263通信和供电"
            << QList<int>{kIdentity, kTypes, kConfiguration};
        // The check happens right after the configuration is read, so a device busy for another
        // session gets no sensor, bank or portable request.
        QTest::newRow("acquiring for another session")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.configuration.acquiring = true; })
            << "设备正在采集，请先在原会话停止后重新连接" << QList<int>{kIdentity, kTypes, kConfiguration};
        // The default banks both carry sequence 7. Raising bank 1 to 8 makes the pair
        // inconsistent, which can be noticed only after both have been read, hence two bank
        // commands in the list.
        QTest::newRow("bank sequences 7 and 8")
            << BenchSetup([](SourceBench& bench) {
                   bench.instrument->state.banks[1] = testsupport::validElectricalBank(1, 8);
               })
            << "设备电气标定双组序号不一致" << QList<int>{kIdentity, kTypes, kConfiguration, kSensor, kBank, kBank};
        QTest::newRow("bank 1 answers as bank 0")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.banks[1].bank = 0; })
            << "电气表读回组号不一致" << QList<int>{kIdentity, kTypes, kConfiguration, kSensor, kBank, kBank};
        // Bank 0 is the chopped one, so clearing the flag breaks its conditions. The error still
        // comes after both bank commands: the contents are judged once the pair has been read.
        QTest::newRow("bank 0 fails the bank checks")
            << BenchSetup([](SourceBench& bench) { bench.instrument->state.banks[0].chop = false; })
            << "Invalid electrical bank conditions"
            << QList<int>{kIdentity, kTypes, kConfiguration, kSensor, kBank, kBank};
        QTest::newRow("both banks absent")
            << BenchSetup([](SourceBench& bench) {
                   bench.instrument->state.banks = {};
                   // Resetting the array also sets the second bank's number to 0. Without
                   // restoring it, the reply would fail the bank number check of the row above,
                   // and the row would no longer test absent tables.
                   bench.instrument->state.banks[1].bank = 1;
               })
            << QString() << full;
        // A stored calibration spans three pages, so two more portable commands follow the one
        // already in the full sequence.
        QTest::newRow("portable calibration stored")
            << BenchSetup([](SourceBench& bench) {
                   storePortable(bench, encodePortableCalibration(storedCalibration()));
               })
            << QString() << full + QList<int>{kPortable, kPortable};
        // The empty payload travels through all three pages before it is decoded, so the full page
        // sequence is sent even though the schema is then refused.
        QTest::newRow("portable payload that does not decode")
            << BenchSetup([](SourceBench& bench) { storePortable(bench, PortableCalibrationPayload{}); })
            << "Invalid portable calibration schema"
            << full + QList<int>{kPortable, kPortable};
        // The commit state is checked on page 0. A pending or failed commit ends the readback
        // there, and pages 1 and 2 are not requested.
        QTest::newRow("portable commit pending")
            << portablePageReplaced(0, [](auto& area) { area.commitState = 1; })
            << "Portable calibration commit is pending" << full;
        QTest::newRow("portable commit failed")
            << portablePageReplaced(0, [](auto& area) { area.commitState = 3; })
            << "Portable calibration device commit failed" << full;
        QTest::newRow("portable page 0 answered with page 1")
            << BenchSetup([](SourceBench& bench) {
                   storePortable(bench, encodePortableCalibration(storedCalibration()));
                   CommandReaction reaction;
                   // The frame itself is well formed and has a valid checksum; it merely belongs
                   // to another page. The connection must therefore compare the page number in the
                   // reply with the one it asked for.
                   reaction.reply = testsupport::portablePageFrame(bench.instrument->state.portable, 1);
                   bench.instrument->react(kPortable, reaction);
               })
            << "Invalid portable calibration response" << full;
        // An area that claims to be present needs a nonzero sequence, since the sequence is what
        // ties the pages together.
        QTest::newRow("portable sequence 0")
            << portablePageReplaced(0, [](auto& area) { area.sequence = 0; })
            << "Missing portable calibration sequence" << full;
        // Page 0 reports sequence 9 and page 2 reports 10. Joining them would mix two
        // calibrations, so the readback is given up although every page has arrived.
        QTest::newRow("portable sequence changes on page 2")
            << portablePageReplaced(2, [](auto& area) { area.sequence = 10; })
            << "Portable calibration changed during readback" << full + QList<int>{kPortable, kPortable};
        // A calibration that disappears after page 0 counts as a change during readback, not as an
        // instrument without one. Page 2 is no longer requested.
        QTest::newRow("portable page 1 absent")
            << portablePageReplaced(1, [](auto& area) { area.present = false; })
            << "Portable calibration changed during readback" << full + QList<int>{kPortable};
        QTest::newRow("portable payload differs from its checksum")
            << BenchSetup([](SourceBench& bench) {
                   storePortable(bench, encodePortableCalibration(storedCalibration()));
                   testsupport::FakePortableArea area = bench.instrument->state.portable;
                   // Taken before the payload is altered, so this frame keeps the checksum of the
                   // original payload.
                   testsupport::Bytes page2 = testsupport::portablePageFrame(area, 2);
                   area.payload[200] ^= 1; // page 2 carries a changed byte with the old checksum
                   const testsupport::Bytes changed = testsupport::portablePageFrame(area, 2);
                   // Copies just the 96 data bytes, 8 to 103, and leaves the rest of the frame
                   // old. Page 2 starts at payload byte 192, so the changed byte 200 lands at
                   // frame byte 16.
                   std::copy(changed.begin() + 8, changed.begin() + 104, page2.begin() + 8);
                   // The frame checksum covers the first 112 bytes and is stored behind them. It
                   // has to be renewed, or the frame would be refused on its own and the check
                   // over the whole payload would not be reached.
                   vmt620_test::putU32(page2, 112, deviceCrc32(page2.data(), 112));
                   bench.instrument->react(kPortable, CommandReaction{}, 2);
                   CommandReaction reaction;
                   reaction.reply = page2;
                   bench.instrument->react(kPortable, reaction, 1);
               })
            << "Portable calibration CRC mismatch" << full + QList<int>{kPortable, kPortable};
        QTest::newRow("portable page with a broken frame checksum")
            << BenchSetup([](SourceBench& bench) {
                   testsupport::Bytes page = testsupport::portablePageFrame(bench.instrument->state.portable, 0);
                   // Flips one bit of the stored frame checksum and leaves the data intact.
                   // Nothing is stored in this instrument, so the row also shows that a reply
                   // saying "absent" is believed only when its checksum holds.
                   page[112] ^= 1;
                   CommandReaction reaction;
                   reaction.reply = page;
                   bench.instrument->react(kPortable, reaction);
               })
            << "Invalid portable calibration response" << full;
    }

    // The two patches on either side of the limit: 0.17.10 publishes the bridge channel alone,
    // 0.17.11 adds the calculated voltage channel after it.
    void publishesTheVoltageChannelFromFirmware_0_17_11_data() {
        QTest::addColumn<int>("patch");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("0.17.10") << 10 << QStringList{"vmt620/USB1/ch1"};
        QTest::newRow("0.17.11") << 11 << QStringList{"vmt620/USB1/ch1", "vmt620/USB1/ch1/voltage"};
    }

    void publishesTheVoltageChannelFromFirmware_0_17_11() {
        QFETCH(int, patch);
        QFETCH(QStringList, ids);
        SourceBench bench;
        bench.firmware(0, 17, static_cast<std::uint8_t>(patch));
        const auto source = bench.connect();
        QStringList published;
        for (const ChannelDescriptor& channel : source->channels()) {
            published.append(QString::fromStdString(channel.id));
        }
        // Comparing the whole list in order also catches an extra channel or a swapped order,
        // which matters because other tests here pick channels by position.
        QCOMPARE(published, ids);
    }

    void deviceIds_data() {
        QTest::addColumn<QString>("usbSerial");
        QTest::addColumn<int>("patch");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<QString>("deviceSerial");
        QTest::addColumn<QString>("deviceId");
        QTest::newRow("USB serial") << "A1B2" << 15 << false << "S1" << "vmt620/A1B2";
        // The double slash is intended: the path replaces the serial unchanged and brings its own
        // leading slash.
        QTest::newRow("no USB serial: the path") << "" << 15 << false << "S1" << "vmt620//dev/ttyACM0";
        // The trailing dash is dropped only for serials of this form and from 0.17.15 on. The two
        // rows that follow each change one of these conditions and keep the dash.
        QTest::newRow("trailing dash trimmed at 0.17.15")
            << "VMT620-0042-" << 15 << false << "S1" << "vmt620/VMT620-0042";
        QTest::newRow("trailing dash kept at 0.17.14")
            << "VMT620-0042-" << 14 << false << "S1" << "vmt620/VMT620-0042-";
        QTest::newRow("other serials keep their dash") << "ABC-" << 15 << false << "S1" << "vmt620/ABC-";
        // The device serial is appended as the hexadecimal codes of its characters: "A" becomes
        // 41, and "S1" further down becomes 5331.
        QTest::newRow("duplicate USB identity, device A") << "USB1" << 15 << true << "A" << "vmt620/USB1/sn/41";
        QTest::newRow("duplicate USB identity, device B") << "USB1" << 15 << true << "B" << "vmt620/USB1/sn/42";
        QTest::newRow("duplicate USB identity, device S1") << "A1B2" << 15 << true << "S1" << "vmt620/A1B2/sn/5331";
    }

    void deviceIds() {
        QFETCH(QString, usbSerial);
        QFETCH(int, patch);
        QFETCH(bool, duplicate);
        QFETCH(QString, deviceSerial);
        QFETCH(QString, deviceId);
        SourceBench bench;
        bench.endpoint.usbSerialNumber = usbSerial.toStdString();
        bench.duplicateUsbIdentity = duplicate;
        bench.firmware(0, 17, static_cast<std::uint8_t>(patch));
        bench.instrument->state.identity.serialNumber = deviceSerial.toStdString();
        // The source is a temporary that is destroyed at the end of this statement. Declaring the
        // result with plain auto copies the list, so the channels can still be used afterwards.
        const auto channels = bench.connect()->channels();
        const std::string id = deviceId.toStdString();
        for (const ChannelDescriptor& channel : channels) {
            QCOMPARE(channel.deviceId, id);
        }
        // The channel, group and clock identifiers are all built on the device identifier, so a
        // change in how that one is formed changes these three as well.
        QCOMPARE(channels.front().id, id + "/ch1");
        QCOMPARE(channels.front().groupId, id + "/adc");
        QCOMPARE(channels.front().clockId, id + "/clock");
    }

    void bridgeChannelDescribesTheInstrument() {
        SourceBench bench;
        bench.instrument->state.identity.serialNumber = "SN-9";
        // Rates are held in thousandths of a sample per second: 2500 means 2.5 samples per second,
        // which the descriptor expresses as the exact fraction 5/2.
        bench.instrument->state.configuration.rateMsps = 2500;
        // Each supported type is one bit: 0x0109 is 0x100 + 0x08 + 0x01. The descriptor has to
        // list them as voltage, bridge and TTL, in ascending bit order.
        bench.instrument->state.supportedMeasurementTypes = 0x0109; // 0, 3 and 8
        const auto source = bench.connect();
        const ChannelDescriptor bridge = source->channels().front();
        QCOMPARE(bridge.name, std::string("AI1"));
        QCOMPARE(bridge.deviceName, std::string("VMT620 · /dev/ttyACM0 · SN SN-9"));
        QCOMPARE(bridge.input, InputKind::bridge);
        QVERIFY(!bridge.simulated && !bridge.calculated);
        QVERIFY(sameSampleRate(bridge.rate, SampleRate{5, 2}));
        QCOMPARE(bridge.gain, std::uint16_t{32});
        QVERIFY(bridge.sixWire);
        QCOMPARE(bridge.supportedRates.size(), std::size_t{15});
        QVERIFY(sameSampleRate(bridge.supportedRates.front(), SampleRate{5, 2}));
        QVERIFY(sameSampleRate(bridge.supportedRates.back(), SampleRate{38400, 1}));
        QCOMPARE(bridge.supportedGains, std::vector<std::uint16_t>{32});
        QCOMPARE(bridge.bridgeExcitationVolts, std::optional<double>(5.0));
        QCOMPARE(bridge.sensor.id, std::string("unassigned"));
        QVERIFY(bridge.measurementType.has_value());
        QCOMPARE(bridge.measurementType->current, MeasurementType::bridge);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // between macro arguments.
        QCOMPARE(bridge.measurementType->supported,
                 (std::vector<MeasurementType>{MeasurementType::voltage, MeasurementType::bridge,
                                               MeasurementType::ttl}));
        QCOMPARE(source->identity().serialNumber, std::string("SN-9"));
        QVERIFY(source->acceptsElevenCalibrationPoints());
    }

    // Firmware 0.13.2 offers six gains where the default instrument offers 32 alone. Without a
    // measurement-type protocol the channel describes no measurement type, and eleven calibration
    // points are not accepted.
    void gainsBeforeFixedGainFirmware() {
        SourceBench bench;
        bench.firmware(0, 13, 2);
        bench.instrument->state.identity.measurementTypeProtocol = 0;
        const auto source = bench.connect();
        const ChannelDescriptor bridge = source->channels().front();
        QCOMPARE(bridge.supportedGains, (std::vector<std::uint16_t>{1, 2, 4, 8, 16, 32}));
        QVERIFY(!bridge.measurementType.has_value());
        QVERIFY(!source->acceptsElevenCalibrationPoints());
    }

    void sensorDescriptorBecomesTheSensor_data() {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<int>("unitCode");
        QTest::addColumn<uint>("serial");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("serialText");
        QTest::addColumn<QString>("scaleMethod");
        // The u suffix is needed because the serial column has the type uint and Qt Test does not
        // convert row values.
        QTest::newRow("configured in newtons") << true << 4 << 1234u << "手动配置传感器" << "N" << "1234"
                                               << kScaleNameplateElectrical;
        QTest::newRow("configured, unit code 7 as stored") << true << 7 << 0u << "手动配置传感器" << "m/s2"
                                                           << "unknown" << kScaleNameplateElectrical;
        // A configured sensor whose unit code is 255 has no unit to scale to, so its values stay
        // raw counts, just as without a sensor. Its serial number is still shown.
        QTest::newRow("configured without unit") << true << 255 << 5u << "手动配置传感器" << "count" << "5"
                                                 << kScaleRawUnconfigured;
        // Unit code 4 would mean newtons, but it is ignored as long as the sensor is not marked as
        // configured. A serial of 0 is shown as "unknown".
        QTest::newRow("not configured") << false << 4 << 0u << "未设置传感器参数" << "count" << "unknown"
                                        << kScaleRawUnconfigured;
    }

    void sensorDescriptorBecomesTheSensor() {
        QFETCH(bool, configured);
        QFETCH(int, unitCode);
        QFETCH(uint, serial);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, serialText);
        QFETCH(QString, scaleMethod);
        SourceBench bench;
        bench.instrument->state.sensor.configured = configured;
        bench.instrument->state.sensor.unitCode = static_cast<std::uint8_t>(unitCode);
        bench.instrument->state.sensor.serial = serial;
        const ChannelDescriptor bridge = bench.connect()->channels().front();
        QCOMPARE(QString::fromStdString(bridge.sensor.name), name);
        QCOMPARE(QString::fromStdString(bridge.sensor.unit), unit);
        QCOMPARE(QString::fromStdString(bridge.sensor.serial), serialText);
        QCOMPARE(bridge.sensor.id, std::string("unassigned"));
        // The bridge settings are present even for an unconfigured sensor and keep the stored
        // sensitivity and range. Code that uses them has to look at the valid flag, not at their
        // presence.
        QVERIFY(bridge.sensor.bridgeSettings.has_value());
        QCOMPARE(bridge.sensor.bridgeSettings->valid, configured);
        QCOMPARE(bridge.sensor.bridgeSettings->sensitivityMvPerV, 2.0);
        QCOMPARE(bridge.sensor.bridgeSettings->range, 1000.0);
        QCOMPARE(QString::fromStdString(bridge.scale.revision), scaleMethod);
    }

    // Bank 0 serves rates below 60 samples per second, bank 1 the others.
    void voltageChannelCarriesTheBankOfTheRate_data() {
        QTest::addColumn<uint>("rateMsps");
        QTest::addColumn<bool>("chop");
        QTest::addColumn<uint>("tableRateMsps");
        QTest::newRow("50 S/s: bank 0") << 50000u << true << 50000u;
        // Exactly 60 samples per second already belongs to bank 1; the limit itself is not part of
        // bank 0.
        QTest::newRow("60 S/s: bank 1") << 60000u << false << 60000u;
    }

    void voltageChannelCarriesTheBankOfTheRate() {
        QFETCH(uint, rateMsps);
        QFETCH(bool, chop);
        QFETCH(uint, tableRateMsps);
        SourceBench bench;
        bench.instrument->state.configuration.rateMsps = rateMsps;
        const auto channels = bench.connect()->channels();
        // Checked before indexing, because a QCOMPARE failure leaves the test here and the access
        // to channels[1] below would otherwise go past the end.
        QCOMPARE(channels.size(), std::size_t{2});
        const ChannelDescriptor& bridge = channels[0];
        const ChannelDescriptor& voltage = channels[1];
        QVERIFY(voltage.deviceElectrical.has_value());
        QCOMPARE(voltage.deviceElectrical->chop, chop);
        QCOMPARE(voltage.deviceElectrical->rateMsps, std::uint32_t{tableRateMsps});
        QCOMPARE(voltage.deviceElectrical->sequence, std::uint32_t{7});
        // Pairs of ADC code and microvolts: 4194304 is 2 to the power of 22 and corresponds to
        // 100000 µV, with the same slope on the negative side. The expected table is the same for
        // both banks.
        const std::vector<std::pair<double, double>> microvolts{
            {-4194304.0, -100000.0}, {0.0, 0.0}, {4194304.0, 100000.0}};
        QCOMPARE(voltage.deviceElectrical->points, microvolts);
        QVERIFY(voltage.electricalChopPair);
        QVERIFY(sameSampleRate(voltage.rate, bridge.rate));
        QCOMPARE(bridge.scale.revision, std::string(kScaleNameplateElectrical));
    }

    void voltageChannelDescribesTheDeviceCalibration() {
        SourceBench bench;
        bench.instrument->state.identity.serialNumber = "SN-9";
        const auto channels = bench.connect()->channels();
        const ChannelDescriptor& voltage = channels[1];
        QCOMPARE(voltage.id, std::string("vmt620/USB1/ch1/voltage"));
        QCOMPARE(voltage.name, std::string("固件校准电压"));
        QCOMPARE(voltage.deviceId, channels[0].deviceId);
        QVERIFY(voltage.calculated && voltage.deviceCalculated && voltage.deviceElectricalByChop);
        QVERIFY(!voltage.simulated);
        QCOMPARE(voltage.sensor.id, std::string("firmware-electrical"));
        QCOMPARE(voltage.sensor.name, std::string("设备电气标定"));
        QCOMPARE(voltage.sensor.serial, std::string("SN-9"));
        QCOMPARE(voltage.sensor.unit, std::string("µV"));
        QVERIFY(!voltage.sensor.bridgeSettings.has_value());
        // The number after the slash is the sequence of the device's electrical tables, so a new
        // calibration in the device shows up as a new revision.
        QCOMPARE(voltage.scale.revision, std::string("firmware-electrical-v1/7"));
        QCOMPARE(voltage.scale.factor, 0.001);
        QVERIFY(voltage.scale.valid && !voltage.scale.voltageInput);
        QVERIFY(!voltage.measurementType.has_value());
    }

    void withoutTablesTheBridgeScalesItsRawCodes() {
        SourceBench bench;
        bench.instrument->state.banks = {};
        // Restores the bank number that the reset above cleared; otherwise the connection would be
        // refused before any channel could be examined.
        bench.instrument->state.banks[1].bank = 1;
        const auto channels = bench.connect()->channels();
        // The voltage channel is still published when the device has no tables, but without
        // calibration data and with 0 as the sequence in its revision. The bridge channel then
        // switches from the electrical scale to the ratiometric one.
        QVERIFY(!channels[1].deviceElectrical.has_value());
        QVERIFY(!channels[1].electricalChopPair);
        QCOMPARE(channels[1].scale.revision, std::string("firmware-electrical-v1/0"));
        QCOMPARE(channels[0].scale.revision, std::string(kScaleNameplateRatiometric));
    }

    void refusesAMissingTransport() {
        const auto clock = testsupport::makeManualClock();
        // The source is constructed directly with a null transport. The constructor must throw
        // before anything is sent, and since construction fails, the destructor does not run
        // either.
        QCOMPARE(testsupport::messageOf<std::invalid_argument>(
                     [&] { Source source(nullptr, SerialEndpoint{"/dev/ttyACM0", ""}, false, clock); }),
                 QStringLiteral("VMT620 transport is required"));
    }

    // A destroyed source leaves the excitation off, even when the
    // instrument can no longer be reached.
    void destructionSwitchesTheExcitationOff_data() {
        QTest::addColumn<bool>("excitationOn");
        QTest::addColumn<bool>("lineDrops");
        QTest::addColumn<QList<int>>("lastOpcodes");
        // The expected lists begin with the portable command, the last one sent while connecting.
        // With the excitation off, destruction adds nothing to it.
        QTest::newRow("excitation off: nothing to send") << false << false << QList<int>{kPortable};
        QTest::newRow("excitation on: switched off") << true << false << QList<int>{kPortable, 7};
        QTest::newRow("excitation on, line gone: error swallowed") << true << true << QList<int>{kPortable, 7};
    }

    void destructionSwitchesTheExcitationOff() {
        QFETCH(bool, excitationOn);
        QFETCH(bool, lineDrops);
        QFETCH(QList<int>, lastOpcodes);
        SourceBench bench;
        bench.instrument->state.configuration.excitationOn = excitationOn;
        auto source = bench.connect();
        if (lineDrops) {
            CommandReaction hangUp;
            hangUp.hangUp = true;
            // Command 7 is not part of connecting, so the dropped line is met first by the
            // destructor. An exception leaving the destructor would end the whole test program,
            // which is why the error has to be swallowed there.
            bench.instrument->react(7, hangUp);
        }
        source.reset();
        // The connection sends seven commands; skipping six leaves the final portable command and
        // whatever the destructor added.
        QCOMPARE(opcodesOf(*bench.instrument).mid(6), lastOpcodes);
        if (excitationOn) {
            // The opcode alone does not tell on from off: the argument 0 is what makes command 7
            // switch the excitation off.
            QCOMPARE(bench.instrument->commands().back().arguments[0], std::uint32_t{0});
        }
        // The excitation stays on in one case only: it was on and the line dropped before the
        // command could take effect.
        QCOMPARE(bench.instrument->state.configuration.excitationOn, excitationOn && lineDrops);
    }

    void connectsOnlyKnownInstruments() {
        QFETCH(BenchSetup, setup);
        QFETCH(QString, error);
        QFETCH(QList<int>, opcodes);

        SourceBench bench;
        setup(bench);
        // The returned source is discarded inside the lambda, so on success it is destroyed before
        // the checks below. The command lists therefore also prove that closing an idle connection
        // sends nothing further.
        QCOMPARE(errorOf([&] { bench.connect(); }), error);
        QCOMPARE(opcodesOf(*bench.instrument), opcodes);
        // Whatever happened, the source and its transport are gone.
        QCOMPARE(bench.instrument.use_count(), 1L);
    }
};

// Runs the tests without creating a Qt application object, so code exercised here cannot depend on
// an application event loop.
QTEST_APPLESS_MAIN(SourceConnectionTest)
#include "test_source_connection.moc"
