/*
 * Makes one attempt to find the remembered instrument among the listed ports and connect it. The
 * object does no waiting or repeating; it keeps the remembered endpoint and the attempt count
 * between calls. That count only rises here, so restart has to be called for each new wake.
 */
#include "desktop/controller/wake_reconnection.h"

#include <exception>

namespace tovrin::desktop {

WakeReconnection::Attempt WakeReconnection::attempt(const Enumerator& enumerate, const Connector& connect) {
    Attempt result;
    if (!remembered_ || remembered_->usbSerialNumber.empty()) {
        // Without a serial number any instrument could be taken for it.
        result.outcome = Outcome::GiveUp;
        return result;
    }
    // Counted before listing, so a failed enumeration uses up an attempt as well.
    ++attempts_;
    std::vector<vmt620::SerialEndpoint> matching;
    try {
        if (enumerate) {
            for (vmt620::SerialEndpoint& endpoint : enumerate()) {
                if (endpoint.usbSerialNumber == remembered_->usbSerialNumber) {
                    matching.push_back(std::move(endpoint));
                }
            }
        }
    } catch (const std::exception& error) {
        result.enumerationFailure = error.what();
        if (result.enumerationFailure.empty()) {
            result.enumerationFailure = "Port enumeration failed";
        }
        // A partly filled list might hold exactly one match by chance and lead to a connection.
        matching.clear();
    }
    // Two ports with the number cannot tell which is the instrument.
    if (matching.size() == 1 && connect(matching.front().devicePath)) {
        result.outcome = Outcome::Connected;
        return result;
    }
    // Failures 1 to 14 ask for another try and the 15th gives up; a success on the 15th has
    // already returned.
    result.outcome = attempts_ >= kMaxAttempts ? Outcome::GiveUp : Outcome::TryAgain;
    return result;
}

} // namespace tovrin::desktop
