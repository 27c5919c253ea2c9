/*
 * Changes the settings of input channels, on the device, in the channel table or in both, and
 * rebuilds what depends on them. configureInput and setSensorNameplate write to the device without
 * holding the engine lock and then re-read the whole table, even after a failed write. The other
 * setters hold the lock throughout and change a single entry. Settings known only to the table
 * have to be carried across each re-read, or they would be lost. Apart from setChannelScale, the
 * setters refuse to run during acquisition.
 */
#include "engine/acquisition_engine.h"
#include "core/vector_contains.h"

#include "engine/settings_carry_over.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin {

namespace {

constexpr const char* kStopAcquisitionAndRecording = "请先停止采集和记录";
constexpr const char* kDirectVoltageSensorName = "电压信号";
constexpr std::uint32_t kDisplacementSensor = 2;
constexpr std::uint32_t kDirectVoltageSignal = 3;

// Returns a copy because the table searched here ends with the function, and a pointer into it
// would dangle.
std::optional<ChannelDescriptor> freshEntry(const DataSource& source, const std::string& id) {
    const ChannelTable fresh(source.channels());
    if (const ChannelDescriptor* channel = fresh.find(id)) {
        return *channel;
    }
    return std::nullopt;
}

// Passes the device's failure on; when re-reading the table failed as well,
// with both texts, the device's first, in the kind of the device's failure.
[[noreturn]] void throwDeviceFailure(const std::exception_ptr& deviceFailure, const std::exception_ptr& refreshFailure) {
    if (!refreshFailure) {
        std::rethrow_exception(deviceFailure);
    }
    std::string refreshText;
    try {
        std::rethrow_exception(refreshFailure);
    } catch (const std::exception& failure) {
        refreshText = failure.what();
    } catch (...) {
        // A refresh failure that is no std::exception has no text to add, so the device's failure
        // goes on alone.
        std::rethrow_exception(deviceFailure);
    }
    try {
        // The handlers run from the most derived type to the base: invalid_argument is itself a
        // logic_error and would lose its kind if the order were swapped. A device failure "A" with
        // a refresh failure "B" leaves as the same kind with the text "A", a line break and "B". A
        // device failure outside std::exception matches no handler and passes through unchanged.
        std::rethrow_exception(deviceFailure);
    } catch (const std::invalid_argument& failure) {
        throw std::invalid_argument(std::string(failure.what()) + "\n" + refreshText);
    } catch (const std::logic_error& failure) {
        throw std::logic_error(std::string(failure.what()) + "\n" + refreshText);
    } catch (const std::exception& failure) {
        throw std::runtime_error(std::string(failure.what()) + "\n" + refreshText);
    }
}

} // namespace

void AcquisitionEngine::refuseWhileBusy(const char* message) const {
    if (running_ || writerBusy()) {
        throw std::logic_error(message);
    }
}

// The caller holds mutex_. The old table is still needed for the carry-over, so the new list is
// completed first and replaces it last; if reading the source throws, the table stays as it was.
void AcquisitionEngine::refreshTable(const std::string& changedId, bool withTedsParameters) {
    std::vector<ChannelDescriptor> list = source_->channels();
    carryOverSettings(list, channels_, changedId);
    if (withTedsParameters) {
        applyTedsParameters(list);
    }
    channels_ = std::move(list);
    rebuildDerivedChannels(false);
}

void AcquisitionEngine::refreshAfterFailedWrite(const std::string& changedId, std::exception_ptr deviceFailure) {
    // The device may have taken part of the write: the table follows what it
    // reports now, then the failure is passed on.
    std::exception_ptr refreshFailure;
    {
        // The lock covers the re-read only. Any failure in it is kept instead of thrown, so that
        // the device's failure is not hidden by it. This method always ends by throwing, so its
        // callers go on only after a successful write.
        const std::lock_guard lock(mutex_);
        try {
            refreshTable(changedId, false);
        } catch (...) {
            refreshFailure = std::current_exception();
        }
    }
    throwDeviceFailure(deviceFailure, refreshFailure);
}

void AcquisitionEngine::configureInput(const std::string& channelId, const InputConfiguration& configuration) {
    if (running_) {
        throw std::logic_error("Cannot configure while acquiring");
    }
    {
        const std::lock_guard lock(mutex_);
        const ChannelDescriptor* channel = channelById(channelId);
        if (channel && channel->calculated) {
            throw std::logic_error("运算通道不配置硬件输入");
        }
        // The calculated channels must still hold with the new settings on
        // every channel converted together with this one, before the device
        // is touched.
        std::vector<ChannelDescriptor> trial = physicalChannels();
        if (channel) {
            for (ChannelDescriptor& member : trial) {
                // Rate, gain and wiring are tried on the whole group. If the chosen channel shares
                // its groupId with three others, all four get the new rate here, and a formula
                // that cannot work with it fails before the write.
                if (member.groupId == channel->groupId) {
                    member.rate = configuration.rate;
                    member.gain = configuration.gain;
                    member.sixWire = configuration.sixWire;
                }
            }
        }
        // Only the constructor matters: it throws when the definitions do not fit the trial
        // channels, and the object is then discarded.
        [[maybe_unused]] const MathChannels validated(std::move(trial), mathDefinitions_);
    }
    try {
        // The lock was released above, so the slow device write does not block other users of the
        // table. The channel pointer from that block must not be used from here on.
        source_->configureInput(channelId, configuration);
    } catch (...) {
        refreshAfterFailedWrite(channelId, std::current_exception());
    }
    const std::lock_guard lock(mutex_);
    refreshTable(channelId, true);
}

void AcquisitionEngine::setSensorNameplate(const std::string& channelId, const BridgeSettings& settings,
                                           std::optional<std::uint32_t> sensorSerial) {
    if (running_) {
        throw std::logic_error("请先停止采集");
    }
    {
        const std::lock_guard lock(mutex_);
        const ChannelDescriptor* channel = channelById(channelId);
        if (channel && channel->calculated) {
            throw std::logic_error("运算通道不配置传感器");
        }
    }
    try {
        source_->setBridgeSensor(channelId, settings, sensorSerial);
    } catch (...) {
        refreshAfterFailedWrite(channelId, std::current_exception());
    }
    const std::lock_guard lock(mutex_);
    // Must come before the refresh, which would otherwise lay the stored TEDS sensor over the
    // nameplate just written. After a failed write this line is not reached and the stored entry
    // stays.
    tedsChannels_.erase(channelId); // the device now holds a nameplate of its own
    refreshTable(channelId, true);
}

void AcquisitionEngine::setInputMode(const std::string& channelId, MeasurementType mode,
                                     std::optional<double> voltageRange) {
    const std::lock_guard lock(mutex_);
    refuseWhileBusy(kStopAcquisitionAndRecording);
    ChannelDescriptor* channel = channelById(channelId);
    if (!channel || channel->calculated || !channel->inputModeSwitchable || !channel->measurementType ||
        !contains(channel->measurementType->supported, mode)) {
        throw std::invalid_argument("Unsupported input mode");
    }
    // Without a requested range any limit matches. With one, the channel must report a limit of
    // exactly that value: a request for 10.0 fails on a channel with no limit. The same test
    // serves the early return and the readback.
    const auto rangeMatches = [&](const ChannelDescriptor& c) {
        return !voltageRange || (c.voltageLimit && *c.voltageLimit == *voltageRange);
    };
    // Nothing to change, so the device is not written and the channel histories and capture
    // survive.
    if (effectiveMeasurementType(*channel) == mode && rangeMatches(*channel)) {
        return;
    }
    source_->setInputMode(channelId, mode, voltageRange);
    std::optional<ChannelDescriptor> fresh = freshEntry(*source_, channelId);
    if (!fresh || effectiveMeasurementType(*fresh) != mode || !rangeMatches(*fresh)) {
        throw std::runtime_error("Input mode readback differs");
    }
    // setSensorType and setBridgeType record these two in the table without a device write, so the
    // re-read entry has to take them from the old one.
    fresh->directVoltage = channel->directVoltage;
    fresh->bridgeType = channel->bridgeType;
    if (fresh->input == InputKind::voltage && fresh->directVoltage) {
        fresh->sensor.name = kDirectVoltageSensorName;
    }
    *channel = std::move(*fresh);
    // The last capture was taken with the former input mode, so it is cleared along with the live
    // states.
    rebuildDerivedChannels(true);
}

void AcquisitionEngine::setBridgeType(const std::string& channelId, std::uint32_t bridgeType) {
    const std::lock_guard lock(mutex_);
    refuseWhileBusy(kStopAcquisitionAndRecording);
    ChannelDescriptor* channel = channelById(channelId);
    if (!channel || channel->calculated || channel->input != InputKind::bridge) {
        throw std::invalid_argument("请选择桥式通道");
    }
    // Tested before the supported list, so choosing the present type again succeeds even if the
    // list does not name it.
    if (channel->bridgeType == bridgeType) {
        return;
    }
    if (!contains(channel->supportedBridgeTypes, bridgeType)) {
        throw std::invalid_argument("设备不支持所选桥型");
    }
    // Read before the table is touched, so a channel the source no longer reports leaves the entry
    // unchanged.
    const std::optional<ChannelDescriptor> fresh = freshEntry(*source_, channelId);
    if (!fresh) {
        throw std::invalid_argument("输入通道不存在");
    }
    // The bridge type lives in the table only: the device's own scale and
    // unit replace what the old bridge type was calibrated with.
    channel->scale = fresh->scale;
    channel->sensor.unit = fresh->sensor.unit;
    channel->bridgeType = bridgeType;
    rebuildDerivedChannels(true);
}

void AcquisitionEngine::setExcitationVoltage(const std::string& channelId, double volts) {
    const std::lock_guard lock(mutex_);
    refuseWhileBusy(kStopAcquisitionAndRecording);
    ChannelDescriptor* channel = channelById(channelId);
    if (!channel || channel->calculated || channel->input != InputKind::bridge) {
        throw std::invalid_argument("请选择桥式通道");
    }
    // An exact comparison: the value has to be one of the listed voltages, not merely close to
    // one.
    if (!contains(channel->supportedExcitationVolts, volts)) {
        throw std::invalid_argument("此通道不支持所选激励电压");
    }
    source_->setExcitationVoltage(channelId, volts);
    // Recorded only once the device call has returned; if that throws, the table keeps the old
    // voltage. The scale is not changed, so no channel history restarts and the snapshot alone is
    // renewed.
    channel->bridgeExcitationVolts = volts;
    rebuildSnapshot();
}

void AcquisitionEngine::setSensorType(const std::string& channelId, std::uint32_t sensorType) {
    const std::lock_guard lock(mutex_);
    refuseWhileBusy(kStopAcquisitionAndRecording);
    ChannelDescriptor* channel = channelById(channelId);
    if (!channel || channel->calculated || channel->input != InputKind::voltage ||
        (sensorType != kDisplacementSensor && sensorType != kDirectVoltageSignal)) {
        throw std::invalid_argument("传感器类型与输入模式不匹配");
    }
    const bool directVoltage = sensorType == kDirectVoltageSignal;
    if (channel->directVoltage == directVoltage) {
        return;
    }
    const std::optional<ChannelDescriptor> fresh = freshEntry(*source_, channelId);
    if (!fresh) {
        throw std::runtime_error("输入通道不存在");
    }
    // Replaces the whole sensor entry, so the direct-voltage name has to be set after it.
    // Switching back to a displacement sensor brings the source's own name and scale back the same
    // way.
    channel->sensor = fresh->sensor;
    channel->scale = fresh->scale;
    channel->directVoltage = directVoltage;
    if (directVoltage) {
        channel->sensor.name = kDirectVoltageSensorName;
    }
    rebuildDerivedChannels(true);
}

void AcquisitionEngine::setChannelScale(const std::string& channelId, const ChannelScale& scale,
                                        std::optional<std::string> unit,
                                        std::optional<VoltageNameplate> voltageNameplate) {
    // Allowed while acquiring: the worker may be reading the live states.
    const std::lock_guard walk(seriesWalkMutex_);
    // Wherever both locks are needed they must be taken in this order; two threads taking them in
    // opposite orders could deadlock.
    const std::lock_guard lock(mutex_);
    // A recording keeps the scale it started with in its metadata.
    if (writerBusy() || isChannelInTaskRecording(channelId)) {
        throw std::logic_error("请先停止记录，不能改变记录中的换算快照");
    }
    ChannelDescriptor* channel = channelById(channelId);
    if (!channel) {
        throw std::invalid_argument("Unknown channel");
    }
    // Refuses every calculated channel, with no exception for device-calculated ones such as
    // startCalibrationCapture makes.
    if (channel->calculated) {
        throw std::logic_error("运算通道由公式确定换算关系");
    }
    channel->scale = scale;
    // An absent unit or nameplate leaves the stored one as it is.
    if (unit) {
        channel->sensor.unit = std::move(*unit);
    }
    if (voltageNameplate) {
        channel->sensor.voltageNameplate = *voltageNameplate;
    }
    restartAfterScaleChange(channelId);
}

} // namespace tovrin
