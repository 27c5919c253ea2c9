#pragma once

// The reconnection of the one instrument that was connected before the
// system slept. After wake the instrument comes back under a new device path
// or not at all, so it is found by its USB serial number; an attempt connects
// only when exactly one listed port carries that number. The controller runs
// one attempt 500 ms after wake and then one a second, and gives up after
// kMaxAttempts.

#include "sources/vmt620/serial_endpoint.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::desktop {

class WakeReconnection {
public:
    static constexpr std::uint32_t kMaxAttempts = 15;
    static constexpr int kFirstAttemptDelayMs = 500;
    static constexpr int kAttemptIntervalMs = 1000;

    using Enumerator = std::function<std::vector<vmt620::SerialEndpoint>()>;
    // Connects the instrument at the device path; false when that failed.
    using Connector = std::function<bool(const std::string& devicePath)>;

    enum class Outcome {
        Connected,
        TryAgain,
        GiveUp, // no serial number to look for, or the last attempt failed
    };
    struct Attempt {
        Outcome outcome = Outcome::TryAgain;
        // Why listing the ports failed; empty when it did not.
        std::string enumerationFailure;
    };

    void remember(std::optional<vmt620::SerialEndpoint> endpoint) { remembered_ = std::move(endpoint); }
    const std::optional<vmt620::SerialEndpoint>& remembered() const { return remembered_; }
    void forget() { remembered_.reset(); }

    // A new wake: the attempts count from zero again.
    void restart() { attempts_ = 0; }
    std::uint32_t attempts() const { return attempts_; }

    // One attempt; needs a remembered instrument.
    Attempt attempt(const Enumerator& enumerate, const Connector& connect);

private:
    std::optional<vmt620::SerialEndpoint> remembered_;
    std::uint32_t attempts_ = 0;
};

} // namespace tovrin::desktop
