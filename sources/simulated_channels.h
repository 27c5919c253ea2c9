#pragma once

// The channel tables of the two simulated devices: the bridge instrument
// "sim-bridge" and the multi-type device "sim-measurements", and what each
// measurement type sets on a switchable input.

#include "core/channel_descriptor.h"

#include <string>

namespace tovrin {

// What a switchable input remembers across measurement-type switches.
struct SimulatedChannelState {
    double voltageRangeVolts = 10.0; // range last chosen for the voltage type
    double iepeRangeVolts = 10.0;    // range last chosen for the IEPE type
    double excitationVolts = 5.0;    // bridge excitation last chosen
};

// The one bridge channel of the simulated bridge instrument.
ChannelDescriptor simulatedBridgeChannel();

// Input AI<number> (1 to 6) of the multi-type device with its supported and
// initial measurement types, before the type's fields are applied.
ChannelDescriptor simulatedAnalogueInput(int number);

// Input DI<number> (1 or 2) of the multi-type device, complete.
ChannelDescriptor simulatedDigitalInput(int number);

// Sets the measurement type of a switchable input and every field that the
// type decides: input kind, voltage limits, bridge types and excitation,
// calibration revision, sensor and scale. The state supplies the remembered
// range and excitation; the caller has checked the type is supported.
void applySimulatedInputMode(ChannelDescriptor& channel, MeasurementType type,
                             const SimulatedChannelState& state);

} // namespace tovrin
