// Instruments on scripted serial ports: an enumerator whose listing the test
// sets (failing or held back on demand) and a transport factory that opens
// the fake instrument plugged in at a path and counts the ports left open.
#pragma once

#include "controller_rig.h"
#include "desktop/controller/controller.h"
#include "sources/vmt620/teds.h"
#include "tests/support/fake_instrument.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedPorts : public std::enable_shared_from_this<ScriptedPorts> {
public:
    // The clock the instruments advance while they have nothing to say: the
    // controller's own, so that time-outs pass without waiting.
    void useClock(std::shared_ptr<ManualClock> clock) { clock_ = std::move(clock); }

    // An instrument at the path, listed from now on.
    std::shared_ptr<FakeInstrument> plug(const std::string& path, const std::string& usbSerial,
                                         const std::string& serialNumber = "S1", std::uint8_t patch = 15) {
        auto instrument = makeFakeInstrument(clock_);
        instrument->state.identity.serialNumber = serialNumber;
        instrument->state.identity.firmwarePatch = patch;
        const std::lock_guard lock(mutex_);
        instruments_[path] = instrument;
        listing_.push_back({path, usbSerial});
        return instrument;
    }
    // Listed again after an unplug.
    void replug(const std::string& path, const std::string& usbSerial) {
        const std::lock_guard lock(mutex_);
        listing_.push_back({path, usbSerial});
    }
    void unplug(const std::string& path) {
        const std::lock_guard lock(mutex_);
        std::erase_if(listing_, [&](const tovrin::vmt620::SerialEndpoint& e) { return e.devicePath == path; });
    }
    void failEnumerationWith(std::optional<std::string> text) {
        const std::lock_guard lock(mutex_);
        failure_ = std::move(text);
    }
    // The next enumeration takes its listing, then waits until released.
    void holdNextEnumeration() {
        const std::lock_guard lock(mutex_);
        holdNext_ = true;
        released_ = false;
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    // Blocks until an enumeration is held.
    void waitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }

    std::vector<tovrin::vmt620::SerialEndpoint> enumerate() {
        std::unique_lock lock(mutex_);
        ++enumerations_;
        if (failure_) {
            throw std::runtime_error(*failure_);
        }
        std::vector<tovrin::vmt620::SerialEndpoint> listing = listing_;
        if (holdNext_) {
            holdNext_ = false;
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            holding_ = false;
        }
        return listing;
    }

    tovrin::vmt620::TransportPtr open(const tovrin::vmt620::SerialEndpoint& endpoint) {
        const std::lock_guard lock(mutex_);
        const auto found = instruments_.find(endpoint.devicePath);
        if (found == instruments_.end()) {
            throw std::runtime_error("无法打开串口");
        }
        opened_.push_back(endpoint.devicePath);
        return std::make_unique<CountedTransport>(found->second->transport(), openPorts_);
    }

    tovrin::desktop::Controller::PortEnumerator enumerator() {
        return [self = shared_from_this()] { return self->enumerate(); };
    }
    tovrin::desktop::Controller::TransportFactory factory() {
        return [self = shared_from_this()](const tovrin::vmt620::SerialEndpoint& e) { return self->open(e); };
    }

    int openPorts() const { return *openPorts_; }
    std::vector<std::string> opened() const {
        const std::lock_guard lock(mutex_);
        return opened_;
    }
    int enumerations() const {
        const std::lock_guard lock(mutex_);
        return enumerations_;
    }

private:
    class CountedTransport final : public tovrin::vmt620::Transport {
    public:
        CountedTransport(tovrin::vmt620::TransportPtr inner, std::shared_ptr<int> open)
            : inner_(std::move(inner)), open_(std::move(open)) {
            ++*open_;
        }
        ~CountedTransport() override { --*open_; }
        void write(const std::uint8_t* data, std::size_t size) override { inner_->write(data, size); }
        std::vector<std::uint8_t> read() override { return inner_->read(); }

    private:
        tovrin::vmt620::TransportPtr inner_;
        std::shared_ptr<int> open_;
    };

    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<tovrin::vmt620::SerialEndpoint> listing_;
    std::map<std::string, std::shared_ptr<FakeInstrument>> instruments_;
    std::optional<std::string> failure_;
    bool holdNext_ = false;
    bool holding_ = false;
    bool released_ = false;
    int enumerations_ = 0;
    std::vector<std::string> opened_;
    std::shared_ptr<int> openPorts_ = std::make_shared<int>(0);
};

// A load cell's TEDS: serial, 2 mV/V, 0 to 1000 N.
inline FakeTeds loadCellTeds(std::uint32_t serial, double sensitivity = 2.0) {
    tovrin::vmt620::TedsImageSpec spec;
    spec.manufacturerId = 14000;
    spec.modelNumber = 1234;
    spec.serialNumber = serial;
    spec.manufacturerText = "TOVRIN";
    spec.modelText = "LC-500";
    spec.unitCode = 4;
    spec.physicalMin = 0;
    spec.physicalMax = 1000;
    spec.sensitivityMvPerV = sensitivity;
    spec.bridgeType = 2;
    spec.bridgeImpedanceOhms = 350;
    spec.excitationNominalVolts = 5;
    spec.excitationMinVolts = 1;
    spec.excitationMaxVolts = 10;
    return FakeTeds{0, 0, serial, tovrin::vmt620::encodeTeds(spec)};
}

// A sensor without TEDS memory.
inline FakeTeds noTeds() {
    return FakeTeds{2, 0, 0, {}};
}

// A controller whose instruments sit on scripted ports.
class InstrumentRig {
public:
    explicit InstrumentRig(RigOptions options = {}) : ports(std::make_shared<ScriptedPorts>()), rig(withPorts(options)) {
        ports->useClock(rig.clock);
    }

    tovrin::desktop::Controller& controller() { return *rig.controller; }
    // One port-monitor cycle: a tick starts the enumeration, the next one
    // evaluates it.
    void monitorCycle() {
        using tovrin::desktop::ControllerProbe;
        if (!ControllerProbe::enumerationPending(controller())) {
            ControllerProbe::checkDevicePorts(controller());
        }
        ControllerProbe::waitForEnumeration(controller());
        ControllerProbe::checkDevicePorts(controller());
    }

    std::shared_ptr<ScriptedPorts> ports;
    ControllerRig rig;

private:
    RigOptions withPorts(RigOptions options) {
        options.portEnumerator = ports->enumerator();
        options.transportFactory = ports->factory();
        return options;
    }
};

// The device paths of the connected instruments, in the controller's order.
inline std::vector<std::string> connectedPaths(tovrin::desktop::Controller& controller) {
    std::vector<std::string> paths;
    for (const tovrin::desktop::DeviceListEntry& entry : controller.connectedDevices()) {
        paths.push_back(entry.devicePath);
    }
    return paths;
}

} // namespace testsupport
