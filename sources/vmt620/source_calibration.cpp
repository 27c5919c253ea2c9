// The user calibration the instrument stores: writing it point by point and
// reading it back.
#include "sources/vmt620/source.h"

#include "core/calibration.h"

#include <cmath>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kPointsBeforeElevenPointFirmware = 10;

// The instrument stores loads in thousandths.
std::int32_t storedLoad(double load) {
    // llround rounds to the nearest thousandth, halves away from zero, so a load of 12.3456 is
    // stored as 12346. The result is a signed 32-bit count, which limits loads to about 2147483
    // either way.
    return static_cast<std::int32_t>(std::llround(load * 1000.0));
}

} // namespace

void Source::writeCalibration(const CalibrationPoints& points, std::uint32_t calibrationMode) {
    if (calibrationMode < 1 || calibrationMode > 3 || streaming_) {
        throw std::logic_error("请先停止采集，并选择有效标定方向");
    }
    // From here on the table returned by loadingCalibration is used, not the caller's list, so the
    // point limit below counts the returned points.
    CalibrationPoints table = loadingCalibration(points, "device-user-calibration").points;
    if (!features_.elevenPointCalibration && table.size() > kPointsBeforeElevenPointFirmware) {
        throw std::logic_error("当前固件最多保存 10 点；双向每方向 6 点（共用零点）需要升级到 0.17.8");
    }
    // What the instrument can hold must still be a usable calibration.
    for (CalibrationPoint& point : table) {
        // Both columns are rounded to what the wire carries before anything is sent. The
        // comparison after the write is exact, and an unrounded 12.3456 could never equal the
        // 12.346 that comes back.
        point.first = std::round(point.first);
        point.second = static_cast<double>(storedLoad(point.second)) / 1000.0;
    }
    // Called for its checks alone; the result is dropped. Rounding can make different points
    // equal, such as raw 100.2 and 100.4 both becoming 100, so the first pass says nothing about
    // the rounded table.
    loadingCalibration(table, "validate-quantized");

    try {
        transact(command::beginUserCalibration, static_cast<std::uint32_t>(table.size()), calibrationMode);
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Going through int32_t first keeps the sign as two's complement: a raw value of -1
            // travels as 0xFFFFFFFF. Converting a negative double straight to an unsigned type
            // would be undefined.
            transact(command::userCalibrationPoint, static_cast<std::uint32_t>(i),
                     static_cast<std::uint32_t>(static_cast<std::int32_t>(table[i].first)),
                     static_cast<std::uint32_t>(storedLoad(table[i].second)));
        }
        transact(command::commitUserCalibration);
    } catch (...) {
        // A failure at any step, the commit included, tries to abort the write. An error from the
        // abort itself is swallowed so that the caller sees the original one.
        try {
            transact(command::abortUserCalibration);
        } catch (...) {
        }
        throw;
    }

    // This read is outside the try block: the commit has gone through by now, so a mismatch is
    // reported without an abort.
    const CalibrationPoints stored = readCalibrationPoints();
    if (stored.size() != table.size()) {
        throw std::runtime_error("标定写入后读回点数不一致");
    }
    // Exact comparison of doubles works because both sides are whole thousandths divided by
    // 1000.0.
    if (stored != table) {
        throw std::runtime_error("标定写入后读回内容不一致");
    }
}

CalibrationFrame Source::readCalibrationFrame() {
    refuseWhileStreaming("请先停止采集再读取标定");
    return parseCalibrationFrame(transact(features_.elevenPointCalibration ? command::readCalibrationTable
                                                                           : command::readUserCalibration));
}

CalibrationPoints Source::readCalibrationPoints() {
    const CalibrationFrame frame = readCalibrationFrame();
    // Stricter than readCalibrationTable: only state 1 passes, and the frame's gain and rate must
    // equal those the bridge channel has now. A calibration made under other conditions is
    // refused, not converted.
    if (frame.state != 1 || frame.gain != bridgeChannel_.gain ||
        !sameSampleRate(SampleRate{frame.rateMsps, 1000}, bridgeChannel_.rate)) {
        throw std::runtime_error("设备没有有效标定，或标定条件已变化");
    }
    CalibrationPoints points;
    points.reserve(frame.points.size());
    for (const auto& [raw, thousandths] : frame.points) {
        points.emplace_back(raw, thousandths / 1000.0);
    }
    return points;
}

DeviceCalibrationTable Source::readCalibrationTable() {
    const CalibrationFrame frame = readCalibrationFrame();
    DeviceCalibrationTable table;
    // State 2 counts as valid here too, and gain and rate are handed over without comparing them
    // with the channel. The points stay in the frame's integer form, so loads are still
    // thousandths.
    table.valid = frame.state == 1 || frame.state == 2;
    table.direction = frame.direction;
    table.gain = frame.gain;
    table.sixWire = frame.sixWire;
    table.rate = SampleRate{frame.rateMsps, 1000};
    table.points = frame.points;
    return table;
}

} // namespace tovrin::vmt620
