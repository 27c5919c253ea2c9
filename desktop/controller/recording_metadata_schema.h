#pragma once

// What the writer and the reader of recording metadata agree on besides the
// member names: the schema versions, the input kind names and the fixed
// texts of the document.

#include "core/channel_descriptor.h"

#include <QStringView>

#include <optional>

namespace tovrin::desktop {

// The versions the reader accepts; the writer never writes version 1.
inline constexpr int kFirstRecordingMetadataVersion = 1;
inline constexpr int kLastRecordingMetadataVersion = 5;
// Calibration points were added in version 2, scales on the input voltage in
// version 3; every document the writer produces is at least version 2.
inline constexpr int kLoadingCalibrationMetadataVersion = 2;
inline constexpr int kVoltageInputScaleMetadataVersion = 3;

// Channels a document may hold.
inline constexpr qsizetype kMaxRecordingChannels = 256;

// "source" of a recording made with instruments, and on simulated devices.
inline constexpr QStringView kInstrumentSource = u"vmt620-cdc";
inline constexpr QStringView kSimulatorSource = u"simulator";

// The only condition under which an instrument's electrical table is taken.
inline constexpr QStringView kElectricalReferenceCondition = u"fixed-reference-no-monitor-compensation";

// The name of an input kind in "input".
QStringView inputKindName(InputKind kind);

// The kind a name stands for in a document of that version ("voltage" came
// with version 4, "engineering" with version 5); none otherwise.
std::optional<InputKind> inputKindFromName(QStringView name, int version);

// The first version that can hold the kind.
int firstMetadataVersionOf(InputKind kind);

} // namespace tovrin::desktop
