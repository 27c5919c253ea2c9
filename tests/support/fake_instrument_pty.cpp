// A VMT620 on a pseudo-terminal, so that the program's hardware modes run end
// to end without an instrument: the program opens the terminal's slave side
// as it opens the instrument's port, and this process serves the scripted
// FakeInstrument on the master side, streaming sample frames at the
// instrument's configured rate on the wall clock while it acquires.
//
// Prints the slave's path on the first line of standard output, then serves
// until standard input closes (or it is killed); then prints the sensor
// nameplate the instrument stores, as
//   nameplate configured=1 unit=4 direction=0 serial=1234 sensitivity=2000000 range=1000000
//
// Options:
//   --hang-up-after-ms N          the line drops N ms after acquisition starts
//   --stall-after-ms N            the samples stop coming N ms after acquisition
//                                 starts; the line stays up and answers
//   --refuse-sensor-write once|always
//                                 the sensor settings write is refused
//   --no-sensor-settings          the channel has no sensor settings
//   --teds                        a load cell with TEDS memory is plugged in
//                                 (1.5 mV/V, 0 to 500 N), its pages readable
//   --hold-sensor-write           the first sensor settings write is answered
//                                 only once a line arrives on standard input;
//                                 "sensor write held" on standard output says
//                                 that it came
#include "sources/vmt620/teds.h"
#include "tests/support/fake_instrument.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using WallClock = std::chrono::steady_clock;
using testsupport::Bytes;
using testsupport::FakeSampleFrame;

constexpr std::uint8_t kWriteSensorSettings = 20;
constexpr std::uint8_t kRefusedCode = 3;
// Below this rate electrical frames carry one sample each, from bank 0.
constexpr double kSlowRateHz = 60.0;
constexpr std::size_t kFastSamplesPerFrame = 15;
constexpr std::size_t kRawSamplesPerFrame = 32;
constexpr int kIdlePollMs = 20;

struct Options {
    std::optional<long> hangUpAfterMs;
    std::optional<long> stallAfterMs;
    int sensorRefusals = 0; // -1: always
    bool noSensorSettings = false;
    bool teds = false;
    bool holdSensorWrite = false;
};

[[noreturn]] void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--hang-up-after-ms N] [--stall-after-ms N] [--refuse-sensor-write once|always] "
                 "[--no-sensor-settings] "
                 "[--teds] [--hold-sensor-write]\n",
                 program);
    std::exit(2);
}

Options parseOptions(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--hang-up-after-ms" && hasValue) {
            options.hangUpAfterMs = std::strtol(argv[++i], nullptr, 10);
        } else if (option == "--stall-after-ms" && hasValue) {
            options.stallAfterMs = std::strtol(argv[++i], nullptr, 10);
        } else if (option == "--refuse-sensor-write" && hasValue) {
            const std::string how = argv[++i];
            if (how != "once" && how != "always") {
                usage(argv[0]);
            }
            options.sensorRefusals = how == "once" ? 1 : -1;
        } else if (option == "--no-sensor-settings") {
            options.noSensorSettings = true;
        } else if (option == "--teds") {
            options.teds = true;
        } else if (option == "--hold-sensor-write") {
            options.holdSensorWrite = true;
        } else {
            usage(argv[0]);
        }
    }
    return options;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fake_instrument_pty: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// The pair, with the slave kept open and raw from the start, so that nothing
// the program writes before it configures the line is echoed back to it, and
// the line does not hang up between the program's opens.
struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    std::string slavePath;

    PseudoTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            fail("pseudo-terminal");
        }
        const char* name = ::ptsname(master);
        if (name == nullptr) {
            fail("ptsname");
        }
        slavePath = name;
        slave = ::open(name, O_RDWR | O_NOCTTY);
        termios settings{};
        if (slave < 0 || ::tcgetattr(slave, &settings) != 0) {
            fail("slave");
        }
        ::cfmakeraw(&settings);
        if (::tcsetattr(slave, TCSANOW, &settings) != 0) {
            fail("raw mode");
        }
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
};

// The instrument's sample stream while it acquires, paced by the wall clock:
// frame k is due k frame periods after the start.
class SampleStream {
public:
    void start(WallClock::time_point now) {
        start_ = now;
        framesSent_ = 0;
        samplesSent_ = 0;
    }

    std::vector<FakeSampleFrame> due(WallClock::time_point now, const testsupport::FakeDeviceState& state) {
        const double rateHz = state.configuration.rateMsps / 1000.0;
        const bool electrical = state.electricalFramesSelected;
        const std::size_t perFrame = !electrical ? kRawSamplesPerFrame
                                     : rateHz < kSlowRateHz ? 1
                                                            : kFastSamplesPerFrame;
        std::vector<FakeSampleFrame> frames;
        if (rateHz <= 0.0) {
            return frames;
        }
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const auto dueFrames = static_cast<std::uint64_t>(elapsed * rateHz / static_cast<double>(perFrame)) + 1;
        while (framesSent_ < dueFrames) {
            frames.push_back(frame(electrical, perFrame, rateHz, state.banks[0].sequence));
        }
        return frames;
    }

private:
    FakeSampleFrame frame(bool electrical, std::size_t count, double rateHz, std::uint32_t tableSequence) {
        FakeSampleFrame frame;
        frame.electrical = electrical;
        frame.sequence = static_cast<std::uint16_t>(framesSent_);
        frame.deviceMs = static_cast<std::uint32_t>(std::llround(static_cast<double>(samplesSent_) * 1000.0 / rateHz));
        frame.countCode = electrical ? static_cast<std::uint8_t>(count * 2) : 0;
        for (std::size_t i = 0; i < count; ++i) {
            // A 1 Hz sine of about a tenth of the converter's range.
            const double t = static_cast<double>(samplesSent_ + i) / rateHz;
            const auto code = static_cast<std::int32_t>(std::lround(800000.0 * std::sin(2.0 * M_PI * t)));
            frame.codes.push_back(code);
            frame.electricalValues.push_back(code / 8);
        }
        if (electrical) {
            frame.validityMask = static_cast<std::uint16_t>((1U << count) - 1);
            frame.tableSequence = tableSequence;
            frame.bank = rateHz < kSlowRateHz ? 0 : 1;
        }
        ++framesSent_;
        samplesSent_ += count;
        return frame;
    }

    WallClock::time_point start_;
    std::uint64_t framesSent_ = 0;
    std::uint64_t samplesSent_ = 0;
};

// A load cell whose TEDS disagrees with the nameplate the instrument stores.
testsupport::FakeTeds loadCellTeds() {
    tovrin::vmt620::TedsImageSpec spec;
    spec.manufacturerId = 14000;
    spec.modelNumber = 1234;
    spec.serialNumber = 4321;
    spec.manufacturerText = "TOVRIN";
    spec.modelText = "LC-500";
    spec.unitCode = 4;
    spec.physicalMin = 0;
    spec.physicalMax = 500;
    spec.sensitivityMvPerV = 1.5;
    spec.bridgeType = 2;
    spec.bridgeImpedanceOhms = 350;
    spec.excitationNominalVolts = 5;
    spec.excitationMinVolts = 1;
    spec.excitationMaxVolts = 10;
    return testsupport::FakeTeds{0, 0, spec.serialNumber, tovrin::vmt620::encodeTeds(spec)};
}

class Server {
public:
    Server(const Options& options, PseudoTerminal& terminal)
        : options_(options), terminal_(terminal),
          instrument_(testsupport::makeFakeInstrument(testsupport::makeManualClock())) {
        if (options.noSensorSettings) {
            instrument_->state.sensor.configured = false;
        }
        if (options.teds) {
            // Firmware that reads the whole memory in pages.
            instrument_->state.identity.firmwarePatch = 19;
            instrument_->state.teds = loadCellTeds();
        }
        if (options.sensorRefusals != 0) {
            testsupport::CommandReaction refusal;
            refusal.refuseWith = kRefusedCode;
            instrument_->react(kWriteSensorSettings, refusal, options.sensorRefusals);
        }
    }

    void printNameplate() const {
        const tovrin::vmt620::SensorDescriptor& sensor = instrument_->state.sensor;
        std::printf("nameplate configured=%d unit=%u direction=%u serial=%u sensitivity=%d range=%u\n",
                    sensor.configured ? 1 : 0, static_cast<unsigned>(sensor.unitCode),
                    static_cast<unsigned>(sensor.direction), static_cast<unsigned>(sensor.serial),
                    static_cast<int>(sensor.sensitivity), static_cast<unsigned>(sensor.range));
        std::fflush(stdout);
    }

    void run() {
        for (;;) {
            pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0},
                                 {terminal_.master, static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0}};
            if (::poll(watched, 2, kIdlePollMs) < 0 && errno != EINTR) {
                fail("poll");
            }
            if ((watched[0].revents & (POLLIN | POLLHUP)) != 0) {
                if (standardInputClosed()) {
                    return;
                }
                held_ = false; // a line releases a held answer
            }
            if ((watched[1].revents & POLLIN) != 0) {
                receive();
            }
            holdSensorWrite();
            stream();
            if (!held_) {
                answer();
                send();
            }
            if (since(options_.hangUpAfterMs)) {
                return; // closing the master drops the line
            }
        }
    }

private:
    bool standardInputClosed() {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        return count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN);
    }

    void receive() {
        std::uint8_t buffer[4096];
        const ssize_t count = ::read(terminal_.master, buffer, sizeof buffer);
        if (count > 0) {
            instrument_->write(buffer, static_cast<std::size_t>(count));
        }
    }

    void holdSensorWrite() {
        if (!options_.holdSensorWrite || holdUsed_) {
            return;
        }
        const std::vector<testsupport::RecordedCommand>& commands = instrument_->commands();
        if (std::any_of(commands.begin(), commands.end(),
                        [](const testsupport::RecordedCommand& command) { return command.opcode == kWriteSensorSettings; })) {
            holdUsed_ = true;
            held_ = true;
            std::printf("sensor write held\n");
            std::fflush(stdout);
        }
    }

    void stream() {
        const bool acquiring = instrument_->state.configuration.acquiring;
        const WallClock::time_point now = WallClock::now();
        if (acquiring && !acquiring_) {
            samples_.start(now);
            acquisitionStart_ = now;
        }
        acquiring_ = acquiring;
        if (acquiring && !since(options_.stallAfterMs)) {
            const std::vector<FakeSampleFrame> frames = samples_.due(now, instrument_->state);
            if (!frames.empty()) {
                instrument_->stream(frames, frames.size());
            }
        }
    }

    void answer() {
        for (Bytes bytes = instrument_->read(); !bytes.empty(); bytes = instrument_->read()) {
            pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        }
    }

    void send() {
        while (!pending_.empty()) {
            const ssize_t count = ::write(terminal_.master, pending_.data(), pending_.size());
            if (count <= 0) {
                return; // the line is full: the rest goes when it drains
            }
            pending_.erase(pending_.begin(), pending_.begin() + count);
        }
    }

    // Whether that long has passed since acquisition started.
    bool since(std::optional<long> ms) const {
        return ms && acquisitionStart_ && WallClock::now() - *acquisitionStart_ >= std::chrono::milliseconds(*ms);
    }


    Options options_;
    PseudoTerminal& terminal_;
    std::shared_ptr<testsupport::FakeInstrument> instrument_;
    SampleStream samples_;
    bool acquiring_ = false;
    bool holdUsed_ = false;
    bool held_ = false;
    std::optional<WallClock::time_point> acquisitionStart_;
    Bytes pending_;
};

} // namespace

int main(int argc, char* argv[]) {
    const Options options = parseOptions(argc, argv);
    PseudoTerminal terminal;
    std::printf("%s\n", terminal.slavePath.c_str());
    std::fflush(stdout);
    Server server(options, terminal);
    server.run();
    server.printNameplate();
    ::close(terminal.master);
    ::close(terminal.slave);
    return 0;
}
