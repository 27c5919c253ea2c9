// Calibration inputs come from user files and device memory: any point set,
// nameplate or series must be refused or processed without undefined
// behaviour, and an accepted calibration must hold its promises.
#include "fuzz/fuzz_require.h"
#include "core/calibration.h"
#include "core/calibration_table.h"
#include "core/envelope.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace tovrin;

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() {
        if (offset_ >= size_) {
            return 0;
        }
        return data_[offset_++];
    }

    double number() {
        double value = 0.0;
        if (size_ - offset_ >= sizeof value) {
            std::memcpy(&value, data_ + offset_, sizeof value);
            offset_ += sizeof value;
        }
        return value;
    }

    CalibrationPoints points() {
        CalibrationPoints points(byte() % 16);
        for (auto& point : points) {
            point.first = number();
            point.second = number();
        }
        return points;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

using fuzzcheck::require;

void loading(Input& in) {
    const double naturalZero = in.number();
    const bool apply = in.byte() & 1;
    CalibrationPoints points = in.points();
    try {
        points = applyNaturalZero(std::move(points), naturalZero, apply);
    } catch (const std::invalid_argument&) {
    }
    try {
        const ChannelScale scale = loadingCalibration(points, "fuzz");
        require(scale.points.size() >= 2 && scale.points.size() <= 11);
        for (std::size_t i = 1; i < scale.points.size(); ++i) {
            require(scale.points[i].first > scale.points[i - 1].first);
        }
        for (const auto& [raw, load] : scale.points) {
            require(std::isfinite(applyScale(scale, raw)));
            require(std::fabs(load) <= kMaxStoredLoad);
        }
    } catch (const std::invalid_argument&) {
    }
}

void iepe(Input& in) {
    const double frequency = in.number();
    try {
        const ChannelScale scale = iepeCalibration(in.points(), "fuzz", frequency);
        require(scale.factor > 0.0 && std::isfinite(scale.factor));
    } catch (const std::invalid_argument&) {
    }
}

void nameplates(Input& in) {
    BridgeSettings settings{in.byte(), in.number(), in.number(), static_cast<bool>(in.byte() & 1)};
    try {
        validateBridgeSensor(settings);
    } catch (const std::invalid_argument&) {
    }
    SensorInfo sensor;
    sensor.bridgeSettings = settings;
    const InputConfiguration configuration{SampleRate{4800, 1}, static_cast<std::uint16_t>(in.byte() | (in.byte() << 8)),
                                           static_cast<bool>(in.byte() & 1)};
    ratiometricScale(configuration, sensor);
    electricalScale(configuration, sensor, in.number());
    const VoltageNameplate nameplate{in.number(), in.number(), in.byte(), in.number()};
    try {
        const ChannelScale scale = voltageNameplateScale(static_cast<InputKind>(in.byte() % 4), nameplate);
        require(std::isfinite(scale.factor) && std::isfinite(scale.offset));
    } catch (const std::invalid_argument&) {
    }
}

void envelope(Input& in) {
    const std::uint64_t maxPoints = in.byte();
    std::vector<SeriesPoint> series(in.byte() | (in.byte() << 8));
    for (auto& point : series) {
        point.value = in.number();
        const std::uint8_t flags = in.byte();
        point.gap = flags & 1;
        point.overRange = (flags >> 1) & 1;
    }
    try {
        const auto reduced = minMaxEnvelope(series, maxPoints);
        require(reduced.size() <= maxPoints && reduced.empty() == series.empty());
    } catch (const std::invalid_argument&) {
        require(maxPoints < 4);
    }
}

void table(Input& in) {
    const double x = in.number();
    try {
        const CalibrationTable calibration(in.points(), InputConfiguration{SampleRate{4800, in.byte()}, 32, true}, "S");
        calibration.evaluate(InputConfiguration{SampleRate{4800, 1}, 32, true}, "S", x);
    } catch (const std::invalid_argument&) {
    } catch (const std::runtime_error&) {
    } catch (const std::out_of_range&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    switch (in.byte() % 5) {
    case 0: loading(in); break;
    case 1: iepe(in); break;
    case 2: nameplates(in); break;
    case 3: envelope(in); break;
    default: table(in); break;
    }
    return 0;
}
