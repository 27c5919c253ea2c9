/*
 * Default behaviour for a source that overrides none of the optional operations. Capability
 * queries answer false, most unsupported actions throw std::logic_error with a message, and a few
 * reads return an empty result instead. Callers should therefore ask the matching supports
 * function first where there is one.
 */
#include "core/data_source.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin {

DataSource::~DataSource() = default;

DataSource& DataSource::deviceFor(const std::string& channelId) {
    // Forwards to the virtual lookup, so a source that overrides lookupDeviceFor alone changes
    // both entry points.
    return lookupDeviceFor(channelId);
}

DataSource& DataSource::lookupDeviceFor(const std::string& channelId) {
    if (channelId.empty()) {
        // An empty id stands for the source itself and skips the channel check.
        return *this;
    }
    // channels() returns a new vector, so it is held here to take begin and end from the same one.
    const auto list = channels();
    const bool physical = std::any_of(list.begin(), list.end(), [&](const ChannelDescriptor& channel) {
        return channel.id == channelId && !channel.calculated;
    });
    if (!physical) {
        // Reached for an unknown id as well as for a calculated channel. std::invalid_argument
        // derives from std::logic_error, so a handler for the latter catches this too.
        throw std::invalid_argument("请选择物理输入通道执行标定操作");
    }
    return *this;
}

void DataSource::setInputMode(const std::string&, MeasurementType, std::optional<double>) {
    throw std::logic_error("This channel does not support switching input modes");
}

void DataSource::setExcitationVoltage(const std::string&, double) {
    throw std::logic_error("此通道不支持切换桥路激励电压");
}

void DataSource::setBridgeSensor(const std::string&, const BridgeSettings&, std::optional<std::uint32_t>) {
    throw std::logic_error("该设备不支持桥式传感器参数设置");
}

void DataSource::writeCalibration(const CalibrationPoints&, std::uint32_t) {
    throw std::logic_error("该设备未提供标定写入接口");
}

CalibrationPoints DataSource::readCalibrationPoints() {
    // Unlike readCalibrationTable, this does not throw: a caller sees an empty list.
    return {};
}

vmt620::DeviceCalibrationTable DataSource::readCalibrationTable() {
    throw std::logic_error("此数据源不支持读取设备标定表");
}

bool DataSource::supportsTeds() const {
    return false;
}

bool DataSource::tedsPresent() {
    return false;
}

vmt620::TedsReadResult DataSource::readTeds() {
    throw std::logic_error("此数据源不支持读取 TEDS 电子铭牌");
}

bool DataSource::supportsPortableCalibration() const {
    return false;
}

std::optional<vmt620::PortableCalibration> DataSource::portableCalibration() const {
    return std::nullopt;
}

void DataSource::savePortableCalibration(const vmt620::PortableCalibration&) {
    throw std::logic_error("跨电脑标定需要升级采集器固件至 0.17.13；当前设备的旧点表保持不变");
}

bool DataSource::supportsExcitationPreheat() const {
    return false;
}

bool DataSource::excitationPreheat() const {
    return false;
}

// Ignored without an exception; excitationPreheat() goes on answering false.
void DataSource::setExcitationPreheat(bool) {}

std::vector<SourceNote> DataSource::takeNotes() {
    return {};
}

} // namespace tovrin
