/*
 * Wraps the links that a transport factory makes, so that a read or write first checks for a
 * termination signal and throws if one has arrived while the interrupt is armed. The interrupt and
 * its links share one atomic flag, so arming or releasing also reaches links already made. A call
 * already waiting inside the wrapped link is not cut short.
 */
#include "app/signals/connection_interrupt.h"

#include "app/signals/termination_signals.h"
#include "core/translation.h"

#include <stdexcept>

namespace tovrin::desktop {

namespace {

class InterruptibleTransport : public vmt620::Transport {
public:
    InterruptibleTransport(vmt620::TransportPtr link, std::shared_ptr<std::atomic<bool>> armed)
        : link_(std::move(link)), armed_(std::move(armed)) {}

    void write(const std::uint8_t* data, std::size_t size) override {
        stopIfSignalled();
        link_->write(data, size);
    }

    std::vector<std::uint8_t> read() override {
        stopIfSignalled();
        return link_->read();
    }

private:
    void stopIfSignalled() const {
        if (armed_->load() && terminationSignalArrived()) {
            throw std::runtime_error(trStdString("仪器连接被信号中断"));
        }
    }

    vmt620::TransportPtr link_;
    std::shared_ptr<std::atomic<bool>> armed_;
};

} // namespace

ConnectionInterrupt::ConnectionInterrupt() : armed_(std::make_shared<std::atomic<bool>>(false)) {}

Controller::TransportFactory ConnectionInterrupt::interruptible(Controller::TransportFactory factory) const {
    // Captures the flag's shared pointer, not this object: factory and links may outlive the
    // ConnectionInterrupt.
    return [factory = std::move(factory), armed = armed_](const vmt620::SerialEndpoint& endpoint) -> vmt620::TransportPtr {
        vmt620::TransportPtr link = factory(endpoint);
        // A null link goes back unwrapped; the wrapper would dereference it.
        if (!link) {
            return link;
        }
        return std::make_unique<InterruptibleTransport>(std::move(link), armed);
    };
}

} // namespace tovrin::desktop
