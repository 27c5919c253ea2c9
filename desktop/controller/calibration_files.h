#pragma once

// Reading and writing the calibration archive's JSON files. Reads are bounded
// (the files are small and come from disk, where anything may sit) and never
// create the folder; writes replace a file only after the new content is
// complete, so a failed save keeps the previous calibration.

#include "core/channel_descriptor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tovrin::desktop {

// Larger files are refused unread.
inline constexpr qint64 kMaxCalibrationFileBytes = 65536;

// Which file a read is for: it decides the words of a refusal.
enum class CalibrationFileKind {
    nameplate,          // "无法读取电压传感器铭牌参数"
    localArchive,       // simulated-bridge nameplate, bridge loading file, device copy:
                        // "无法读取本机标定档案，或档案过大"
    voltageCalibration, // IEPE or voltage-input curve: "无法读取电压输入标定档"
    multipointSettings, // no refusal: an unreadable or oversized file reads as absent
};

// The JSON object of a file's text; empty when the text is not a JSON object.
QJsonObject parseCalibrationDocument(const QByteArray& text);

// The object of the file at path, or an empty object when the file does not
// exist or its text is not a JSON object. A file that cannot be opened or is
// larger than kMaxCalibrationFileBytes throws runtime_error with the kind's
// translated words (multipoint settings read as empty instead). A voltage-input
// curve file that is there but holds no usable object is refused as well.
QJsonObject readCalibrationDocument(const QString& path, CalibrationFileKind kind);

// The channel's IEPE or voltage-input curve file (default suffix).
QJsonObject readVoltageCalibrationFile(const ChannelDescriptor& channel);

// Creates the file's folder with its parents (runtime_error "无法创建标定文件夹")
// and writes the object as indented JSON through a save-file that replaces the
// old file only on commit (runtime_error "标定文件保存失败"). Texts translated.
void writeCalibrationFile(const QString& path, const QJsonObject& document);

} // namespace tovrin::desktop
