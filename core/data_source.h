#pragma once

#include "core/channel_descriptor.h"
#include "core/device_records.h"
#include "core/sample_block.h"
#include "core/source_note.h"

#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// Hardware input settings of one channel.
struct InputConfiguration {
    SampleRate rate = kDefaultSampleRate;
    std::uint16_t gain = 0; // 0 is not a usable gain
    bool sixWire = false;
};

// The one interface to whatever produces samples: the simulator, one
// instrument, or a group of instruments. The base refuses or answers neutrally
// for every optional feature; a source overrides what its hardware offers.
// The order of the virtual operations is fixed; implementations keep it.
class DataSource {
public:
    virtual ~DataSource();

    virtual std::vector<ChannelDescriptor> channels() const = 0;
    // The source that owns the channel; device operations are called on it.
    virtual DataSource& deviceFor(const std::string& channelId);
    virtual DataSource& lookupDeviceFor(const std::string& channelId);
    virtual void configureInput(const std::string& channelId, const InputConfiguration& configuration) = 0;
    virtual void setInputMode(const std::string& channelId, MeasurementType type,
                              std::optional<double> voltageRangeVolts);
    virtual void setExcitationVoltage(const std::string& channelId, double volts);
    virtual void setBridgeSensor(const std::string& channelId, const BridgeSettings& settings,
                                 std::optional<std::uint32_t> sensorSerial);
    virtual void writeCalibration(const CalibrationPoints& points, std::uint32_t calibrationMode);
    virtual CalibrationPoints readCalibrationPoints();
    virtual vmt620::DeviceCalibrationTable readCalibrationTable();
    virtual bool supportsTeds() const;
    virtual bool tedsPresent();
    virtual vmt620::TedsReadResult readTeds();
    virtual bool supportsPortableCalibration() const;
    virtual std::optional<vmt620::PortableCalibration> portableCalibration() const;
    virtual void savePortableCalibration(const vmt620::PortableCalibration& calibration);
    virtual bool supportsExcitationPreheat() const;
    virtual bool excitationPreheat() const;
    virtual void setExcitationPreheat(bool enabled);
    virtual void start() = 0;
    // The blocks that became available since the previous call; returns
    // within a bounded time also when nothing is due.
    virtual std::vector<SampleBlockPtr> read() = 0;
    virtual void stop() = 0;
    // What the source found out since the previous call, for the session
    // log; called by the thread that reads, after a read.
    virtual std::vector<SourceNote> takeNotes();

protected:
    DataSource() = default;
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;
};

} // namespace tovrin
