// Command transactions against the scripted instrument: sequence numbers,
// refusals, time-outs, stray and late frames, and the receive queue.
#include "source_fixture.h"

#include "sources/vmt620/command_table.h"
#include "sources/vmt620/wire_bytes.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <functional>

using namespace tovrin;
using namespace tovrin::vmt620;
using testsupport::answerFrame;
using testsupport::Bytes;
using testsupport::CommandReaction;
using vmt620_test::SourceBench;

using Script = std::function<void(testsupport::FakeInstrument&)>;
// Registers the std::function alias with Qt's meta-type system, through which QTest::addColumn and
// QFETCH carry table values. The macro specialises a Qt template, so it stands at global scope,
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(Script)

namespace {

constexpr std::uint8_t kAck = 0x81;
constexpr std::uint8_t kNak = 0x85;
// Compared character for character with the thrown message, so it has to change together with the
// text in the source.
constexpr const char* kTimeout = "VMT620 应答超时，请检查 USB 连接或设备是否被占用";

// An instrument of firmware 0.14.3: connecting takes three commands
// (identity, configuration, sensor), sequences 1 to 3.
SourceBench plainBench() {
    // With three commands spent on connecting, the first transact after connect() carries sequence
    // 4; the frames injected by the scripts below are numbered against that.
    SourceBench bench;
    bench.firmware(0, 14, 3);
    bench.instrument->state.identity.measurementTypeProtocol = 0;
    return bench;
}

std::uint16_t sequenceOf(const ResponseFrame& frame) {
    // Both callers pass acknowledgements, which carry the sequence at offset 4. Typed replies are
    // not read here, since they are recognised by their type alone.
    return readU16(frame, 4);
}

// When the call does not throw, the result is the text "<no exception>", so one string comparison
// covers success and failure.
QString runtimeErrorOf(const std::function<void()>& call) {
    return testsupport::messageOf<std::runtime_error>(call);
}

} // namespace

// Each test connects a bench of its own and then drives transact() or pumpReceive() against the
// scripted instrument. Reactions are armed after connect(), because connecting itself reads the
// configuration (opcode 6) and would use up a reaction meant for the test. The chunking test is
// the exception: there the connection is what is being tested.
class SourceTransactionsTest : public QObject {
    Q_OBJECT

private slots:
    void sequenceStartsAtOneAndWraps() {
        SourceBench bench = plainBench();
        const auto source = bench.connect();
        QCOMPARE(bench.instrument->commands().front().sequence, std::uint16_t{1});
        QCOMPARE(bench.instrument->commands().back().sequence, std::uint16_t{3});
        // Sends 65532 commands, sequences 4 to 65535, and each must be acknowledged or transact()
        // throws and ends the test.
        while (bench.instrument->commands().back().sequence != 65535) {
            source->transact(command::switchExcitation, 1);
        }
        // The 16-bit counter wraps to 0, not back to the starting value 1. Matching the
        // acknowledgement must therefore treat 0 as an ordinary sequence number.
        const ResponseFrame ack = source->transact(command::switchExcitation, 1);
        QCOMPARE(bench.instrument->commands().back().sequence, std::uint16_t{0});
        QCOMPARE(sequenceOf(ack), std::uint16_t{0});
    }

    void refusals_data() {
        QTest::addColumn<int>("opcode");
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("byAcknowledgement");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<QString>("error");
        // A refusal is recognised by its form, so error code 0 must not turn it into a success.
        QTest::newRow("refusal with error 0") << 7 << int(kAck) << false << 0 << "VMT620 拒绝命令 7，错误码 0";
        // The reverse case: an acknowledgement with a non-zero error is a refusal, so the frame
        // type alone does not prove success.
        QTest::newRow("acknowledgement with error 5")
            << 7 << int(kAck) << true << 5 << "VMT620 拒绝命令 7，错误码 5";
        // Opcode 6 waits for a frame of type 0x83, yet a refusal has to end that wait at once
        // instead of letting it run into the time-out.
        QTest::newRow("typed command refused") << 6 << 0x83 << false << 200 << "VMT620 拒绝命令 6，错误码 200";
    }

    void refusals() {
        QFETCH(int, opcode);
        QFETCH(int, reply);
        QFETCH(bool, byAcknowledgement);
        QFETCH(int, errorCode);
        QFETCH(QString, error);
        SourceBench bench = plainBench();
        const auto source = bench.connect();
        CommandReaction refuse;
        refuse.refuseWith = static_cast<std::uint8_t>(errorCode);
        refuse.refuseByAcknowledgement = byAcknowledgement;
        // The final 1 limits the reaction to one command, so the second call of the same lambda
        // meets an instrument that answers normally.
        bench.instrument->react(static_cast<std::uint8_t>(opcode), refuse, 1);
        const auto transact = [&] {
            source->transact(static_cast<std::uint8_t>(opcode), static_cast<std::uint8_t>(reply), 0, 0, 0);
        };
        QCOMPARE(runtimeErrorOf(transact), error);
        // The refusal was taken: the next command of the kind goes through.
        QCOMPARE(runtimeErrorOf(transact), QStringLiteral("<no exception>"));
    }

    // Frames that are not this command's answer, before it arrives.
    void waitsPastOtherFrames_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("opcode");
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("replyType");

        // The awaited command has sequence 4. The injected acknowledgement names the right opcode
        // 7 but sequence 3, the last connecting command, so the sequence is all that tells them
        // apart. Delaying the real answer by three reads puts the stale frame first.
        QTest::newRow("acknowledgement of an earlier command number")
            << Script([](testsupport::FakeInstrument& instrument) {
                   instrument.inject(answerFrame(kAck, 7, 0, 3));
                   CommandReaction late;
                   late.lateByReads = 3;
                   instrument.react(7, late, 1);
               })
            << 7 << int(kAck) << int(kAck);
        // The mirror case: sequence 4 is the awaited one, but the refusal names opcode 3. Matching
        // by sequence alone would report a failure of a command that succeeds.
        QTest::newRow("another command's refusal")
            << Script([](testsupport::FakeInstrument& instrument) {
                   instrument.inject(answerFrame(kNak, 3, 1, 4));
                   CommandReaction late;
                   late.lateByReads = 2;
                   instrument.react(7, late, 1);
               })
            << 7 << int(kAck) << int(kAck);
        // For a typed command the acknowledgement is only an intermediate frame; transact() must
        // go on waiting and return the 0x83 frame.
        QTest::newRow("acknowledgement before the configuration")
            << Script([](testsupport::FakeInstrument& instrument) {
                   instrument.setChunkSizes({8, 1});
                   CommandReaction acknowledged;
                   acknowledged.acknowledgeFirst = true;
                   instrument.react(6, acknowledged, 1);
               })
            << 6 << 0x83 << 0x83;
        QTest::newRow("idle sample frames and a sensor reply")
            << Script([](testsupport::FakeInstrument& instrument) {
                   CommandReaction stray;
                   stray.before = testsupport::sampleFrame({});
                   const Bytes sensor = testsupport::sensorDescriptorFrame(instrument.state.sensor);
                   // Both stray frames are joined into one byte string ahead of the reply, so the
                   // receiver has to split them by itself and skip each by its type.
                   stray.before.insert(stray.before.end(), sensor.begin(), sensor.end());
                   instrument.react(6, stray, 1);
               })
            << 6 << 0x83 << 0x83;
        QTest::newRow("every byte on its own")
            << Script([](testsupport::FakeInstrument& instrument) { instrument.setChunkSizes({1}); })
            << 6 << 0x83 << 0x83;
    }

    void waitsPastOtherFrames() {
        QFETCH(Script, script);
        QFETCH(int, opcode);
        QFETCH(int, reply);
        QFETCH(int, replyType);
        SourceBench bench = plainBench();
        const auto source = bench.connect();
        // Run after connect(), because the sequence numbers in the scripts count on the three
        // connecting commands being done.
        script(*bench.instrument);
        const ResponseFrame frame =
            source->transact(static_cast<std::uint8_t>(opcode), static_cast<std::uint8_t>(reply), 1, 0, 0);
        QCOMPARE(int(frame[0]), replyType);
        if (replyType == kAck) {
            QCOMPARE(sequenceOf(frame), bench.instrument->commands().back().sequence);
            QCOMPARE(int(frame[1]), opcode);
        }
    }

    void connectsWhateverTheChunking_data() {
        QTest::addColumn<QList<int>>("chunks");
        QTest::newRow("one byte at a time") << QList<int>{1};
        QTest::newRow("odd cuts") << QList<int>{5, 3, 200, 7};
        QTest::newRow("frames cut at their ends") << QList<int>{8, 96, 16};
    }

    void connectsWhateverTheChunking() {
        QFETCH(QList<int>, chunks);
        SourceBench whole;
        const auto reference = whole.connect()->channels();
        SourceBench cut;
        std::vector<std::size_t> sizes(chunks.begin(), chunks.end());
        // Set before connect(), so that the connecting replies themselves arrive in these pieces.
        cut.instrument->setChunkSizes(sizes);
        const auto channels = cut.connect()->channels();
        // A failed QCOMPARE leaves the test function, which keeps the loop from indexing past the
        // end of reference.
        QCOMPARE(channels.size(), reference.size());
        for (std::size_t i = 0; i < channels.size(); ++i) {
            QCOMPARE(channels[i].id, reference[i].id);
            QCOMPARE(channels[i].scale.revision, reference[i].scale.revision);
            QCOMPARE(channels[i].deviceElectrical.has_value(), reference[i].deviceElectrical.has_value());
        }
    }

    void timesOutOnTheInjectedClock() {
        SourceBench bench = plainBench();
        const auto source = bench.connect();
        CommandReaction silent;
        silent.silent = true;
        bench.instrument->react(6, silent, 1);
        const auto before = bench.clock->now();
        QCOMPARE(runtimeErrorOf([&] { source->transact(command::readConfiguration); }), QString(kTimeout));
        // An exact match is possible because time comes from the bench's clock. An empty read
        // takes 20 ms of it, so 100 of them reach the default limit of 2000 ms.
        QCOMPARE(bench.clock->now() - before, std::chrono::milliseconds(2000));
    }

    void zeroTimeoutReadsNothing() {
        SourceBench bench = plainBench();
        const auto source = bench.connect();
        const std::size_t reads = bench.instrument->readCount();
        // The last argument is the time-out. With 0 the command is still written, but the call
        // gives up before its first read.
        QCOMPARE(runtimeErrorOf([&] { source->transact(6, 0x83, 0, 0, 0, 0); }), QString(kTimeout));
        QCOMPARE(bench.instrument->readCount(), reads);
        // The last connecting command asked for the sensor, so opcode 6 at the end of the list can
        // only come from this call.
        QCOMPARE(bench.instrument->commands().back().opcode, std::uint8_t{6});
    }

    void receiveQueueHolds4096Frames_data() {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("error");
        // The limit is inclusive: 4096 waiting frames fit, and the next one raises the overflow
        // error.
        QTest::newRow("4096 frames") << 4096 << "<no exception>";
        QTest::newRow("4097 frames") << 4097 << "VMT620 接收队列溢出";
    }

    void receiveQueueHolds4096Frames() {
        QFETCH(int, frames);
        QFETCH(QString, error);
        SourceBench bench = plainBench();
        const auto source = bench.connect();
        Bytes flood;
        for (int i = 0; i < frames; ++i) {
            // Opcode 9 with sequence 9 matches no command sent so far, nor the one that follows
            // with sequence 4. No transaction is waiting during the pump, so the frames pile up in
            // the queue.
            const Bytes ack = answerFrame(kAck, 9, 0, 9);
            flood.insert(flood.end(), ack.begin(), ack.end());
        }
        bench.instrument->inject(flood);
        QCOMPARE(runtimeErrorOf([&] { source->pumpReceive(); }), error);
        // Whatever was queued belongs to no command; the next one still works.
        QCOMPARE(parseAcquisitionConfig(source->transact(command::readConfiguration)).rateMsps, 50000u);
    }

    void lineFailuresPassThrough_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("error");
        // Unlike the stray frames in waitsPastOtherFrames, a frame of unknown type is not skipped
        // but ends the transaction with an error.
        QTest::newRow("unknown frame type")
            << Script([](testsupport::FakeInstrument& instrument) { instrument.inject({0x8A, 0, 0, 0}); })
            << "Unknown VMT620 frame; stream alignment lost";
        QTest::newRow("line drops at the command")
            << Script([](testsupport::FakeInstrument& instrument) {
                   CommandReaction hangUp;
                   hangUp.hangUp = true;
                   instrument.react(6, hangUp);
               })
            << "VMT620 串口已断开，请重新连接设备";
        // The reply is due after five reads and the line drops after three, so the loss falls
        // inside the wait and must be reported as a disconnection, not as a time-out.
        QTest::newRow("line drops while waiting")
            << Script([](testsupport::FakeInstrument& instrument) {
                   CommandReaction late;
                   late.lateByReads = 5;
                   instrument.react(6, late);
                   instrument.hangUpAfterReads(3);
               })
            << "VMT620 串口已断开，请重新连接设备";
    }

    void lineFailuresPassThrough() {
        QFETCH(Script, script);
        QFETCH(QString, error);
        SourceBench bench = plainBench();
        const auto source = bench.connect();
        script(*bench.instrument);
        QCOMPARE(runtimeErrorOf([&] { source->transact(command::readConfiguration); }), error);
    }

    // A typed reply is known by its type alone, so an old one must never
    // answer a newer command of the same type.
    void staleRepliesNeverAnswerANewCommand_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<bool>("firstTimesOut");
        // The first command uses up its 2000 ms on empty reads. Its reply is then still to come
        // and meets the second command, which waits for the same type 0x83.
        QTest::newRow("reply arriving after its command timed out")
            << Script([](testsupport::FakeInstrument& instrument) {
                   CommandReaction late;
                   late.lateByReads = 100; // 2 s of empty reads, then the reply
                   instrument.react(6, late, 1);
               })
            << true;
        // Chunks of 20 bytes split the old reply, so its remaining bytes must be consumed as part
        // of that frame and not be taken for the start of the new answer.
        QTest::newRow("reply arriving after a time-out, in pieces")
            << Script([](testsupport::FakeInstrument& instrument) {
                   instrument.setChunkSizes({20});
                   CommandReaction late;
                   late.lateByReads = 100;
                   instrument.react(6, late, 1);
               })
            << true;
        QTest::newRow("stray configuration queued behind another reply")
            << Script([](testsupport::FakeInstrument& instrument) {
                   CommandReaction doubled;
                   // Both copies are built while the rate is still 50000. One answers the first
                   // command; the other stays behind and must be dropped before the second.
                   doubled.reply = testsupport::configurationFrame(instrument.state.configuration);
                   const Bytes extra = testsupport::configurationFrame(instrument.state.configuration);
                   doubled.reply->insert(doubled.reply->end(), extra.begin(), extra.end());
                   instrument.react(6, doubled, 1);
               })
            << false;
    }

    void staleRepliesNeverAnswerANewCommand() {
        QFETCH(Script, script);
        QFETCH(bool, firstTimesOut);
        SourceBench bench = plainBench();
        const auto source = bench.connect();
        script(*bench.instrument);
        const QString first = runtimeErrorOf([&] { source->transact(command::readConfiguration); });
        QCOMPARE(first, firstTimesOut ? QString(kTimeout) : QStringLiteral("<no exception>"));
        // Changing the rate between the two commands makes the answers distinguishable: a result
        // of 50000 would show that an old frame was accepted.
        bench.instrument->state.configuration.rateMsps = 60000;
        const AcquisitionConfig fresh = parseAcquisitionConfig(source->transact(command::readConfiguration));
        QCOMPARE(fresh.rateMsps, 60000u);
    }
};

// The tests need no event loop, so no application object is created. The class is declared in a
// .cpp file, which is why its generated moc code is included at the end.
QTEST_APPLESS_MAIN(SourceTransactionsTest)
#include "test_source_transactions.moc"
