#pragma once

// The unit a nameplate sensitivity is shown in. The stored sensitivity is in
// mV/V for a bridge, mV per sensor unit for IEPE and voltage inputs, and mA,
// pC or % per sensor unit for engineering inputs; the user may show it in a
// smaller or larger unit (µV/V, V/V, nC, ...), whose factor to the stored
// unit is remembered per channel and input mode in the settings.

#include "core/channel_descriptor.h"
#include "desktop/panels/combo_options_model.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tovrin::desktop {

// "sensitivityUnits/" and the SHA-256 of the channel id, "/" and the
// effective measurement type.
QString sensitivityUnitSettingsKey(const ChannelDescriptor& channel);

// The remembered factor; 1 when none is stored or the stored one is not a
// number from 0.001 to 1000000.
double storedSensitivityUnitScale(const ChannelDescriptor& channel);
void storeSensitivityUnitScale(const ChannelDescriptor& channel, double factor);

// Decimals and limits of the sensitivity editor showing stored values
// divided by the factor: six decimals more one per power of ten the factor
// grows; at most ±100 mV/V (bridge) or ±1000000 per unit stored, never
// below 0 for IEPE.
struct SensitivityEditorRange {
    int decimals = 6;
    double minimum = 0.0;
    double maximum = 0.0;
};
SensitivityEditorRange sensitivityEditorRange(InputKind kind, double factor);

// The symbol of a sensor unit code as the nameplate shows it: a bridge's the
// unit table's own, other inputs' the display symbol; empty for no unit.
QString nameplateUnitSymbol(InputKind kind, std::uint32_t unitCode);

// Appends "unit/denominator" (the unit alone for an empty denominator) with
// the factor as its data.
void appendUnitChoice(const QString& denominator, QList<ComboOption>& choices, const QString& unit, double factor);

// The sensitivity units offered for an input and sensor unit; the first has
// factor 1. type: the channel's measurement type, when it reports one.
QList<ComboOption> sensitivityUnitChoices(InputKind kind, std::optional<MeasurementType> type,
                                          std::uint32_t unitCode);

} // namespace tovrin::desktop
