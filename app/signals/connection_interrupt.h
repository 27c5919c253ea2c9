#pragma once

// Connecting an instrument runs before the event loop and waits on the
// instrument's answers, up to the connection's time-out when none come: a
// termination signal then would only be seen once the wait is over. The
// instrument links made through this interrupt stop at once when a signal
// has arrived while the connection is under way: their next read or write
// fails, and the connection with it. Once the connection is made they carry
// on as made, and a signal is handled by the event loop.

#include "desktop/controller/controller.h"

#include <atomic>
#include <memory>

namespace tovrin::desktop {

class ConnectionInterrupt {
public:
    ConnectionInterrupt();

    // Instrument links opened by factory that give way to a signal while
    // the connection is under way.
    Controller::TransportFactory interruptible(Controller::TransportFactory factory) const;

    // From now on (until release) a termination signal stops the links.
    void arm() { armed_->store(true); }
    void release() { armed_->store(false); }

private:
    std::shared_ptr<std::atomic<bool>> armed_;
};

} // namespace tovrin::desktop
