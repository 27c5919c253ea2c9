/*
 * Passes calibration and TEDS requests to the device behind a channel, and keeps TEDS sensor data
 * that applies in the engine only. Such data is put into the channel table and also remembered per
 * channel in tedsChannels_, because a re-read of the source would overwrite the table entry.
 * refreshTable lays it over the new list through applyTedsParameters, and restoring the device's
 * parameters means dropping the remembered entry and reading again. The plain device operations
 * leave the channel table alone.
 */
#include "engine/acquisition_engine.h"

#include "core/calibration.h"
#include "core/units.h"
#include "engine/nameplate_scale.h"

#include <stdexcept>

namespace tovrin {

namespace {

constexpr const char* kStopBeforeSaving = "请先停止采集再保存标定";
constexpr const char* kStopBeforeReading = "请先停止采集再读取标定";
constexpr const char* kTedsSensorName = "TEDS 电子铭牌";

} // namespace

// The device operations below need only that the worker is not using the
// source; they hold no engine lock during the device's slow I/O.

void AcquisitionEngine::writeDeviceCalibration(const std::string& channelId, const CalibrationPoints& points,
                                               std::uint32_t direction) {
    if (running_) {
        throw std::logic_error(kStopBeforeSaving);
    }
    source_->deviceFor(channelId).writeCalibration(points, direction);
}

void AcquisitionEngine::savePortableCalibration(const std::string& channelId,
                                                const vmt620::PortableCalibration& record) {
    if (running_) {
        throw std::logic_error(kStopBeforeSaving);
    }
    source_->deviceFor(channelId).savePortableCalibration(record);
}

vmt620::DeviceCalibrationTable AcquisitionEngine::readDevicePointTable(const std::string& channelId) {
    if (running_) {
        throw std::logic_error(kStopBeforeReading);
    }
    return source_->deviceFor(channelId).readCalibrationTable();
}

CalibrationPoints AcquisitionEngine::readDeviceCalibration(const std::string& channelId) {
    if (running_) {
        throw std::logic_error(kStopBeforeReading);
    }
    return source_->deviceFor(channelId).readCalibrationPoints();
}

vmt620::TedsReadResult AcquisitionEngine::readTeds(const std::string& channelId) {
    if (running_) {
        throw std::logic_error("请先停止采集再读取 TEDS");
    }
    return source_->deviceFor(channelId).readTeds();
}

void AcquisitionEngine::applyTedsNameplate(const std::string& channelId, const BridgeSettings& settings,
                                           std::optional<std::uint32_t> sensorSerial,
                                           std::optional<std::string> sensorName) {
    const std::lock_guard lock(mutex_);
    if (running_ || writerBusy() || anyTaskActive()) {
        throw std::logic_error("请先停止采集和记录，再应用 TEDS 参数");
    }
    ChannelDescriptor* channel = channelById(channelId);
    if (!channel || channel->calculated || channel->input != InputKind::bridge) {
        throw std::invalid_argument("请选择桥式物理输入通道");
    }
    // The unit must be a known code, since its symbol is shown for the channel below. All checks
    // come before the first change to the entry.
    if (!deviceUnitInfo(settings.unitCode) || !settings.valid) {
        throw std::invalid_argument("TEDS 桥路模板参数无效");
    }
    validateBridgeSensor(settings);

    SensorInfo& sensor = channel->sensor;
    sensor.bridgeSettings = settings;
    sensor.unit = unitSymbol(settings.unitCode);
    // A missing or empty name falls back to the general TEDS name.
    sensor.name = sensorName && !sensorName->empty() ? std::move(*sensorName) : std::string(kTedsSensorName);
    // A serial of 0 counts as none, and the sensor then keeps the serial it had.
    if (sensorSerial && *sensorSerial != 0) {
        sensor.serial = std::to_string(*sensorSerial);
    }
    // Computed after the new settings and unit are in the entry, because the function is given
    // that same channel. The revision is set afterwards, as this assignment replaces the whole
    // scale.
    channel->scale = bridgeNameplateScale(*channel, channels_);
    channel->scale.revision = kTedsScaleRevision;
    // Stored last, so the remembered copy includes the name, unit and serial set above.
    tedsChannels_[channelId] = channel->sensor;
    restartAfterScaleChange(channelId);
}

bool AcquisitionEngine::restoreDeviceSensorParameters(const std::string& channelId) {
    const std::lock_guard lock(mutex_);
    if (running_ || writerBusy() || anyTaskActive()) {
        throw std::logic_error("请先停止采集和记录，再恢复设备参数");
    }
    // Erased before the refresh, so the stored TEDS data is not laid over this channel again;
    // other channels keep theirs. With nothing stored, the source is not read at all.
    if (tedsChannels_.erase(channelId) == 0) {
        return false;
    }
    // The carry-over leaves a re-read bridge channel's own scale alone, so
    // the channel takes the device's stored sensor and scale.
    refreshTable(channelId, true);
    return true;
}

bool AcquisitionEngine::hasTedsParameters(const std::string& channelId) const {
    const std::lock_guard lock(mutex_);
    return tedsChannels_.count(channelId) != 0;
}

void AcquisitionEngine::applyTedsParameters(std::vector<ChannelDescriptor>& list) const {
    for (ChannelDescriptor& channel : list) {
        const auto teds = tedsChannels_.find(channel.id);
        // A channel that is not a bridge at present is passed over, but its entry stays and
        // applies again at a refresh that finds it as a bridge.
        if (teds == tedsChannels_.end() || channel.input != InputKind::bridge) {
            continue;
        }
        // Saved first because the next assignment overwrites the whole sensor, unit included.
        const std::string deviceUnit = channel.sensor.unit;
        channel.sensor = teds->second;
        // A scale with points is kept together with the unit it was made in: if the device is
        // calibrated in kg and the TEDS data says N, the channel takes the TEDS name and settings
        // but still reads in kg. Only a scale without points is replaced by one from the
        // nameplate.
        if (channel.scale.points.empty()) {
            channel.scale = bridgeNameplateScale(channel, list);
            channel.scale.revision = kTedsScaleRevision;
        } else {
            channel.sensor.unit = deviceUnit; // a device calibration keeps its own unit
        }
    }
}

} // namespace tovrin
