/*
 * Gives a test one scripted instrument and a source that talks to it, both on the same manual
 * clock. Endpoint and duplicate flag must be set before connect(), which passes on their values at
 * that moment. Each connect() builds a new source, owned by the caller, on the same instrument.
 */
#pragma once

// A scripted instrument with its clock, and the source connected to it.

#include "sources/vmt620/source.h"
#include "tests/support/fake_instrument.h"
#include "tests/support/manual_clock.h"

#include <memory>
#include <string>

namespace vmt620_test {

struct SourceBench {
    // Must stay above instrument: members initialize in declaration order, and instrument's
    // initializer takes this clock.
    std::shared_ptr<testsupport::ManualClock> clock = testsupport::makeManualClock();
    std::shared_ptr<testsupport::FakeInstrument> instrument = testsupport::makeFakeInstrument(clock);
    tovrin::vmt620::SerialEndpoint endpoint{"/dev/ttyACM0", "USB1"};
    bool duplicateUsbIdentity = false;

    void firmware(std::uint8_t major, std::uint8_t minor, std::uint8_t patch) {
        instrument->state.identity.firmwareMajor = major;
        instrument->state.identity.firmwareMinor = minor;
        instrument->state.identity.firmwarePatch = patch;
    }

    std::unique_ptr<tovrin::vmt620::Source> connect() {
        return std::make_unique<tovrin::vmt620::Source>(instrument->transport(), endpoint, duplicateUsbIdentity,
                                                        clock);
    }
};

} // namespace vmt620_test
