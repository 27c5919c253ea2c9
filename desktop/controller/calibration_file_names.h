#pragma once

// Where the calibration archive keeps a channel's files. Every file of a
// channel begins with the key of the sensor identity (channel id and sensor
// serial), so a different sensor on the same channel addresses other files;
// the rest of the name says which kind of file it is and, for IEPE and
// voltage inputs, on which voltage range the curve was taken.

#include "core/channel_descriptor.h"

#include <QString>
#include <QStringView>

namespace tovrin::desktop {

// Environment variable that moves the archive elsewhere (tests, portable use).
inline constexpr const char* kCalibrationDirVariable = "TOVRIN_CALIBRATION_DIR";

// Names appended to a channel's whole calibration file path.
inline constexpr QStringView kMultipointSettingsSuffix = u".multipoint-settings.json";
inline constexpr QStringView kDeviceVoltageCopySuffix = u".voltage.json";
inline constexpr QStringView kPendingSuffix = u".pending";
// Suffix of the nameplate kept for a simulated bridge sensor.
inline constexpr QStringView kSimulatedBridgeNameplateSuffix = u".sim-bridge-nameplate.json";

// The archive folder: TOVRIN_CALIBRATION_DIR when it is set and not empty,
// else the application's writable data location + "/calibrations". Nothing
// is created.
QString calibrationFolder();

// Lower-case hexadecimal SHA-256 of "<channel id>/<sensor serial>".
QString sensorIdentityKey(const ChannelDescriptor& channel);

// The suffix of the channel's calibration file: ".json", ".half-bridge.json"
// or ".quarter-bridge.json" by bridge type; ".iepe-points.json" for an IEPE
// input; ".voltage-points.json" (direct voltage) or ".lvdt.json"
// (displacement) for a voltage input. IEPE and voltage inputs off the 10 V
// range get the range in front, as in ".5v.iepe-points.json".
QString defaultCalibrationSuffix(const ChannelDescriptor& channel);

// Folder + "/" + identity key + suffix; an empty suffix selects
// defaultCalibrationSuffix.
QString calibrationFilePath(const ChannelDescriptor& channel, QStringView suffix = {});

// The nameplate file: ".iepe-nameplate.json" (IEPE), ".voltage-nameplate.json"
// (direct voltage), ".lvdt-nameplate.json" (displacement), otherwise
// ".input-<measurement type>-nameplate.json" with the channel's measurement
// type when it reports one and 3 when not.
QString nameplateFilePath(const ChannelDescriptor& channel);

// The calibration file path followed by ".multipoint-settings.json",
// ".voltage.json" (the local copy of an instrument's voltage-loading curve) or
// ".pending" (a bridge loading file being written).
QString multipointSettingsFilePath(const ChannelDescriptor& channel);
QString deviceVoltageCopyFilePath(const ChannelDescriptor& channel);
QString pendingCalibrationFilePath(const ChannelDescriptor& channel);

// The file holding a bridge channel's curve: with real instruments the local
// copy of the instrument's voltage-loading curve when that file exists,
// otherwise the calibration file.
QString storedBridgeCalibrationFilePath(const ChannelDescriptor& channel, bool realDevices);

} // namespace tovrin::desktop
