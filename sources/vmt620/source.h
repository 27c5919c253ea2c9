#pragma once

#include "core/data_source.h"
#include "core/steady_clock.h"
#include "sources/vmt620/calibration_frames.h"
#include "sources/vmt620/command_table.h"
#include "sources/vmt620/device_status_frames.h"
#include "sources/vmt620/electrical_table.h"
#include "sources/vmt620/firmware_features.h"
#include "sources/vmt620/frame_splitter.h"
#include "sources/vmt620/portable_calibration.h"
#include "sources/vmt620/rate_note.h"
#include "sources/vmt620/sample_frame.h"
#include "sources/vmt620/sample_timing.h"
#include "sources/vmt620/serial_endpoint.h"
#include "sources/vmt620/teds.h"
#include "sources/vmt620/transport.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::vmt620 {

// The data source of one real instrument, talking through a transport it
// owns. A Source exists only for an instrument that answered the identity
// handshake, runs firmware whose data units are known and is not acquiring
// for another session: the constructor returns a fully described source or
// throws, and nothing of a failed one survives. Destruction leaves the
// instrument neither acquiring nor excited.
//
// No thread of its own: every operation talks to the instrument
// synchronously on the caller's thread, and every deadline and wait reads the
// injected clock.
class Source final : public DataSource {
public:
    // duplicateUsbIdentity: another listed port carries the same non-empty
    // USB serial number, so the device ids also take the instrument's own
    // serial number.
    Source(TransportPtr transport, SerialEndpoint endpoint, bool duplicateUsbIdentity,
           SteadyClockPtr clock = systemSteadyClock());
    ~Source() override;

    // [bridge channel] or, with electrical tables, [bridge, voltage].
    std::vector<ChannelDescriptor> channels() const override;
    // Device operations: refused while streaming; every write is read back
    // and compared with what was asked for.
    void configureInput(const std::string& channelId, const InputConfiguration& configuration) override;
    void setBridgeSensor(const std::string& channelId, const BridgeSettings& settings,
                         std::optional<std::uint32_t> sensorSerial) override;
    void writeCalibration(const CalibrationPoints& points, std::uint32_t calibrationMode) override;
    CalibrationPoints readCalibrationPoints() override;
    DeviceCalibrationTable readCalibrationTable() override;
    bool supportsTeds() const override { return true; }
    bool tedsPresent() override { return configuration_.tedsPresent; }
    TedsReadResult readTeds() override;
    bool supportsPortableCalibration() const override { return features_.portableCalibration; }
    std::optional<PortableCalibration> portableCalibration() const override { return portableCalibration_; }
    void savePortableCalibration(const PortableCalibration& calibration) override;
    bool supportsExcitationPreheat() const override { return features_.electricalTables; }
    bool excitationPreheat() const override { return keepExcitation_; }
    // May be called while another thread acquires: then only the wish is
    // recorded, and the stop honours it.
    void setExcitationPreheat(bool on) override;

    // Acquisition. read makes exactly one transport read and converts every
    // frame queued by then; it must not run concurrently with start, stop or
    // destruction.
    void start() override;
    std::vector<SampleBlockPtr> read() override;
    void stop() override;
    // Once a run: the samples come at a rate that departs from the
    // configured one, by the instrument's millisecond clock.
    std::vector<SourceNote> takeNotes() override;

    const DeviceIdentity& identity() const { return identity_; }
    bool acceptsElevenCalibrationPoints() const { return features_.elevenPointCalibration; }

    // Service operations the application itself never uses.
    void writeSerialNumber(const std::string& serialNumber);
    // A TEDS image of 32 to 128 bytes (a multiple of 32) into the sensor's
    // memory, read back through readTeds.
    TedsReadResult burnTeds(const std::uint8_t* image, std::size_t length);
    void writeElectricalTables(const ElectricalTableBank& bank0, const ElectricalTableBank& bank1);
    // Stops acquisition; with keep (and electrical tables) the excitation
    // stays on. Returns whether it did.
    bool stopKeepingExcitation(bool keep);
    void setExcitation(bool on);

    // The command layer the device operations are built on. Writes one
    // command with the next sequence number and pumps the transport until the
    // instrument acknowledges it, refuses it or sends the typed reply
    // (replyType; 0x81 for an acknowledgement alone), within timeoutMs.
    // Throws std::runtime_error "VMT620 拒绝命令 %1，错误码 %2" or
    // "VMT620 应答超时，请检查 USB 连接或设备是否被占用"; transport and
    // splitter errors pass through.
    ResponseFrame transact(std::uint8_t opcode, std::uint8_t replyType, std::uint32_t argument1,
                           std::uint32_t argument2, std::uint32_t argument3, int timeoutMs = 2000);
    ResponseFrame transact(const CommandSpec& command, std::uint32_t argument1 = 0, std::uint32_t argument2 = 0,
                           std::uint32_t argument3 = 0);

    // One transport read, cut into frames and queued (at most 4096 frames:
    // std::runtime_error "VMT620 接收队列溢出").
    void pumpReceive();

private:
    // Connection.
    void connect(bool duplicateUsbIdentity);
    void describeInstrument(const std::string& deviceId);
    void readMeasurementTypes();
    void readConfiguration();
    void readSensorDescriptor();
    ElectricalTableBank readElectricalTable(std::uint8_t bank);
    void readElectricalBanks();
    void buildVoltageChannel();
    void applyElectricalTables();
    void refreshBridgeScale();
    void publishChannels();
    std::optional<PortableCalibrationPayload> readPortableCalibration();

    // Transactions.
    bool receiveChunk();
    ResponseFrame reusedFrame(const std::uint8_t* head, std::size_t length);
    void recycleFrame(ResponseFrame&& frame);
    std::optional<ResponseFrame> takeReply(std::uint8_t opcode, std::uint8_t replyType, std::uint16_t sequence);
    void discardStaleReplies();

    // Acquisition.
    void stopLocked();
    void drainAfterStop();
    void clearReceiveState();
    void appendFrameBlocks(const ResponseFrame& frame, std::vector<SampleBlockPtr>& blocks);
    void appendVoltageRuns(const SampleFrame& frame, std::shared_ptr<SampleBlock> raw,
                           std::vector<SampleBlockPtr>& blocks);
    const DeviceElectricalTable* tableForVoltages(const SampleFrame& frame) const;
    void noteDepartingRate(double configuredRateHz);
    void noteRate(RateNote& note, std::optional<double> settledRateHz, const char* event,
                  double configuredRateHz);

    // Device operations.
    void refuseWhileStreaming(const char* message) const;
    CalibrationFrame readCalibrationFrame();
    AcquisitionConfig readConfigurationOnly();
    void checkPortableConditions(const PortableCalibration& calibration) const;
    void writePortablePayload(const PortableCalibrationPayload& payload);
    void readTedsPages(TedsReadResult& result);
    void waitForElectricalCommit(std::uint32_t oldSequence);

    TransportPtr transport_;
    SerialEndpoint endpoint_;
    SteadyClockPtr clock_;
    // Serialises start, stop and destruction.
    std::mutex lock_;

    std::vector<std::uint8_t> splitterBuffer_;
    std::deque<ResponseFrame> frameQueue_;
    std::uint16_t commandSequence_ = 0;
    // A transaction timed out, so its reply may still arrive: the next
    // transaction reads and drops what is on the way before it writes.
    bool replyMayBeStale_ = false;

    DeviceIdentity identity_;
    AcquisitionConfig configuration_;
    SensorDescriptor sensor_;
    FirmwareFeatures features_;
    ChannelDescriptor bridgeChannel_;
    ChannelDescriptor voltageChannel_;
    std::array<ElectricalTableBank, 2> banks_;
    std::optional<PortableCalibration> portableCalibration_;
    std::optional<std::string> tedsSerialText_;
    // What channels() hands out. start re-reads the configuration while
    // another thread may list the channels, so the list is published as a
    // whole under its own lock after every change.
    mutable std::mutex channelsMutex_;
    std::vector<ChannelDescriptor> publishedChannels_;

    bool streaming_ = false;
    std::atomic<bool> keepExcitation_{false};
    FrameSequenceTracker frameSequence_;
    std::uint64_t nextSampleIndex_ = 0;
    SteadyClock::TimePoint startInstant_{};
    // The host's oscillator at the start instant, which NTP does not slew.
    SteadyClock::TimePoint startUnslewed_{};
    SteadyClock::TimePoint lastFrameInstant_{};
    SampleTiming timing_;
    RateNote departingRateNote_;
    RateNote rateBeyondLimitNote_;
    bool rateBeyondLimit_ = false; // as the last frame left it
    std::vector<SourceNote> notes_;
    // Storage of consumed frames, reused for the next ones received.
    std::vector<ResponseFrame> spareFrames_;
};

// Writes the instrument's serial number over a bare transport, with command
// sequence numbers of its own: also for an instrument that no source accepts
// for lack of a serial number. Only verified firmware is written to. Returns
// the identity read back.
DeviceIdentity writeDeviceSerialNumber(Transport& transport, const std::string& serialNumber,
                                       SteadyClockPtr clock = systemSteadyClock());

} // namespace tovrin::vmt620
