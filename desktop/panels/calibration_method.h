#pragma once

// Which multi-point calibration a channel gets, and the key of the channel
// configuration a method was set up for.

#include "core/channel_descriptor.h"

#include <string>
#include <vector>

namespace tovrin::desktop {

enum class CalibrationMethod {
    none,             // no channel, or a calculated one
    bridge,           // loading calibration of a bridge input
    iepe,             // AC RMS against a reference amplitude
    voltage,          // a voltage input's own curve (sensor type "voltage")
    lvdt,             // voltage to displacement (sensor type "displacement")
    voltageReference, // voltage to a reference value of any other quantity
    engineering,      // only the nameplate applies
};

CalibrationMethod calibrationMethodFor(const ChannelDescriptor* channel);

// The three methods of a voltage input.
bool isVoltageMethod(CalibrationMethod method);
// Bridge, IEPE and the voltage methods: the ones with a point table.
bool hasPointTable(CalibrationMethod method);

// A digital input: the firmware reports measurement types and runs it as TTL.
bool isTtlInput(const ChannelDescriptor& channel);

// A bridge nameplate the sensitivity conversion can convert with: valid, in a
// unit the instrument knows, with a sensitivity and a positive range.
bool usableBridgeSettings(const ChannelDescriptor& channel);
// A bridge channel runs on the sensitivity conversion: its scale is valid,
// has no calibration points and has usable nameplate settings to convert
// with (the simulator's own scale has none, so it is no such conversion).
bool onSensitivityConversion(const ChannelDescriptor& channel);

// Joins what decides the method widgets: the channel's identity, sensor,
// input and wiring, its method and quantity, and the calibration revision of
// its "/voltage" companion among channels. Equal keys: nothing to set up again.
std::string methodContextKey(const ChannelDescriptor& channel, const std::vector<ChannelDescriptor>& channels);

} // namespace tovrin::desktop
