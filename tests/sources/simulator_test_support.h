#pragma once

// Shared helpers of the simulator tests: a clock driven by hand, the text of
// a refusal, and a short fingerprint of a channel table to prove that a
// refused operation changed nothing.

#include "core/channel_table.h"
#include "sources/simulator.h"
#include "tests/support/manual_clock.h"

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>

namespace simtest {

using namespace std::chrono_literals;

using FakeClock = testsupport::ManualClock;

inline std::shared_ptr<FakeClock> makeClock(bool advanceOnSleep = true) {
    return testsupport::makeManualClock(advanceOnSleep);
}

// "<kind>: <text>" of what the call threw, so a test checks kind and text at once.
inline QString refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::invalid_argument& error) {
        return QStringLiteral("invalid_argument: ") + QString::fromUtf8(error.what());
    } catch (const std::logic_error& error) {
        return QStringLiteral("logic_error: ") + QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no exception");
}

inline QString invalidArgument(const char* text) {
    return QStringLiteral("invalid_argument: ") + QString::fromUtf8(text);
}

inline QString logicError(const char* text) {
    return QStringLiteral("logic_error: ") + QString::fromUtf8(text);
}

inline const tovrin::ChannelDescriptor& channelById(const std::vector<tovrin::ChannelDescriptor>& channels,
                                                    const std::string& id) {
    // A reference into the caller's own list, not into the table that finds it.
    if (const std::optional<std::size_t> position = tovrin::ChannelTable(channels).positionOf(id)) {
        return channels[*position];
    }
    throw std::out_of_range("no channel " + id);
}

// Every field a simulator operation may change, in one comparable text.
inline std::string fingerprint(const std::vector<tovrin::ChannelDescriptor>& channels) {
    std::ostringstream out;
    out.precision(17);
    for (const auto& c : channels) {
        out << c.id << '|' << static_cast<int>(c.input) << '|' << c.rate.numerator << '/' << c.rate.denominator
            << '|' << c.gain << '|' << c.sixWire << '|' << c.voltageLimit.value_or(-1) << '|'
            << c.supportedVoltageLimits.size() << '|' << c.supportedBridgeTypes.size() << '|'
            << c.bridgeExcitationVolts.value_or(-1) << '|' << c.supportedExcitationVolts.size() << '|'
            << c.inputCalibrationRevision << '|'
            << (c.measurementType ? static_cast<int>(c.measurementType->current) : -1) << '|' << c.sensor.id
            << '|' << c.sensor.name << '|' << c.sensor.serial << '|' << c.sensor.unit << '|'
            << c.sensor.bridgeSettings.has_value() << '|' << c.scale.revision << '|' << c.scale.factor << '|'
            << c.scale.valid << '|' << c.scale.points.size() << '\n';
    }
    return out.str();
}

} // namespace simtest
