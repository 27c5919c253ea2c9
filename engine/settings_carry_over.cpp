#include "engine/settings_carry_over.h"

namespace tovrin {

namespace {

// Whether the settings of s (the channel before the write) still fit q (the
// channel as the device reports it now), for a channel of the device that
// was written: the write may have changed its input, mode, sensor or
// calibration conditions, and a scale for the old ones would be wrong.
bool settingsStillFit(const ChannelDescriptor& q, const ChannelDescriptor& s, const std::string& changedId) {
    if (s.input == InputKind::bridge && (!s.inputModeSwitchable || q.id == changedId || q.gain != s.gain)) {
        return false;
    }
    if (q.input != s.input || effectiveMeasurementType(q) != effectiveMeasurementType(s) ||
        q.sensor.serial != s.sensor.serial) {
        return false;
    }
    if (!s.scale.points.empty() && (!sameSampleRate(q.rate, s.rate) || q.gain != s.gain || q.sixWire != s.sixWire)) {
        return false; // a point calibration holds only for the conditions it was taken in
    }
    return q.voltageLimit == s.voltageLimit && q.inputCalibrationRevision == s.inputCalibrationRevision;
}

} // namespace

MeasurementType effectiveMeasurementType(const ChannelDescriptor& channel) {
    if (channel.measurementType) {
        return channel.measurementType->current;
    }
    switch (channel.input) {
    case InputKind::voltage:
        return MeasurementType::voltage;
    case InputKind::iepe:
        return MeasurementType::iepe;
    default:
        return MeasurementType::bridge;
    }
}

void carryOverSettings(std::vector<ChannelDescriptor>& fresh, const ChannelTable& current,
                       const std::string& changedId) {
    const ChannelDescriptor* changed = current.find(changedId);
    if (!changed) {
        return;
    }
    for (ChannelDescriptor& q : fresh) {
        const ChannelDescriptor* s = current.find(q.id);
        if (!s) {
            continue;
        }
        const bool sameDevice = q.deviceId == changed->deviceId;
        if (!q.calculated && (!sameDevice || settingsStillFit(q, *s, changedId))) {
            q.scale = s->scale;
            q.sensor.unit = s->sensor.unit;
            q.sensor.voltageNameplate = s->sensor.voltageNameplate;
        }
        q.bridgeType = s->bridgeType;
        q.directVoltage = s->directVoltage;
        if (q.input == InputKind::voltage && q.directVoltage) {
            q.sensor.name = "电压信号";
        }
    }
}

} // namespace tovrin
