// Acquisition of the instrument source. Streaming is not offered yet: the
// input configuration and the acquisition operations refuse, and the stop
// sequence, which destruction runs, finds nothing to stop.
#include "sources/vmt620/source.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr const char* kAcquisitionUnavailable = "VMT620 采集功能尚未提供";

} // namespace

void Source::configureInput(const std::string&, const InputConfiguration&) {
    throw std::logic_error(kAcquisitionUnavailable);
}

void Source::start() {
    throw std::logic_error(kAcquisitionUnavailable);
}

std::vector<SampleBlockPtr> Source::read() {
    throw std::logic_error(kAcquisitionUnavailable);
}

void Source::stop() {
    throw std::logic_error(kAcquisitionUnavailable);
}

void Source::stopLocked() {
    if (!streaming_) {
        return;
    }
    streaming_ = false;
    if (keepExcitation_ && features_.electricalTables) {
        // The preheat stop, retried once on a clean line before giving up on it.
        for (int attempt = 0; attempt < 2; ++attempt) {
            frameQueue_.clear();
            if (attempt > 0) {
                splitterBuffer_.clear();
            }
            try {
                transact(command::stopKeepingExcitation);
                configuration_.acquiring = false;
                configuration_.excitationOn = true;
                drainAfterStop();
                return;
            } catch (...) {
            }
        }
        keepExcitation_ = false;
    }
    // The ordinary stop always ends idle, whatever the instrument answers.
    clearReceiveState();
    try {
        transact(command::stopAcquisition);
    } catch (...) {
    }
    try {
        transact(command::switchExcitation, 0);
    } catch (...) {
    }
    configuration_.acquiring = false;
    configuration_.excitationOn = false;
    drainAfterStop();
}

void Source::drainAfterStop() {
    for (int reads = 0; reads < 8; ++reads) {
        try {
            if (transport_->read().empty()) {
                break;
            }
        } catch (...) {
            break;
        }
    }
    clearReceiveState();
}

void Source::clearReceiveState() {
    frameQueue_.clear();
    splitterBuffer_.clear();
}

} // namespace tovrin::vmt620
