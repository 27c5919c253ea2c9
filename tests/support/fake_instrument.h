#pragma once

// A scripted VMT620 behind the Transport interface: it decodes every command,
// records it, answers from a device state after the instrument's command
// table and, while acquiring, streams the sample frames a test hands it.
// Scripts make it refuse, answer late or never, acknowledge before the typed
// reply, cut its output at any byte, inject stray bytes and hang up. A read
// that finds nothing to deliver advances the shared manual clock by 20 ms,
// as the real port's read waits, so time-outs pass without real waiting.

#include "sources/vmt620/calibration_frames.h"
#include "sources/vmt620/device_status_frames.h"
#include "sources/vmt620/electrical_table.h"
#include "sources/vmt620/portable_calibration.h"
#include "sources/vmt620/transport.h"
#include "tests/support/manual_clock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// One command as the instrument received it.
struct RecordedCommand {
    std::uint8_t opcode = 0;
    std::uint16_t sequence = 0;
    std::array<std::uint32_t, 3> arguments{};
};

struct FakeIdentity {
    std::uint8_t firmwareMajor = 0;
    std::uint8_t firmwareMinor = 17;
    std::uint8_t firmwarePatch = 15;
    std::string deviceText = "VMT620 bridge DAQ";
    std::string model = "VMT620";
    std::string vendor = "TOVRIN";
    std::string serialNumber = "S1";
    std::uint8_t measurementTypeProtocol = 1;
};

struct FakePortableArea {
    bool present = false;
    std::uint32_t sequence = 0;
    std::uint8_t commitState = 0;
    tovrin::vmt620::PortableCalibrationPayload payload{};
};

// One sample frame to stream: 0x82 with 32 codes, or 0x8D with up to 15
// codes and electrical values. countCode 0 means 32 samples (0x82 only).
struct FakeSampleFrame {
    bool electrical = false;
    std::uint16_t sequence = 0;
    std::uint32_t deviceMs = 0;
    std::uint8_t countCode = 0;
    std::vector<std::int32_t> codes;
    std::vector<std::int32_t> electricalValues; // nanovolts
    std::uint16_t validityMask = 0;
    std::uint32_t tableSequence = 0;
    std::uint8_t bank = 0;
};

// The user calibration the instrument stores (commands 11 to 15 and 38).
struct FakeCalibration {
    std::uint8_t state = 0; // 0 nothing, 1 valid, 2 kept from other conditions
    std::uint8_t direction = 0;
    std::uint16_t gain = 0;
    bool sixWire = false;
    std::uint32_t rateMsps = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> points; // raw code, load x 1000
};

// The sensor's TEDS memory as the instrument reads it (commands 5, 54 to 56).
struct FakeTeds {
    std::uint8_t status = 1; // 0 read, 1 no sensor, other: read failure
    std::uint8_t templateId = 0;
    std::uint32_t serialNumber = 0; // 24 bits
    Bytes memory;                   // the whole image, up to 128 bytes
};

// What the instrument knows; the commands of the command table read and
// change it.
struct FakeDeviceState {
    FakeDeviceState();

    FakeIdentity identity;
    tovrin::vmt620::AcquisitionConfig configuration;
    tovrin::vmt620::SensorDescriptor sensor;
    std::uint8_t measurementType = 3;          // bridge
    std::uint16_t supportedMeasurementTypes = 0x000F;
    std::array<tovrin::vmt620::ElectricalTableBank, 2> banks;
    FakePortableArea portable;
    bool electricalFramesSelected = false;     // command 47
    FakeCalibration calibration;
    FakeTeds teds;
    // State of the electrical banks after a commit (2 confirmed, 1 pending).
    std::uint8_t electricalCommitState = 2;
};

// How the instrument answers one command; by default from the state.
struct CommandReaction {
    std::optional<std::uint8_t> refuseWith;    // error code of a refusal
    bool refuseByAcknowledgement = false;      // 0x81 with the error code instead of 0x85
    int lateByReads = 0;                       // the answer waits this many reads
    bool silent = false;                       // no answer at all
    bool acknowledgeFirst = false;             // the typed reply follows its acknowledgement
    std::optional<Bytes> reply;                // these bytes instead of the state's answer
    Bytes before;                              // stray bytes sent just ahead of the answer
    bool hangUp = false;                       // the line drops as the command is written
};

class FakeInstrument : public std::enable_shared_from_this<FakeInstrument> {
public:
    explicit FakeInstrument(std::shared_ptr<ManualClock> clock);

    FakeDeviceState state;

    // A new transport on this instrument, for a Source to own; the instrument
    // outlives it, so tests read what it recorded after the source is gone.
    tovrin::vmt620::TransportPtr transport();

    // The reaction to the next `times` commands with this opcode (every one
    // when negative); reactions of one opcode are used in the order given.
    void react(std::uint8_t opcode, CommandReaction reaction, int times = -1);

    // The k-th command written is answered with exactly the k-th entry,
    // whatever its opcode; commands past the list get no answer.
    void answerInOrder(std::vector<Bytes> replies);

    // Output is cut into chunks of these sizes, used in turn (0: all).
    void setChunkSizes(std::vector<std::size_t> sizes);

    // Bytes delivered at the next read, ahead of anything else.
    void inject(const Bytes& bytes);

    // Frames sent while acquiring, this many per read.
    void stream(const std::vector<FakeSampleFrame>& frames, std::size_t framesPerRead = 1);
    // While acquiring with nothing to send, reads let no time pass: a run the
    // test needs up stays up, instead of racing the silence limit against a
    // loaded machine's scheduling of the test's own thread.
    void holdClockWhileAcquiring() { holdClockWhileAcquiring_ = true; }

    // Every later write and read fails as an unplugged port does.
    void hangUp();
    // The same after this many more reads.
    void hangUpAfterReads(std::size_t reads);

    const std::vector<RecordedCommand>& commands() const { return commands_; }
    std::vector<std::uint8_t> opcodes() const;
    std::size_t readCount() const { return reads_; }
    // The bytes answered to each command, in command order (seeds and replays).
    const std::vector<Bytes>& answers() const { return answers_; }

    // Transport operations.
    void write(const std::uint8_t* data, std::size_t size);
    Bytes read();

private:
    struct Delivery {
        std::size_t dueRead = 0;
        Bytes bytes;
    };
    struct ScriptedReaction {
        CommandReaction reaction;
        int remaining = -1;
    };

    void receive(const RecordedCommand& command);
    Bytes stateAnswer(const RecordedCommand& command);
    std::optional<CommandReaction> takeReaction(std::uint8_t opcode);
    void queue(Bytes bytes, int lateByReads);

    std::shared_ptr<ManualClock> clock_;
    Bytes commandBuffer_;
    std::vector<RecordedCommand> commands_;
    std::vector<Bytes> answers_;
    std::map<std::uint8_t, std::deque<ScriptedReaction>> reactions_;
    std::optional<std::vector<Bytes>> answersInOrder_;
    std::vector<std::size_t> chunkSizes_;
    std::size_t nextChunk_ = 0;
    std::deque<Delivery> deliveries_;
    Bytes outgoing_;
    std::deque<Bytes> streamFrames_;
    std::size_t framesPerRead_ = 1;
    std::atomic<std::size_t> reads_{0}; // a test may count them from its own thread
    bool hungUp_ = false;
    std::atomic<bool> holdClockWhileAcquiring_{false};
    std::optional<std::size_t> hangUpAtRead_;

    // Writes in progress, taken over by their commit commands.
    FakeCalibration pendingCalibration_;
    std::string pendingSerial_;
    Bytes pendingTeds_;
    tovrin::vmt620::PortableCalibrationPayload pendingPortable_{};
    std::array<tovrin::vmt620::ElectricalTableBank, 2> pendingBanks_;
};

std::shared_ptr<FakeInstrument> makeFakeInstrument(std::shared_ptr<ManualClock> clock);

// Device frames as the instrument lays them out.
Bytes identityFrame(const FakeIdentity& identity);
Bytes configurationFrame(const tovrin::vmt620::AcquisitionConfig& configuration);
Bytes sensorDescriptorFrame(const tovrin::vmt620::SensorDescriptor& sensor);
Bytes measurementTypesFrame(std::uint16_t sequence, std::uint8_t current, std::uint16_t supportedMask);
Bytes electricalTableFrame(const tovrin::vmt620::ElectricalTableBank& bank);
Bytes portablePageFrame(const FakePortableArea& area, std::uint8_t page);
Bytes answerFrame(std::uint8_t type, std::uint8_t opcode, std::uint8_t errorCode, std::uint16_t sequence);
Bytes sampleFrame(const FakeSampleFrame& frame);
// 0x87 (at most 10 points) or, with elevenPoints, 0x8B.
Bytes calibrationFrame(const FakeCalibration& calibration, bool elevenPoints);
// 0x84: the error form, or the header with the first 64 bytes of memory.
Bytes tedsFrame(const FakeTeds& teds);
// 0x91: page 0 or 1 of the memory, answering the command with sequence.
Bytes tedsPageFrame(const FakeTeds& teds, std::uint16_t sequence, std::uint8_t page);

// A present electrical bank that passes the instrument's bank checks.
tovrin::vmt620::ElectricalTableBank validElectricalBank(std::uint8_t bank, std::uint32_t sequence);

} // namespace testsupport
