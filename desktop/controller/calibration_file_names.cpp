/*
 * Composes the paths of a channel's archive files as text, without creating or opening anything.
 * calibrationFilePath joins the folder, the hashed sensor identity and a suffix, and the other
 * path functions go through it: the nameplate swaps in its own suffix, while settings, device copy
 * and pending file append theirs to the whole path. No state is kept, so a change of the
 * environment variable shows in the next path built.
 */
#include "desktop/controller/calibration_file_names.h"

#include "desktop/controller/settings_keys.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tovrin::desktop {
namespace {

// The range a voltage-type input's curve is bound to; 10 V is the instrument's
// default and carries no mark in the file name.
constexpr double kUnmarkedVoltageRange = 10.0;

// The code of the bridge measurement type, for channels that report none.
constexpr int kBridgeMeasurementTypeCode = 3;

// 5 V gives ".5v" and 2.5 V gives ".2.5v"; a channel without a limit counts as 10 V and gives
// nothing.
QString rangeInfix(const ChannelDescriptor& channel) {
    const double range = channel.voltageLimit.value_or(kUnmarkedVoltageRange);
    if (range == kUnmarkedVoltageRange) {
        return {};
    }
    return QLatin1Char('.') + QString::number(range, 'g', 10) + QLatin1Char('v');
}

// Carries no range mark, so one nameplate serves a sensor on every voltage range, unlike its
// curves.
QString nameplateSuffix(const ChannelDescriptor& channel) {
    switch (channel.input) {
    case InputKind::iepe: return QStringLiteral(".iepe-nameplate.json");
    case InputKind::voltage:
        return channel.directVoltage ? QStringLiteral(".voltage-nameplate.json")
                                     : QStringLiteral(".lvdt-nameplate.json");
    default: break;
    }
    // The enum's numeric value becomes part of the file name, so renumbering it would leave stored
    // nameplates unfound.
    const int type = channel.measurementType ? static_cast<int>(channel.measurementType->current)
                                             : kBridgeMeasurementTypeCode;
    return QStringLiteral(".input-%1-nameplate.json").arg(type);
}

} // namespace

QString calibrationFolder() {
    const QString configured = qEnvironmentVariable(kCalibrationDirVariable);
    if (!configured.isEmpty()) {
        return configured;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/calibrations");
}

QString sensorIdentityKey(const ChannelDescriptor& channel) {
    // The slash keeps id "a1" with serial "2" apart from id "a" with serial "12". Changing this
    // text changes every file name.
    const std::string identity = channel.id + '/' + channel.sensor.serial;
    return sha256Hex(QByteArrayView(identity.data(), static_cast<qsizetype>(identity.size())));
}

QString defaultCalibrationSuffix(const ChannelDescriptor& channel) {
    if (channel.input == InputKind::iepe) {
        return rangeInfix(channel) + QStringLiteral(".iepe-points.json");
    }
    if (channel.input == InputKind::voltage) {
        return rangeInfix(channel) +
               (channel.directVoltage ? QStringLiteral(".voltage-points.json") : QStringLiteral(".lvdt.json"));
    }
    // Every input other than IEPE and voltage ends here, and its name never carries a range.
    switch (channel.bridgeType) {
    case BridgeType::half: return QStringLiteral(".half-bridge.json");
    case BridgeType::quarter: return QStringLiteral(".quarter-bridge.json");
    default: return QStringLiteral(".json");
    }
}

QString calibrationFilePath(const ChannelDescriptor& channel, QStringView suffix) {
    const QString name = sensorIdentityKey(channel) +
                         (suffix.isEmpty() ? defaultCalibrationSuffix(channel) : suffix.toString());
    return QDir(calibrationFolder()).filePath(name);
}

QString nameplateFilePath(const ChannelDescriptor& channel) {
    // The temporary suffix lives until the call returns, which is long enough for the view taken
    // of it.
    return calibrationFilePath(channel, nameplateSuffix(channel));
}

QString multipointSettingsFilePath(const ChannelDescriptor& channel) {
    // Appending to the full name keeps separate settings per range, as in
    // "<key>.5v.iepe-points.json.multipoint-settings.json".
    return calibrationFilePath(channel) + kMultipointSettingsSuffix.toString();
}

QString deviceVoltageCopyFilePath(const ChannelDescriptor& channel) {
    return calibrationFilePath(channel) + kDeviceVoltageCopySuffix.toString();
}

QString pendingCalibrationFilePath(const ChannelDescriptor& channel) {
    return calibrationFilePath(channel) + kPendingSuffix.toString();
}

QString storedBridgeCalibrationFilePath(const ChannelDescriptor& channel, bool realDevices) {
    if (realDevices) {
        const QString copy = deviceVoltageCopyFilePath(channel);
        // Only existence is tested, at this moment; the copy's content is left to whoever reads
        // it.
        if (QFileInfo::exists(copy)) {
            return copy;
        }
    }
    return calibrationFilePath(channel);
}

} // namespace tovrin::desktop
