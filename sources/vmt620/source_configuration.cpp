// Input configuration, sensor nameplate and the excitation switch of the
// instrument source; each write is read back and compared.
#include "sources/vmt620/source.h"

#include "core/calibration.h"
#include "core/units.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr const char* kStopAndSelectChannel = "请先停止采集并选择 VMT620 通道";
constexpr const char* kExcitationNotConfirmed = "激励开关读回不一致，请检查设备状态";
// The sensor-configured bit of the nameplate command's third argument.
constexpr std::uint32_t kSensorConfigured = 0x10000;

std::uint32_t millisamplesPerSecond(const SampleRate& rate) {
    // Adding 0.5 before the truncating cast rounds to the nearest millisample: 59.94 samples per
    // second gives 59940.
    return static_cast<std::uint32_t>(sampleRateHz(rate) * 1000.0 + 0.5);
}

} // namespace

void Source::refuseWhileStreaming(const char* message) const {
    if (streaming_) {
        throw std::logic_error(message);
    }
}

// Unlike readConfiguration, this updates configuration_ alone: it neither rejects a zero rate or
// gain nor touches the channels. The excitation switches use it because they only need the
// excitation flag.
AcquisitionConfig Source::readConfigurationOnly() {
    configuration_ = parseAcquisitionConfig(transact(command::readConfiguration));
    return configuration_;
}

void Source::configureInput(const std::string& channelId, const InputConfiguration& requested) {
    if (streaming_ || channelId != bridgeChannel_.id) {
        throw std::logic_error(kStopAndSelectChannel);
    }
    const auto& rates = bridgeChannel_.supportedRates;
    const auto& gains = bridgeChannel_.supportedGains;
    const bool rateOffered = std::any_of(rates.begin(), rates.end(),
                                         [&](const SampleRate& rate) { return sameSampleRate(rate, requested.rate); });
    const bool gainOffered = std::find(gains.begin(), gains.end(), requested.gain) != gains.end();
    // Firmware with a fixed gain also accepts nothing but six-wire input. All refusals come before
    // the first command, so an invalid request leaves the instrument unchanged.
    if (!rateOffered || !gainOffered || (features_.fixedGain && !requested.sixWire)) {
        throw std::invalid_argument("该固件不支持所选采集参数");
    }
    try {
        // Only settings that differ are sent; a request that changes just the gain costs one write
        // and the read after it. The read happens even when nothing was sent.
        if (requested.sixWire != configuration_.sixWire) {
            transact(command::setSixWire, requested.sixWire ? 1 : 0);
        }
        if (requested.gain != configuration_.gain) {
            transact(command::setGain, requested.gain);
        }
        if (!sameSampleRate(requested.rate, bridgeChannel_.rate)) {
            transact(command::setSampleRate, millisamplesPerSecond(requested.rate));
        }
        readConfiguration();
    } catch (...) {
        // Whatever the instrument took, the channels show what it holds now.
        try {
            readConfiguration();
        } catch (...) {
        }
        throw;
    }
    // readConfiguration filled the bridge channel from the instrument's reply, so this compares
    // the request with what the instrument reports. On a mismatch the channels keep showing the
    // reported values.
    if (!sameSampleRate(bridgeChannel_.rate, requested.rate) || bridgeChannel_.gain != requested.gain ||
        bridgeChannel_.sixWire != requested.sixWire) {
        throw std::runtime_error("设备读回参数与请求不一致，请检查实际配置");
    }
}

void Source::setBridgeSensor(const std::string& channelId, const BridgeSettings& settings,
                             std::optional<std::uint32_t> sensorSerial) {
    if (streaming_ || channelId != bridgeChannel_.id) {
        throw std::logic_error(kStopAndSelectChannel);
    }
    if (!deviceUnitInfo(settings.unitCode)) {
        throw std::invalid_argument("VMT620 固件不支持所选铭牌单位");
    }
    validateBridgeSensor(settings);
    // Both fit 32 bits after the validation (|sensitivity| <= 100, range <= 16777.215).
    const auto sensitivity = static_cast<std::int32_t>(std::llround(settings.sensitivityMvPerV * 1'000'000.0));
    const auto range = static_cast<std::int32_t>(std::llround(settings.range * 1000.0));
    // A value can be above zero and still vanish in the stored form: a sensitivity of 0.0000004
    // mV/V gives 0.4 millionths, which rounds to 0.
    if (sensitivity == 0 || range == 0) {
        throw std::invalid_argument("灵敏度或量程小于设备可保存的最小精度");
    }
    // Read afresh before writing, because the direction, and the serial when the caller gives
    // none, are taken from the instrument and sent back to it.
    readSensorDescriptor();
    const std::uint32_t serial = sensorSerial.value_or(sensor_.serial);
    // Nameplate and range are two commands, so a failure between them can leave a mix. The third
    // nameplate argument packs the unit code in the low byte, the direction above it and the
    // configured bit on top: direction 1 with unit 2 gives 0x10102.
    try {
        // The instrument keeps the sensor direction it already holds.
        transact(command::writeSensorNameplate, serial, static_cast<std::uint32_t>(sensitivity),
                 kSensorConfigured + sensor_.direction * 256U + settings.unitCode);
        transact(command::writeSensorRange, static_cast<std::uint32_t>(range));
        readSensorDescriptor();
    } catch (...) {
        // Refreshes the sensor shown to users after a partial write. If this read fails as well,
        // the write's own error is still the one reported.
        try {
            readSensorDescriptor();
        } catch (...) {
        }
        throw;
    }
    // The comparison uses the integers that were sent, so no rounding tolerance is needed.
    const bool confirmed = sensor_.configured && sensor_.unitCode == settings.unitCode &&
                           sensor_.sensitivity == sensitivity && sensor_.range == static_cast<std::uint32_t>(range) &&
                           sensor_.serial == serial;
    if (!confirmed) {
        throw std::runtime_error("传感器参数读回不一致，请重新连接检查设备实际值");
    }
}

void Source::setExcitationPreheat(bool on) {
    const std::lock_guard guard(lock_);
    if (!features_.electricalTables) {
        return;
    }
    // Skipping needs both the remembered wish and the last reported switch state to match. If the
    // wish is already on but the instrument last reported off, the command is sent again.
    if (!streaming_ && on == keepExcitation_ && on == configuration_.excitationOn) {
        return;
    }
    // Stored before the streaming check, since during acquisition this flag is the only thing the
    // call changes.
    keepExcitation_ = on;
    if (streaming_) {
        return; // the stop applies it
    }
    try {
        transact(command::switchExcitation, on ? 1 : 0);
        readConfigurationOnly();
        if (configuration_.excitationOn != on) {
            throw std::runtime_error(kExcitationNotConfirmed);
        }
    } catch (...) {
        // After a failure the wish falls back to the last state read from the instrument, so a
        // request that was not confirmed does not linger.
        keepExcitation_ = configuration_.excitationOn;
        throw;
    }
}

// Switches the excitation directly and leaves keepExcitation_ as it is, whereas
// setExcitationPreheat also records the wish. The stored configuration is renewed to confirm the
// change.
void Source::setExcitation(bool on) {
    refuseWhileStreaming("请先停止采集再单独控制激励");
    transact(command::switchExcitation, on ? 1 : 0);
    readConfigurationOnly();
    if (configuration_.excitationOn != on) {
        throw std::runtime_error(kExcitationNotConfirmed);
    }
}

} // namespace tovrin::vmt620
