/*
 * Turns the bytes a driver writes into commands and hands the answers back through reads. write()
 * cuts its input into 16-byte commands and passes each to receive(), which answers from the
 * ordered list, from a scripted reaction or from the device state by way of stateAnswer(), and
 * queues the result under the number of the read it is due at. read() moves what is due, then any
 * streamed frames, into one outgoing buffer and returns a chunk of it. The read counter thus
 * serves as the schedule for late answers and hang-ups, while the manual clock moves only on empty
 * reads. The free functions at the end lay out the frames byte by byte.
 */
#include "tests/support/fake_instrument.h"

#include "sources/vmt620/device_crc32.h"
#include "sources/vmt620/serial_error.h"
#include "sources/vmt620/wire_bytes.h"
#include "tests/sources/vmt620/frame_builder.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

using vmt620_test::frameOf;
using vmt620_test::putI32;
using vmt620_test::putU16;
using vmt620_test::putU32;

constexpr std::uint8_t kAck = 0x81;
constexpr std::uint8_t kNak = 0x85;
// The only step by which this code advances the clock, so 100 ms of clock time take five empty
// reads.
constexpr auto kEmptyReadWait = std::chrono::milliseconds(20);

// Cuts the text to its field first, so that a long one does not run into the next field: of 20
// characters for the 16-byte model, the last four are dropped.
void putField(Bytes& bytes, std::size_t at, const std::string& text, std::size_t length) {
    vmt620_test::putText(bytes, at, text.substr(0, length));
}

// Forwards to the instrument and holds no state of its own. Its shared pointer keeps the
// instrument alive as long as the transport exists, and several transports on one instrument share
// the same buffers, scripts and hang-up.
class FakeTransport final : public tovrin::vmt620::Transport {
public:
    explicit FakeTransport(std::shared_ptr<FakeInstrument> instrument) : instrument_(std::move(instrument)) {}
    void write(const std::uint8_t* data, std::size_t size) override { instrument_->write(data, size); }
    std::vector<std::uint8_t> read() override { return instrument_->read(); }

private:
    std::shared_ptr<FakeInstrument> instrument_;
};

} // namespace

// Starts as a configured instrument that is not told to acquire. Gain and rate equal those of
// electrical bank 0 from validElectricalBank(), so change them together if a test relies on that
// bank matching the configuration.
FakeDeviceState::FakeDeviceState() {
    configuration.adcReady = true;
    configuration.gain = 32;
    configuration.sixWire = true;
    configuration.rateMsps = 50000;
    sensor.configured = true;
    sensor.unitCode = 4; // N
    sensor.serial = 1234;
    sensor.sensitivity = 2'000'000; // 2 mV/V
    sensor.range = 1'000'000;       // 1000 N
    // Both banks start at sequence 7, so the first commit by command 43 gives both of them 8.
    banks = {validElectricalBank(0, 7), validElectricalBank(1, 7)};
}

FakeInstrument::FakeInstrument(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

// The instrument has to be owned by a shared_ptr, because transport() calls shared_from_this().
std::shared_ptr<FakeInstrument> makeFakeInstrument(std::shared_ptr<ManualClock> clock) {
    return std::make_shared<FakeInstrument>(std::move(clock));
}

// On an instrument that no shared_ptr owns, shared_from_this() throws std::bad_weak_ptr.
tovrin::vmt620::TransportPtr FakeInstrument::transport() {
    return std::make_unique<FakeTransport>(shared_from_this());
}

// Appends behind the reactions already scripted for this opcode. One with a negative count stays
// at the front for good, so reactions added after it for the same opcode are not reached.
void FakeInstrument::react(std::uint8_t opcode, CommandReaction reaction, int times) {
    reactions_[opcode].push_back({std::move(reaction), times});
}

// Entries are matched against the number of commands written since the instrument was made, not
// since this call. If two commands have already been written, the next one gets the third entry.
void FakeInstrument::answerInOrder(std::vector<Bytes> replies) {
    answersInOrder_ = std::move(replies);
}

void FakeInstrument::setChunkSizes(std::vector<std::size_t> sizes) {
    chunkSizes_ = std::move(sizes);
    nextChunk_ = 0;
}

// Counts as a delivery due at the next read, so it goes out ahead of the sample frames that read()
// adds in the same call.
void FakeInstrument::inject(const Bytes& bytes) {
    deliveries_.push_back({reads_ + 1, bytes});
}

// Encodes the frames at once, so later changes to the caller's samples have no effect. New frames
// join those still waiting, while the new rate per read applies to all of them.
void FakeInstrument::stream(const std::vector<FakeSampleFrame>& frames, std::size_t framesPerRead) {
    for (const FakeSampleFrame& frame : frames) {
        streamFrames_.push_back(sampleFrame(frame));
    }
    // Zero is raised to one, since with zero per read the frames would stay queued forever.
    framesPerRead_ = std::max<std::size_t>(framesPerRead, 1);
}

void FakeInstrument::hangUp() {
    hungUp_ = true;
}

// The stored number is that of the first read to fail. With 5 reads done and 2 more allowed it is
// 8: reads 6 and 7 succeed and the next one throws. Writes keep working until that read has set
// hungUp_.
void FakeInstrument::hangUpAfterReads(std::size_t reads) {
    hangUpAtRead_ = reads_ + reads + 1;
}

std::vector<std::uint8_t> FakeInstrument::opcodes() const {
    std::vector<std::uint8_t> list;
    for (const RecordedCommand& command : commands_) {
        list.push_back(command.opcode);
    }
    return list;
}

// Commands need not arrive whole: of 20 bytes, 16 form a command and 4 wait in the buffer for the
// next call. Several commands in one call are handled in order.
void FakeInstrument::write(const std::uint8_t* data, std::size_t size) {
    if (hungUp_) {
        throw std::runtime_error(tovrin::vmt620::kSerialDisconnected);
    }
    commandBuffer_.insert(commandBuffer_.end(), data, data + size);
    while (commandBuffer_.size() >= 16) {
        const std::span<const std::uint8_t> frame(commandBuffer_.data(), 16);
        RecordedCommand command;
        command.opcode = frame[0];
        // The sequence number is little-endian in bytes 2 and 3; the three arguments follow at
        // offsets 4, 8 and 12.
        command.sequence = static_cast<std::uint16_t>(frame[2] | (frame[3] << 8));
        for (std::size_t i = 0; i < 3; ++i) {
            command.arguments[i] = tovrin::vmt620::readU32(frame.data(), frame.size(), 4 + 4 * i);
        }
        // The frame is a view into this buffer, so it must not be used after the erase. Erasing
        // comes before receive() because a scripted hang-up throws from there, and the handled
        // command must not stay in the buffer.
        commandBuffer_.erase(commandBuffer_.begin(), commandBuffer_.begin() + 16);
        // Recorded before it is answered, because receive() derives the index into the ordered
        // answers from the size of this list.
        commands_.push_back(command);
        receive(command);
    }
}

// Returns the reaction at the front of the opcode's queue and counts it down. One scripted twice
// goes from 2 to 1, then to 0 and is removed; a negative count is left alone. An empty result
// makes receive() use the default reaction.
std::optional<CommandReaction> FakeInstrument::takeReaction(std::uint8_t opcode) {
    auto found = reactions_.find(opcode);
    if (found == reactions_.end() || found->second.empty()) {
        return std::nullopt;
    }
    ScriptedReaction& next = found->second.front();
    // Copied, because the pop below destroys the entry that next refers to.
    CommandReaction reaction = next.reaction;
    if (next.remaining > 0 && --next.remaining == 0) {
        found->second.pop_front();
    }
    return reaction;
}

// With 4 reads done, an answer late by 2 is due at read 7 and one that is not late at read 5.
// Negative delays count as none, and empty answers are not queued.
void FakeInstrument::queue(Bytes bytes, int lateByReads) {
    if (!bytes.empty()) {
        deliveries_.push_back({reads_ + 1 + static_cast<std::size_t>(std::max(lateByReads, 0)), std::move(bytes)});
    }
}

// Adds exactly one entry to answers_ on each path, even for a silent command or a hang-up, so that
// the k-th answer belongs to the k-th command.
void FakeInstrument::receive(const RecordedCommand& command) {
    // An ordered list replaces everything below it: reactions are not used up and the device state
    // does not change.
    if (answersInOrder_) {
        const std::size_t index = commands_.size() - 1;
        Bytes answer = index < answersInOrder_->size() ? (*answersInOrder_)[index] : Bytes{};
        answers_.push_back(answer);
        queue(std::move(answer), 0);
        return;
    }
    const CommandReaction reaction = takeReaction(command.opcode).value_or(CommandReaction{});
    // The line drops before the command takes effect. The empty answer is recorded before the
    // throw to keep answers_ in step with commands_.
    if (reaction.hangUp) {
        hungUp_ = true;
        answers_.emplace_back();
        throw std::runtime_error(tovrin::vmt620::kSerialDisconnected);
    }
    // Stray bytes go out even when the command is then refused or left without an answer.
    Bytes answer = reaction.before;
    // A refusal wins over silence. In both cases stateAnswer() is not called, so the command
    // leaves the device state as it was.
    if (reaction.refuseWith) {
        const std::uint8_t type = reaction.refuseByAcknowledgement ? kAck : kNak;
        const Bytes refusal = answerFrame(type, command.opcode, *reaction.refuseWith, command.sequence);
        answer.insert(answer.end(), refusal.begin(), refusal.end());
    } else if (!reaction.silent) {
        // For a command whose regular answer is itself an acknowledgement, this sends two of them.
        if (reaction.acknowledgeFirst) {
            const Bytes ack = answerFrame(kAck, command.opcode, 0, command.sequence);
            answer.insert(answer.end(), ack.begin(), ack.end());
        }
        // The state changes even when the script replaces the answer.
        const Bytes fromState = stateAnswer(command);
        const Bytes& reply = reaction.reply ? *reaction.reply : fromState;
        answer.insert(answer.end(), reply.begin(), reply.end());
    }
    answers_.push_back(answer);
    queue(std::move(answer), reaction.lateByReads);
}

// Carries out the command on the state and returns its answer. Settings take effect at once,
// whereas longer writes are collected in the pending members and reach the state only with their
// commit command: 11 and 12 with 13, 55 with 56, 48 and 49 with 50, 41 and 42 with 43 after 40.
Bytes FakeInstrument::stateAnswer(const RecordedCommand& command) {
    const std::uint32_t argument = command.arguments[0];
    const auto& arguments = command.arguments;
    const Bytes ack = answerFrame(kAck, command.opcode, 0, command.sequence);
    switch (command.opcode) {
    case 5: return tedsFrame(state.teds);
    case 54: return tedsPageFrame(state.teds, command.sequence, static_cast<std::uint8_t>(argument));
    case 15: return calibrationFrame(state.calibration, false);
    case 38: return calibrationFrame(state.calibration, true);
    // Starts a calibration from scratch, dropping the points of an earlier unfinished one. The
    // first argument is the number of points, held to the 11 that the larger calibration frame has
    // room for.
    case 11:
        pendingCalibration_ = FakeCalibration{};
        pendingCalibration_.direction = static_cast<std::uint8_t>(arguments[1]);
        pendingCalibration_.points.resize(std::min<std::uint32_t>(argument, 11));
        return ack;
    case 12:
        // An index beyond the announced count changes nothing, yet the command is still
        // acknowledged.
        if (argument < pendingCalibration_.points.size()) {
            pendingCalibration_.points[argument] = {static_cast<std::int32_t>(arguments[1]),
                                                    static_cast<std::int32_t>(arguments[2])};
        }
        return ack;
    // The calibration takes its gain, wiring and rate from the configuration at the moment of the
    // commit, not from when the write began.
    case 13:
        pendingCalibration_.state = 1;
        pendingCalibration_.gain = state.configuration.gain;
        pendingCalibration_.sixWire = state.configuration.sixWire;
        pendingCalibration_.rateMsps = state.configuration.rateMsps;
        state.calibration = pendingCalibration_;
        return ack;
    // The third argument packs three values: the unit in bits 0 to 7, the direction in bits 8 to
    // 15 and the configured flag in bit 16. 0x10104 means configured, direction 1, unit 4.
    case 20:
        state.sensor.serial = argument;
        state.sensor.sensitivity = static_cast<std::int32_t>(arguments[1]);
        state.sensor.configured = (arguments[2] & 0x10000U) != 0;
        state.sensor.direction = static_cast<std::uint8_t>(arguments[2] >> 8);
        state.sensor.unitCode = static_cast<std::uint8_t>(arguments[2]);
        return ack;
    // Kept to 24 bits, as the sensor descriptor frame has three bytes for the range.
    case 24: state.sensor.range = argument & 0xFFFFFFU; return ack;
    // Each command brings up to 8 characters, packed four to an argument with the lowest byte
    // first: character 5 is in the third argument, shifted down by 8.
    case 31: {
        const std::size_t length = std::min<std::uint32_t>(argument & 0xFFU, 8);
        for (std::size_t i = 0; i < length; ++i) {
            pendingSerial_.push_back(static_cast<char>(arguments[1 + i / 4] >> (8 * (i % 4))));
        }
        // Bit 31 says that more characters follow. A serial number of 10 characters comes as 8
        // with the bit set and 2 without, and only the second command stores it and empties the
        // buffer for the next one.
        if ((argument & 0x80000000U) == 0) {
            state.identity.serialNumber = pendingSerial_;
            pendingSerial_.clear();
        }
        return ack;
    }
    case 55:
        // The argument is a byte offset, and the last block that fits the 128 bytes starts at 120.
        // The buffer only grows here, so blocks may come in any order; gaps are filled with zeros.
        if (argument + 8 <= 128) {
            pendingTeds_.resize(std::max<std::size_t>(pendingTeds_.size(), argument + 8));
            for (std::size_t i = 0; i < 8; ++i) {
                pendingTeds_[argument + i] = static_cast<std::uint8_t>(arguments[1 + i / 4] >> (8 * (i % 4)));
            }
        }
        return ack;
    // The argument is the final length: it cuts off surplus bytes or pads with zeros. Status 0
    // makes tedsFrame() answer with the memory from now on instead of the error form.
    case 56:
        pendingTeds_.resize(std::min<std::size_t>(argument, 128));
        state.teds.memory = pendingTeds_;
        state.teds.status = 0;
        pendingTeds_.clear();
        return ack;
    // Clearing first means that blocks the host does not write are committed as zeros.
    case 48: pendingPortable_ = {}; return ack;
    case 49:
        // 36 blocks of 8 bytes make 288, the same as the three pages of 96 that
        // portablePageFrame() hands out.
        if (argument < 36) {
            for (std::size_t i = 0; i < 8; ++i) {
                pendingPortable_[argument * 8 + i] = static_cast<std::uint8_t>(arguments[1 + i / 4] >> (8 * (i % 4)));
            }
        }
        return ack;
    case 50:
        state.portable.present = true;
        state.portable.commitState = 2;
        ++state.portable.sequence;
        state.portable.payload = pendingPortable_;
        return ack;
    // Editing starts from a copy of the stored banks, so a bank that is not rewritten keeps its
    // contents through the commit.
    case 40: pendingBanks_ = state.banks; return ack;
    // The bank is in bit 0 and the number of points starts at bit 8: 0x201 sets up bank 1 with two
    // points, both zero until command 42 fills them.
    case 41: {
        auto& bank = pendingBanks_[argument & 1U];
        bank.points.assign(std::min<std::uint32_t>(argument >> 8, 11), {0, 0});
        bank.rateMsps = arguments[1];
        bank.profile = arguments[2];
        return ack;
    }
    // The layout is the reverse of command 41: the bank is in bit 8 and the point index in the low
    // byte, so 0x102 addresses point 2 of bank 1.
    case 42: {
        auto& bank = pendingBanks_[(argument >> 8) & 1U];
        if ((argument & 0xFFU) < bank.points.size()) {
            bank.points[argument & 0xFFU] = {static_cast<std::int32_t>(arguments[1]),
                                             static_cast<std::int32_t>(arguments[2])};
        }
        return ack;
    }
    // Both banks get the same new sequence, one above that of stored bank 0, even if only one was
    // edited. The commit state comes from the test's setting, which lets a test keep the banks
    // pending.
    case 43: {
        const std::uint32_t sequence = state.banks[0].sequence + 1;
        for (auto& bank : pendingBanks_) {
            bank.present = true;
            bank.sequence = sequence;
            bank.commitState = state.electricalCommitState;
        }
        state.banks = pendingBanks_;
        return ack;
    }
    case 0xF0: return identityFrame(state.identity);
    case 6: return configurationFrame(state.configuration);
    case 21: return sensorDescriptorFrame(state.sensor);
    case 53: return measurementTypesFrame(command.sequence, state.measurementType, state.supportedMeasurementTypes);
    case 44: return electricalTableFrame(state.banks[argument & 1U]);
    case 51: return portablePageFrame(state.portable, static_cast<std::uint8_t>(argument));
    // Opens the gate for read(), which sends streamed frames only while this flag is set.
    case 1: state.configuration.acquiring = true; return ack;
    case 2: state.configuration.acquiring = false; return ack;
    case 46:
        state.configuration.acquiring = false;
        state.configuration.excitationOn = true;
        return ack;
    case 7: state.configuration.excitationOn = argument != 0; return ack;
    case 3: state.configuration.rateMsps = argument; return ack;
    case 4: state.configuration.gain = static_cast<std::uint16_t>(argument); return ack;
    case 19: state.configuration.sixWire = argument != 0; return ack;
    // Only noted in the state. Which kind of frame is streamed depends on the samples the test
    // passed to stream().
    case 47: state.electricalFramesSelected = argument != 0; return ack;
    // An opcode without a case of its own is acknowledged and changes nothing.
    default: return ack;
    }
}

Bytes FakeInstrument::read() {
    // Checked before the counter goes up, so a failing read is not counted.
    if (hangUpAtRead_ && reads_ + 1 >= *hangUpAtRead_) {
        hungUp_ = true;
    }
    if (hungUp_) {
        throw std::runtime_error(tovrin::vmt620::kSerialDisconnected);
    }
    ++reads_;
    // Late answers do not hold back the ones behind them.
    for (auto it = deliveries_.begin(); it != deliveries_.end();) {
        if (it->dueRead <= reads_) {
            outgoing_.insert(outgoing_.end(), it->bytes.begin(), it->bytes.end());
            // erase() returns the next entry; advancing the old iterator instead would be
            // undefined.
            it = deliveries_.erase(it);
        } else {
            ++it;
        }
    }
    // Frames wait in the queue until acquisition runs. They are added even when earlier bytes are
    // still unsent, so small chunk sizes let outgoing_ grow.
    if (state.configuration.acquiring) {
        for (std::size_t i = 0; i < framesPerRead_ && !streamFrames_.empty(); ++i) {
            outgoing_.insert(outgoing_.end(), streamFrames_.front().begin(), streamFrames_.front().end());
            streamFrames_.pop_front();
        }
    }
    if (outgoing_.empty()) {
        if (state.configuration.acquiring && holdClockWhileAcquiring_) {
            // Gives up the processor instead of moving the clock, so that a polling loop leaves
            // room for the test's own thread.
            std::this_thread::yield();
        } else {
            clock_->advance(kEmptyReadWait);
        }
        return {};
    }
    std::size_t size = outgoing_.size();
    // The turn moves on only when there is something to send. Sizes of 5 and 0 give 5 bytes, then
    // all that is left, then 5 again.
    if (!chunkSizes_.empty()) {
        const std::size_t wanted = chunkSizes_[nextChunk_++ % chunkSizes_.size()];
        if (wanted > 0) {
            size = std::min(size, wanted);
        }
    }
    Bytes chunk(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(size));
    outgoing_.erase(outgoing_.begin(), outgoing_.begin() + static_cast<std::ptrdiff_t>(size));
    return chunk;
}

// The three text fields at offsets 40, 56 and 72 lie back to back and fill the frame to its end at
// 96.
Bytes identityFrame(const FakeIdentity& identity) {
    Bytes frame = frameOf(0x86, 96);
    frame[1] = identity.firmwareMajor;
    frame[2] = identity.firmwareMinor;
    frame[3] = identity.firmwarePatch;
    putField(frame, 4, identity.deviceText, 32);
    frame[37] = identity.measurementTypeProtocol;
    putField(frame, 40, identity.model, 16);
    putField(frame, 56, identity.vendor, 16);
    putField(frame, 72, identity.serialNumber, 24);
    return frame;
}

Bytes configurationFrame(const tovrin::vmt620::AcquisitionConfig& configuration) {
    Bytes frame = frameOf(0x83, 32);
    frame[2] = configuration.acquiring;
    frame[3] = configuration.adcReady;
    frame[4] = configuration.tedsPresent;
    frame[7] = configuration.excitationOn;
    frame[8] = configuration.reserved8;
    // The gain takes bytes 9 and 10, an odd offset, so a reader must put it together from single
    // bytes.
    putU16(frame, 9, configuration.gain);
    frame[11] = configuration.sixWire;
    putU32(frame, 12, configuration.rateMsps);
    return frame;
}

Bytes sensorDescriptorFrame(const tovrin::vmt620::SensorDescriptor& sensor) {
    Bytes frame = frameOf(0x89, 16);
    frame[1] = sensor.configured;
    frame[2] = sensor.unitCode;
    frame[3] = sensor.direction;
    putU32(frame, 4, sensor.serial);
    putI32(frame, 8, sensor.sensitivity);
    // The range goes out as three bytes, lowest first: 1,000,000 is 0x0F4240 and becomes 0x40,
    // 0x42, 0x0F.
    frame[12] = static_cast<std::uint8_t>(sensor.range);
    frame[13] = static_cast<std::uint8_t>(sensor.range >> 8);
    frame[14] = static_cast<std::uint8_t>(sensor.range >> 16);
    return frame;
}

Bytes measurementTypesFrame(std::uint16_t sequence, std::uint8_t current, std::uint16_t supportedMask) {
    Bytes frame = frameOf(0x90, 16);
    frame[1] = 1;
    putU16(frame, 2, sequence);
    frame[8] = current;
    putU16(frame, 12, supportedMask);
    return frame;
}

Bytes electricalTableFrame(const tovrin::vmt620::ElectricalTableBank& bank) {
    Bytes frame = frameOf(0x8E, 116);
    frame[1] = bank.bank;
    frame[2] = bank.present;
    frame[3] = static_cast<std::uint8_t>(bank.points.size());
    putU32(frame, 4, bank.sequence);
    putU32(frame, 8, bank.rateMsps);
    putU32(frame, 12, bank.profile);
    putU16(frame, 16, bank.gain);
    frame[18] = bank.chop;
    frame[19] = bank.commitState;
    putU32(frame, 20, bank.reserved);
    // Eleven points of 8 bytes from offset 24 end exactly at 112, where the checksum begins; the
    // limit keeps further points from running into it.
    for (std::size_t j = 0; j < bank.points.size() && j < 11; ++j) {
        putI32(frame, 24 + 8 * j, bank.points[j].first);
        putI32(frame, 28 + 8 * j, bank.points[j].second);
    }
    // Has to come last, because the checksum covers everything in front of it.
    putU32(frame, 112, tovrin::vmt620::deviceCrc32(frame.data(), 112));
    return frame;
}

Bytes portablePageFrame(const FakePortableArea& area, std::uint8_t page) {
    Bytes frame = frameOf(0x8F, 116);
    frame[1] = page;
    frame[2] = area.present;
    frame[3] = area.commitState;
    putU32(frame, 4, area.sequence);
    // Page 2 holds payload bytes 192 to 287. For an absent area or a higher page number, only the
    // header and the frame checksum are filled in.
    if (area.present && page < 3) {
        std::copy_n(area.payload.begin() + page * 96, 96, frame.begin() + 8);
        // This checksum covers the whole payload and is the same on each page; the one at 112
        // covers this frame alone.
        putU32(frame, 104, tovrin::vmt620::deviceCrc32(area.payload.data(), area.payload.size()));
    }
    putU32(frame, 112, tovrin::vmt620::deviceCrc32(frame.data(), 112));
    return frame;
}

// Acknowledgements and refusals share this layout and differ in the type byte. The opcode and
// sequence are those of the command being answered.
Bytes answerFrame(std::uint8_t type, std::uint8_t opcode, std::uint8_t errorCode, std::uint16_t sequence) {
    Bytes frame = frameOf(type, 8);
    frame[1] = opcode;
    frame[2] = errorCode;
    putU16(frame, 4, sequence);
    return frame;
}

Bytes calibrationFrame(const FakeCalibration& calibration, bool elevenPoints) {
    Bytes frame = frameOf(elevenPoints ? 0x8B : 0x87, elevenPoints ? 104 : 96);
    // With a 16-byte header and 8 bytes per point, 10 slots end at 96 and 11 at 104, the two frame
    // lengths. Surplus points are dropped, and the count byte gives the number actually sent.
    const std::size_t slotCount = elevenPoints ? 11 : 10;
    const std::size_t count = std::min(calibration.points.size(), slotCount);
    frame[1] = calibration.state;
    frame[2] = calibration.direction;
    frame[3] = static_cast<std::uint8_t>(count);
    putU16(frame, 4, calibration.gain);
    frame[6] = calibration.sixWire;
    putU32(frame, 8, calibration.rateMsps);
    for (std::size_t i = 0; i < count; ++i) {
        putI32(frame, 16 + 8 * i, calibration.points[i].first);
        putI32(frame, 20 + 8 * i, calibration.points[i].second);
    }
    return frame;
}

Bytes tedsFrame(const FakeTeds& teds) {
    // A failed read is answered with these four bytes alone, without header or memory.
    if (teds.status != 0) {
        return {0x84, teds.status, 0, 0};
    }
    // The length field counts the bytes in this frame, not the whole memory: 128 bytes of memory
    // give a length of 64 and a frame of 108 bytes. The rest is read through tedsPageFrame().
    const std::size_t length = std::min<std::size_t>(teds.memory.size(), 64);
    Bytes frame = frameOf(0x84, 44 + length);
    frame[3] = teds.templateId;
    frame[10] = 1;
    frame[11] = static_cast<std::uint8_t>(teds.serialNumber);
    frame[12] = static_cast<std::uint8_t>(teds.serialNumber >> 8);
    frame[13] = static_cast<std::uint8_t>(teds.serialNumber >> 16);
    putU16(frame, 42, static_cast<std::uint16_t>(length));
    std::copy_n(teds.memory.begin(), length, frame.begin() + 44);
    return frame;
}

Bytes tedsPageFrame(const FakeTeds& teds, std::uint16_t sequence, std::uint8_t page) {
    Bytes frame = frameOf(0x91, 76);
    // Clamping the start makes a page past the end empty instead of reading beyond the memory.
    // With 100 bytes, page 0 carries 64, page 1 carries 36 and page 2 none.
    const std::size_t from = std::min<std::size_t>(page * 64U, teds.memory.size());
    const std::size_t count = std::min<std::size_t>(teds.memory.size() - from, 64);
    frame[1] = teds.status;
    putU16(frame, 2, sequence);
    frame[4] = page;
    frame[5] = static_cast<std::uint8_t>(count);
    // The total size of the memory, which tells the host how many pages to ask for.
    putU16(frame, 6, static_cast<std::uint16_t>(teds.memory.size()));
    std::copy_n(teds.memory.begin() + static_cast<std::ptrdiff_t>(from), count, frame.begin() + 12);
    return frame;
}

Bytes sampleFrame(const FakeSampleFrame& sample) {
    Bytes frame = frameOf(sample.electrical ? 0x8D : 0x82, 140);
    frame[1] = sample.countCode;
    putU16(frame, 2, sample.sequence);
    putU32(frame, 4, sample.deviceMs);
    // 32 codes from offset 12 fill a plain frame to its end at 140. An electrical frame has room
    // for 15, as its values start at 72; those run to 132, where the validity mask follows.
    const std::size_t slotCount = sample.electrical ? 15 : 32;
    for (std::size_t i = 0; i < sample.codes.size() && i < slotCount; ++i) {
        putI32(frame, 12 + 4 * i, sample.codes[i]);
    }
    if (sample.electrical) {
        for (std::size_t i = 0; i < sample.electricalValues.size() && i < 15; ++i) {
            putI32(frame, 72 + 4 * i, sample.electricalValues[i]);
        }
        putU16(frame, 132, sample.validityMask);
        frame[134] = sample.bank;
        frame[135] = 1;
        putU32(frame, 136, sample.tableSequence);
    }
    return frame;
}

// The two banks differ in chop and rate: bank 0 has chop set at 50000, any other number has it
// clear at 60000. Tests that need an invalid bank can start from this one and change a single
// field.
tovrin::vmt620::ElectricalTableBank validElectricalBank(std::uint8_t bank, std::uint32_t sequence) {
    tovrin::vmt620::ElectricalTableBank table;
    table.present = true;
    table.bank = bank;
    table.chop = bank == 0;
    table.gain = 32;
    table.profile = 1;
    table.sequence = sequence;
    table.rateMsps = bank == 0 ? 50000 : 60000;
    // Codes x 256 against nanovolts: about ±100 mV over half the ADC range.
    table.points = {{-1'073'741'824, -100'000'000}, {0, 0}, {1'073'741'824, 100'000'000}};
    return table;
}

} // namespace testsupport
