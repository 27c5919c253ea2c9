/*
 * Carries bytes to and from a serial device node that it holds exclusively while open.
 * Construction opens the node without blocking, locks it, saves the terminal settings and then
 * applies raw ones; close undoes whatever part of that was reached. Reads and writes first wait in
 * waitReady, which polls against a fixed deadline, and go back to it when a call is interrupted or
 * would block. An expired deadline means an empty result for a read but an exception for a write.
 */
#include "sources/vmt620/serial_transport.h"

#include "sources/vmt620/serial_error.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tovrin::vmt620 {

namespace {

using Clock = std::chrono::steady_clock;

// Covers a whole write call, however many pieces it takes.
constexpr auto kWriteDeadline = std::chrono::milliseconds(500);
constexpr auto kReadWait = std::chrono::milliseconds(20);
// The most one read returns; further input stays queued for the next.
constexpr std::size_t kReadChunk = 16384;

constexpr const char* kOpenFailed = "无法打开 VMT620 串口";
constexpr const char* kLockFailed = "无法锁定 VMT620 串口";
constexpr const char* kConfigureFailed = "无法配置 VMT620 串口";
constexpr const char* kWriteFailed = "VMT620 串口写入失败";
constexpr const char* kReadFailed = "VMT620 串口读取失败";

// A POSIX serial device. The poll deadlines here are the operating system's
// own waits on the device, so they read the host's steady clock directly.
class SerialTransport final : public Transport {
public:
    explicit SerialTransport(const std::string& devicePath) {
        descriptor_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor_ < 0) {
            throw serialErrorWithErrno(kOpenFailed, devicePath);
        }
        // A constructor that throws never reaches the destructor, so the descriptor has to be
        // closed here.
        try {
            lockAndConfigure(devicePath);
        } catch (...) {
            close();
            throw;
        }
    }

    ~SerialTransport() override { close(); }

    void write(const std::uint8_t* data, std::size_t size) override {
        const Clock::time_point deadline = Clock::now() + kWriteDeadline;
        std::size_t sent = 0;
        // The device may take only part of the data: if 40 of 64 bytes go out, the next round
        // offers the remaining 24 from data + 40. After a timeout some bytes may already have been
        // sent.
        while (sent < size) {
            if (!waitReady(POLLOUT, deadline, kWriteFailed)) {
                throw std::runtime_error("VMT620 串口写入超时，请检查 USB 连接或设备是否被占用");
            }
            const ssize_t count = ::write(descriptor_, data + sent, size - sent);
            if (count > 0) {
                sent += static_cast<std::size_t>(count);
            } else if (count == 0) {
                throw std::runtime_error(kSerialDisconnected);
            } else if (errno != EINTR && errno != EAGAIN) {
                throw serialErrorWithErrno(kWriteFailed);
            }
        }
    }

    std::vector<std::uint8_t> read() override {
        const Clock::time_point deadline = Clock::now() + kReadWait;
        std::vector<std::uint8_t> chunk(kReadChunk);
        while (waitReady(POLLIN, deadline, kReadFailed)) {
            const ssize_t count = ::read(descriptor_, chunk.data(), chunk.size());
            if (count > 0) {
                chunk.resize(static_cast<std::size_t>(count));
                return chunk;
            }
            // Poll has just reported input, so zero bytes are taken as a lost device, not as a
            // quiet line.
            if (count == 0) {
                throw std::runtime_error(kSerialDisconnected);
            }
            if (errno != EINTR && errno != EAGAIN) {
                throw serialErrorWithErrno(kReadFailed);
            }
        }
        return {};
    }

private:
    // Failures name the port: the user may have named it.
    void lockAndConfigure(const std::string& devicePath) {
        // LOCK_NB fails at once instead of waiting for the holder. flock only binds programs that
        // use it too, hence the exclusive mode below, which makes later opens by ordinary users
        // fail.
        if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
            throw serialErrorWithErrno(kLockFailed, devicePath);
        }
        if (::ioctl(descriptor_, TIOCEXCL) != 0) {
            throw serialErrorWithErrno(kLockFailed, devicePath);
        }
        // Set only after success, so close does not clear a mode this object never set.
        exclusive_ = true;

        if (::tcgetattr(descriptor_, &savedSettings_) != 0) {
            throw serialErrorWithErrno(kConfigureFailed, devicePath);
        }
        // From here close may write savedSettings_ back; before this it holds only zeros and must
        // not reach the device.
        settingsSaved_ = true;
        termios settings = savedSettings_;
        ::cfmakeraw(&settings);
        // CREAD enables the receiver; CLOCAL ignores the modem status lines, so a missing carrier
        // does not matter.
        settings.c_cflag |= CS8 | CREAD | CLOCAL;
        // No parity, one stop bit and no hardware flow control, which leaves RTS to be raised
        // below.
        settings.c_cflag &= ~(PARENB | CSTOPB | HUPCL | CRTSCTS);
        // With both at 0 a read returns at once with what is there; the waiting is left to poll.
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        if (::cfsetispeed(&settings, B115200) != 0 || ::cfsetospeed(&settings, B115200) != 0 ||
            ::tcsetattr(descriptor_, TCSANOW, &settings) != 0 || ::tcflush(descriptor_, TCIOFLUSH) != 0) {
            throw serialErrorWithErrno(kConfigureFailed, devicePath);
        }

        // A device without modem lines refuses them; it works all the same.
        const int lines = TIOCM_DTR | TIOCM_RTS;
        if (::ioctl(descriptor_, TIOCMBIS, &lines) != 0 && errno != ENOTTY) {
            throw serialErrorWithErrno(kConfigureFailed, devicePath);
        }
    }

    // Whether the events arrived before the deadline. A hung-up or failed
    // device is reported as disconnected.
    bool waitReady(short events, Clock::time_point deadline, const char* failureText) {
        for (;;) {
            const auto left = deadline - Clock::now();
            // Once the deadline has passed, false is returned without another poll, even if the
            // device has become ready.
            if (left <= Clock::duration::zero()) {
                return false;
            }
            // Whole milliseconds, rounded up, so the last wait reaches the deadline.
            const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            pollfd watched{descriptor_, events, 0};
            const int result = ::poll(&watched, 1, static_cast<int>(milliseconds));
            if (result < 0) {
                // The time left is worked out again from the fixed deadline, so signals cannot
                // stretch the wait.
                if (errno == EINTR) {
                    continue;
                }
                throw serialErrorWithErrno(failureText);
            }
            // Tested before the requested events, so a hang-up wins even when input is pending.
            if ((watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                throw std::runtime_error(kSerialDisconnected);
            }
            if (result == 0) {
                return false;
            }
            if ((watched.revents & events) != 0) {
                return true;
            }
        }
    }

    // Close failures are ignored: there is nothing left to do about them.
    void close() noexcept {
        if (descriptor_ < 0) {
            return;
        }
        // Settings and exclusive mode are put back first because both need the open descriptor.
        if (settingsSaved_) {
            ::tcsetattr(descriptor_, TCSANOW, &savedSettings_);
        }
        if (exclusive_) {
            ::ioctl(descriptor_, TIOCNXCL);
        }
        ::close(descriptor_); // also drops the flock
        // Marks the object closed, so a second call does nothing.
        descriptor_ = -1;
        settingsSaved_ = false;
        exclusive_ = false;
    }

    int descriptor_ = -1;
    termios savedSettings_{};
    bool settingsSaved_ = false;
    bool exclusive_ = false;
};

} // namespace

TransportPtr openSerialTransport(const SerialEndpoint& endpoint) {
    return std::make_unique<SerialTransport>(endpoint.devicePath);
}

} // namespace tovrin::vmt620
