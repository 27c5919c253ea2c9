#include "desktop/controller/bus_answer_check.h"

#include "core/owned_descriptor.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

constexpr char kDefaultSystemBusAddress[] = "unix:path=/var/run/dbus/system_bus_socket";
// A client's first bytes: the nul byte, then an authentication request
// without a mechanism, which every daemon answers with the mechanisms it has.
constexpr char kGreeting[] = "\0AUTH\r\n";
constexpr std::size_t kGreetingSize = sizeof(kGreeting) - 1;

// The socket address of the first entry when it is a unix path or abstract
// name; the values are percent-escaped as D-Bus addresses escape them.
std::optional<sockaddr_un> unixSocketOf(const std::string& address, socklen_t& length) {
    const std::string first = address.substr(0, address.find(';'));
    if (first.rfind("unix:", 0) != 0) {
        return std::nullopt;
    }
    const std::string parameters = first.substr(5);
    bool abstract = false;
    std::string value;
    std::size_t start = 0;
    while (start <= parameters.size()) {
        const std::size_t end = std::min(parameters.find(',', start), parameters.size());
        const std::string pair = parameters.substr(start, end - start);
        if (pair.rfind("path=", 0) == 0 || pair.rfind("abstract=", 0) == 0) {
            abstract = pair.front() == 'a';
            value =
                QByteArray::fromPercentEncoding(QByteArray::fromStdString(pair.substr(pair.find('=') + 1)))
                    .toStdString();
        }
        start = end + 1;
    }
    sockaddr_un socketAddress{};
    const std::size_t offset = abstract ? 1 : 0;
    if (value.empty() || value.size() + offset >= sizeof(socketAddress.sun_path)) {
        return std::nullopt;
    }
    socketAddress.sun_family = AF_UNIX;
    std::memcpy(socketAddress.sun_path + offset, value.data(), value.size());
    length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + value.size() + (abstract ? 0 : 1));
    return socketAddress;
}

} // namespace

std::string systemBusAddress() {
    const QByteArray configured = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    return configured.isEmpty() ? std::string(kDefaultSystemBusAddress) : configured.toStdString();
}

bool busStaysSilent(const std::string& address, std::chrono::milliseconds wait) {
    socklen_t length = 0;
    const std::optional<sockaddr_un> socketAddress = unixSocketOf(address, length);
    if (!socketAddress) {
        return false;
    }
    const OwnedDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return false;
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*socketAddress), length) != 0) {
        // A full backlog: the daemon has stopped taking its connections.
        return errno == EAGAIN;
    }
    if (::send(socket.get(), kGreeting, kGreetingSize, MSG_NOSIGNAL) != static_cast<ssize_t>(kGreetingSize)) {
        return false;
    }
    // The operating system's own wait on the socket, on the host's clock.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd watched{socket.get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return false; // an answer, a hang-up or an error: not silent
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace tovrin::desktop
