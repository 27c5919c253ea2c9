// Service operations of an instrument source: serial numbers, TEDS burning,
// the electrical tables and the stop that may keep the excitation on.
#include "acquisition_fixture.h"

#include "sources/vmt620/electrical_table.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <chrono>
#include <functional>

using namespace tovrin;
using namespace tovrin::vmt620;
using namespace std::chrono_literals;
using testsupport::CommandReaction;
using vmt620_test::opcodesFrom;
using vmt620_test::StreamingBench;

using Chunks = QList<QList<std::uint32_t>>;

namespace {

// Expected in the error column by rows whose call must succeed.
constexpr const char* kNone = "<no exception>";

QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return kNone;
}

// Collects the argument words of command 31, which carries serial numbers in pieces. The start
// index is a parameter because a bench counts from its connection, while a bare transport counts
// from 0.
Chunks chunksSent(const testsupport::FakeInstrument& instrument, std::size_t from) {
    Chunks list;
    const auto& commands = instrument.commands();
    for (std::size_t i = from; i < commands.size(); ++i) {
        if (commands[i].opcode == 31) {
            list.append({commands[i].arguments[0], commands[i].arguments[1], commands[i].arguments[2]});
        }
    }
    return list;
}

// Two banks the instrument would accept, with a new sequence of points.
std::pair<ElectricalTableBank, ElectricalTableBank> newBanks() {
    // Starts from banks that are already valid and replaces only the points, so the remaining
    // header fields stay acceptable to the instrument.
    ElectricalTableBank bank0 = testsupport::validElectricalBank(0, 0);
    ElectricalTableBank bank1 = testsupport::validElectricalBank(1, 0);
    // Codes are held times 256, so 1'073'741'824 is code 4194304 and 256 is code 1. The voltages
    // differ between the banks, so mixing them up would show.
    bank0.points = {{-1'073'741'824, -100'123'456}, {256, 1'234}, {1'073'741'824, 99'876'543}};
    bank1.points = {{-1'073'741'824, -100'000'007}, {0, 3}, {1'073'741'824, 100'000'011}};
    return {bank0, bank1};
}

} // namespace

// Covers the operations that change what the instrument stores permanently or how it stops. Serial
// numbers are written along two paths, through the source and over a bare transport; both must
// send the same pieces, though their version limits and some messages differ.
class SourceServiceTest : public QObject {
    Q_OBJECT

private slots:
    void serialNumbers_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Chunks>("chunks");
        // Shared by three rows: too long by one, empty, and containing a control character. None
        // of them may reach the instrument.
        const QString refused = "序列号须为1至24个可打印ASCII字符";
        QTest::newRow("25 characters") << QString(25, 'A') << refused << Chunks{};
        QTest::newRow("empty") << QString() << refused << Chunks{};
        QTest::newRow("with a tab") << "AB\tC" << refused << Chunks{};
        // The first word is the byte count and the other two hold the text, lowest byte first:
        // "ABCD" becomes 0x44434241 because A is 0x41.
        QTest::newRow("8 characters") << "ABCDEFGH" << kNone << Chunks{{8, 0x44434241, 0x48474645}};
        // Bit 31 of the first word says that more follows. The ninth character goes alone in a
        // second piece with count 1, and the unused bytes are zero.
        QTest::newRow("9 characters") << "ABCDEFGHI" << kNone
                                      << Chunks{{0x80000008, 0x44434241, 0x48474645}, {1, 0x49, 0}};
        // The longest serial fills three pieces exactly. The last has a plain 8 without bit 31,
        // and no empty piece is sent after it.
        QTest::newRow("24 characters") << QString(24, 'Z') << kNone
                                       << Chunks{{0x80000008, 0x5A5A5A5A, 0x5A5A5A5A},
                                                 {0x80000008, 0x5A5A5A5A, 0x5A5A5A5A},
                                                 {8, 0x5A5A5A5A, 0x5A5A5A5A}};
    }

    void serialNumbers() {
        QFETCH(QString, serial);
        QFETCH(QString, error);
        QFETCH(Chunks, chunks);
        const std::string text = serial.toStdString();
        {
            StreamingBench bench(0, 17, 15, 50000);
            QCOMPARE(errorOf([&] { bench.source->writeSerialNumber(text); }), error);
            QCOMPARE(chunksSent(*bench.instrument, bench.connected), chunks);
            if (error == kNone) {
                // The configuration is read before anything is written, which is how a switched-on
                // excitation is noticed. The last command, 0xF0, comes after the write, so the
                // serial in identity() is read back.
                QCOMPARE(opcodesFrom(*bench.instrument, bench.connected).front(), 6);
                QCOMPARE(opcodesFrom(*bench.instrument, bench.connected).back(), 0xF0);
                QCOMPARE(bench.source->identity().serialNumber, text);
                // The new serial must also reach the channel descriptors, whose device name
                // contains it.
                QCOMPARE(bench.source->channels().front().deviceName, "VMT620 · /dev/ttyACM0 · SN " + text);
            } else {
                QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), QList<int>{});
            }
        }
        // The same over a bare transport, with its own sequence from 1.
        vmt620_test::SourceBench bare;
        const auto transport = bare.instrument->transport();
        QString failure = kNone;
        // A plain try block and not errorOf: on failure QCOMPARE returns from the function it
        // stands in, which inside a lambda would not end the test.
        try {
            const DeviceIdentity identity = writeDeviceSerialNumber(*transport, text, bare.clock);
            QCOMPARE(identity.serialNumber, text);
        } catch (const std::exception& thrown) {
            failure = QString::fromUtf8(thrown.what());
        }
        QCOMPARE(failure, error);
        QCOMPARE(chunksSent(*bare.instrument, 0), chunks);
        if (error == kNone) {
            // Without a source there is no connection to continue from, so the numbering of
            // commands starts at 1.
            QCOMPARE(bare.instrument->commands().front().sequence, std::uint16_t{1});
        }
    }

    void serialNumberRefusals_data() {
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("patch");
        QTest::addColumn<bool>("excitationOn");
        QTest::addColumn<bool>("refuseChunk");
        QTest::addColumn<QString>("sourceError");
        QTest::addColumn<QString>("bareError");
        // The bare function has a lower version limit of 0.17.9, which the source does not apply.
        QTest::newRow("0.17.8: only the source writes") << 17 << 8 << false << false << kNone
                                                        << "序列号写入仅支持已核实的TOVRIN VMT620固件0.17.9至0.17.19及1.0.x";
        QTest::newRow("excitation on") << 17 << 15 << true << false << "请先停止采集并关闭激励再写入序列号"
                                       << "请先停止采集并关闭激励再写入序列号";
        // The source passes on the command and error code, while the bare function gives a general
        // message that asks the user to reconnect and check.
        QTest::newRow("chunk refused") << 17 << 15 << false << true << "VMT620 拒绝命令 31，错误码 3"
                                       << "设备拒绝序列号操作，请重新连接检查实际值";
    }

    void serialNumberRefusals() {
        QFETCH(int, minor);
        QFETCH(int, patch);
        QFETCH(bool, excitationOn);
        QFETCH(bool, refuseChunk);
        QFETCH(QString, sourceError);
        QFETCH(QString, bareError);
        StreamingBench bench(0, static_cast<std::uint8_t>(minor), static_cast<std::uint8_t>(patch), 50000);
        // Set after connecting, so the source cannot know it from the handshake and has to ask the
        // instrument again before writing.
        bench.instrument->state.configuration.excitationOn = excitationOn;
        if (refuseChunk) {
            CommandReaction refusal;
            refusal.refuseWith = 3;
            bench.instrument->react(31, refusal);
        }
        QCOMPARE(errorOf([&] { bench.source->writeSerialNumber("NEW-1"); }), sourceError);
        // Counted after the source's attempt. The bare function knows nothing about the instrument
        // beforehand, so even its refusals need at least one query first.
        const std::size_t before = bench.instrument->commands().size();
        const auto transport = bench.instrument->transport();
        QCOMPARE(errorOf([&] { writeDeviceSerialNumber(*transport, "NEW-2", bench.clock); }), bareError);
        QVERIFY(bench.instrument->commands().size() > before);
    }

    void bareSerialWriteTimesOut() {
        vmt620_test::SourceBench bare;
        CommandReaction silent;
        silent.silent = true;
        // Command 6 is asked before the write, so silence there ends the operation before any part
        // of the serial is sent.
        bare.instrument->react(6, silent);
        const auto transport = bare.instrument->transport();
        const auto began = bare.clock->now();
        QCOMPARE(errorOf([&] { writeDeviceSerialNumber(*transport, "S9", bare.clock); }),
                 QString("序列号操作应答超时，请重新连接检查实际值"));
        // The wait is measured on the bench's clock, the same one handed to the function.
        QVERIFY(bare.clock->now() - began >= 2000ms);
    }

    void burnTeds_data() {
        QTest::addColumn<int>("patch");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("chunks");
        // 48 lies within the range but is not a multiple of 32; 160 in the next row is a multiple
        // but above 128.
        QTest::newRow("48 bytes") << 18 << 48 << "TEDS 烧写数据长度须为 32 至 128 字节且为 32 字节整数倍" << 0;
        QTest::newRow("160 bytes") << 18 << 160 << "TEDS 烧写数据长度须为 32 至 128 字节且为 32 字节整数倍" << 0;
        // A piece carries 8 bytes, so 64 bytes take 8 commands and 128 take 16.
        QTest::newRow("64 bytes") << 18 << 64 << kNone << 8;
        QTest::newRow("128 bytes") << 19 << 128 << kNone << 16;
        // The length is valid here, so the refusal can only come from the version.
        QTest::newRow("0.17.17") << 17 << 64 << "烧写 TEDS 需要 VMT620 固件 0.17.18 及以上版本" << 0;
    }

    void burnTeds() {
        QFETCH(int, patch);
        QFETCH(int, length);
        QFETCH(QString, error);
        QFETCH(int, chunks);
        StreamingBench bench(0, 17, static_cast<std::uint8_t>(patch), 50000);
        std::vector<std::uint8_t> image(static_cast<std::size_t>(length));
        for (std::size_t i = 0; i < image.size(); ++i) {
            // Multiplying by 3 modulo 256 gives no repeats, so up to 128 bytes are all different
            // and a swapped or lost piece changes the image.
            image[i] = static_cast<std::uint8_t>(3 * i + 1);
        }
        TedsReadResult result;
        QCOMPARE(errorOf([&] { result = bench.source->burnTeds(image.data(), image.size()); }), error);
        const QList<int> sent = opcodesFrom(*bench.instrument, bench.connected);
        QCOMPARE(sent.count(55), chunks);
        if (error != kNone) {
            QVERIFY(sent.isEmpty());
            return;
        }
        // After the pieces come the commit and a fresh TEDS read. Only two commands are compared,
        // because the read may go on with pages.
        QCOMPARE(sent.mid(chunks, 2), (QList<int>{56, 5}));
        // The pieces come first, so the commit stands right behind them. It carries the total
        // length, 64 or 128.
        const auto& commit = bench.instrument->commands()[bench.connected + chunks];
        QCOMPARE(commit.arguments[0], std::uint32_t(length));
        QCOMPARE(result.image, image);
        QVERIFY(bench.source->tedsPresent());
    }

    void burntImageMustReadBack() {
        StreamingBench bench(0, 17, 18, 50000);
        CommandReaction other;
        // The sensor does not answer after the burn.
        other.reply = testsupport::tedsFrame({2, 0, 0, {}});
        // Set after connecting, so the first read affected is the check after the commit. The burn
        // itself goes through, and the missing image must be reported as a failed verification.
        bench.instrument->react(5, other);
        const std::vector<std::uint8_t> image(32, 0x11);
        QCOMPARE(errorOf([&] { bench.source->burnTeds(image.data(), image.size()); }),
                 QString("TEDS 烧写后回读校验不一致"));
    }

    void writeElectricalTables() {
        StreamingBench bench(0, 17, 15, 4800000);
        const auto [bank0, bank1] = newBanks();
        bench.source->writeElectricalTables(bank0, bank1);
        const QList<int> sent = opcodesFrom(*bench.instrument, bench.connected);
        // A read of the present state, the start, then for each bank a header and three points,
        // the single commit, and both banks read back. The one commit makes the two banks change
        // together.
        QCOMPARE(sent, (QList<int>{44, 40, 41, 42, 42, 42, 41, 42, 42, 42, 43, 44, 44}));
        // Command 42 carries each point as the bank holds it: code x 256 and nanovolts.
        const auto& commands = bench.instrument->commands();
        // Offset 4 passes the read, the start, the header and the first point. Bank 0, point 1
        // gives the plain index 1.
        const auto& secondPoint = commands[bench.connected + 4];
        QCOMPARE(secondPoint.arguments[0], 1u);
        QCOMPARE(secondPoint.arguments[1], 256u);
        QCOMPARE(secondPoint.arguments[2], 1234u);
        const auto& bank1Header = commands[bench.connected + 6];
        // The header has the point count above the low byte and the bank number in it: 3 points
        // for bank 1 make 769.
        QCOMPARE(bank1Header.arguments[0], 3u * 256 + 1);
        // Points are addressed the other way round, bank above and index below: the last point of
        // bank 1 is 258.
        QCOMPARE(commands[bench.connected + 9].arguments[0], 256u + 2);
        QCOMPARE(bench.instrument->state.banks[0].points, bank0.points);
        QCOMPARE(bench.instrument->state.banks[1].points, bank1.points);
        const ChannelDescriptor voltage = bench.source->channels().back();
        // The sequence rises from 7 to 8 with the write, and the revision text ends with it, so
        // results can be traced to the table used.
        QCOMPARE(voltage.scale.revision, std::string("firmware-electrical-v1/8"));
        QCOMPARE(voltage.deviceElectrical->sequence, 8u);
        // At 4800 S/s the voltage channel shows bank 1: its last point is 100'000'011 nV, given
        // here in microvolts as 100000.011.
        QCOMPARE(voltage.deviceElectrical->points.back().second, 100'000'011 / 1000.0);
    }

    void electricalTablesRefused_data() {
        QTest::addColumn<std::function<void(StreamingBench&)>>("setup");
        QTest::addColumn<QString>("error");
        // State 1 never turns into the confirmed one, so the source has to give up by time.
        QTest::newRow("commit stuck in state 1")
            << std::function<void(StreamingBench&)>(
                   [](StreamingBench& bench) { bench.instrument->state.electricalCommitState = 1; })
            << "设备电气表提交未确认，请重新读回检查";
        QTest::newRow("points read back differ")
            << std::function<void(StreamingBench&)>([](StreamingBench& bench) {
                   // Sequence 8 and state 2 make the commit look finished, but the points are the
                   // defaults and not those just written.
                   ElectricalTableBank stored = testsupport::validElectricalBank(0, 8);
                   stored.commitState = 2;
                   CommandReaction reaction;
                   reaction.reply = testsupport::electricalTableFrame(stored);
                   // An empty reaction used once lets the read before the write pass as normal;
                   // the forged bank then answers the first read after the commit.
                   bench.instrument->react(44, {}, 1);
                   bench.instrument->react(44, reaction, 1);
               })
            << "电气表写入后读回内容不一致";
        QTest::newRow("header refused") << std::function<void(StreamingBench&)>([](StreamingBench& bench) {
            CommandReaction refusal;
            refusal.refuseWith = 3;
            bench.instrument->react(41, refusal);
        }) << "VMT620 拒绝命令 41，错误码 3";
    }

    void electricalTablesRefused() {
        QFETCH(std::function<void(StreamingBench&)>, setup);
        QFETCH(QString, error);
        StreamingBench bench(0, 17, 15, 4800000);
        setup(bench);
        const auto banks = newBanks();
        const auto began = bench.clock->now();
        QCOMPARE(errorOf([&] { bench.source->writeElectricalTables(banks.first, banks.second); }), error);
        // Whatever step fails, command 45 ends the operation, so no half-made transfer stays open.
        QCOMPARE(bench.instrument->opcodes().back(), std::uint8_t{45});
        // The source keeps the banks it had.
        QCOMPARE(bench.source->channels().back().deviceElectrical->sequence, 7u);
        // Only the row with the stuck commit leaves this state, so the polling is checked for it
        // alone.
        if (bench.instrument->state.electricalCommitState == 1) {
            // Bank 0 read about every 30 ms for 4 s after the commit.
            const QList<int> sent = opcodesFrom(*bench.instrument, bench.connected);
            const qsizetype polls = sent.count(44) - 2;
            // 4000 ms in steps of 30 ms make about 133 reads. The margin allows for the time that
            // the commands themselves take.
            QVERIFY2(polls >= 125 && polls <= 135, qPrintable(QString::number(polls)));
            QVERIFY(bench.clock->now() - began >= 4s);
        }
    }

    void electricalTablesNeedTheirFirmware() {
        StreamingBench bench(0, 17, 10, 50000);
        const auto banks = newBanks();
        // messageOf is asked for std::logic_error, so this is a wrong use of the source and not a
        // failure of the instrument.
        QCOMPARE(testsupport::messageOf<std::logic_error>(
                     [&] { bench.source->writeElectricalTables(banks.first, banks.second); }),
                 QString("写入电气表需要停止采样并使用固件0.17.11或0.17.12"));
        QCOMPARE(opcodesFrom(*bench.instrument, bench.connected), QList<int>{});
    }

    void stopKeepingExcitation_data() {
        QTest::addColumn<int>("patch");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QList<int>>("opcodes");
        // Asking to keep the excitation is no error on older firmware: the ordinary stop runs and
        // the result says that nothing was kept.
        QTest::newRow("0.17.10: ordinary stop, excitation off") << 10 << true << false << QList<int>{2, 7, 7, 6};
        // Command 46 replaces the stop and switch-off sequence, and the configuration is still
        // read back with 6.
        QTest::newRow("kept on 0.17.15") << 15 << true << true << QList<int>{46, 6};
        QTest::newRow("not kept on 0.17.15") << 15 << false << false << QList<int>{2, 7, 7, 6};
    }

    void stopKeepingExcitation() {
        QFETCH(int, patch);
        QFETCH(bool, keep);
        QFETCH(bool, kept);
        QFETCH(QList<int>, opcodes);
        StreamingBench bench(0, 17, static_cast<std::uint8_t>(patch), 4800000);
        bench.source->start();
        const std::size_t before = bench.instrument->commands().size();
        // The return value reports what happened, not what was asked, so a caller must not take
        // keep for granted.
        QCOMPARE(bench.source->stopKeepingExcitation(keep), kept);
        QCOMPARE(opcodesFrom(*bench.instrument, before), opcodes);
        QCOMPARE(bench.instrument->state.configuration.excitationOn, kept);
        QVERIFY(!bench.instrument->state.configuration.acquiring);
        QVERIFY(bench.source->read().empty());
        // False even when the excitation stays on: keeping it after a stop does not count as a
        // preheat wish.
        QVERIFY(!bench.source->excitationPreheat());
    }
};

QTEST_GUILESS_MAIN(SourceServiceTest)
#include "test_source_service.moc"
