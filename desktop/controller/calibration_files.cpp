/*
 * Moves JSON objects between memory and the archive's files. A read goes from the existence test
 * through the size-bounded load to the parser, and the file kind decides whether a failure throws
 * or yields an empty object. A write prepares the folder and the whole text first, then replaces
 * the target in one commit.
 */
#include "desktop/controller/calibration_files.h"

#include "core/translation.h"
#include "desktop/controller/calibration_file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <optional>
#include <stdexcept>

namespace tovrin::desktop {
namespace {

[[noreturn]] void refuse(CalibrationFileKind kind) {
    switch (kind) {
    case CalibrationFileKind::nameplate: throw std::runtime_error(trStdString("无法读取电压传感器铭牌参数"));
    case CalibrationFileKind::voltageCalibration: throw std::runtime_error(trStdString("无法读取电压输入标定档"));
    default: throw std::runtime_error(trStdString("无法读取本机标定档案，或档案过大"));
    }
}

// The bytes of the file, or none when it cannot be opened, cannot be read or
// is larger than the limit. The size is checked on what was read as well, for
// files whose reported size is not their length.
std::optional<QByteArray> boundedContent(QFile& file) {
    // A file of exactly 65536 bytes still passes; one more byte is refused.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCalibrationFileBytes) {
        return std::nullopt;
    }
    // Asking for one byte beyond the limit tells a file that is too long from one that just fits.
    const QByteArray bytes = file.read(kMaxCalibrationFileBytes + 1);
    // A failed read can also return an empty array, so the error state is what tells it from an
    // empty file.
    if (bytes.size() > kMaxCalibrationFileBytes || file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

QJsonObject parseCalibrationDocument(const QByteArray& text) {
    // Broken JSON and a top-level array both give an empty object here; the parse error is
    // dropped.
    return QJsonDocument::fromJson(text).object();
}

QJsonObject readCalibrationDocument(const QString& path, CalibrationFileKind kind) {
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    const std::optional<QByteArray> content = boundedContent(file);
    if (!content) {
        if (kind == CalibrationFileKind::multipointSettings) {
            return {};
        }
        refuse(kind);
    }
    QJsonObject document = parseCalibrationDocument(*content);
    // A literal "{}" is refused too. For the other kinds an empty object passes, and the caller
    // can't tell it from a missing file.
    if (document.isEmpty() && kind == CalibrationFileKind::voltageCalibration) {
        refuse(kind);
    }
    return document;
}

QJsonObject readVoltageCalibrationFile(const ChannelDescriptor& channel) {
    return readCalibrationDocument(calibrationFilePath(channel), CalibrationFileKind::voltageCalibration);
}

void writeCalibrationFile(const QString& path, const QJsonObject& document) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        throw std::runtime_error(trStdString("无法创建标定文件夹"));
    }
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    // The order matters: a short write skips the commit, and the save-file then discards its
    // temporary data when destroyed.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw std::runtime_error(trStdString("标定文件保存失败"));
    }
}

} // namespace tovrin::desktop
