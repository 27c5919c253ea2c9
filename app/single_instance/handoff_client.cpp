#include "app/single_instance/handoff_client.h"

#include "app/single_instance/instance_handoff.h"
#include "app/single_instance/local_socket_address.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

// The client socket is plain: the launch hands over before any application
// object, and so any event dispatcher, exists (a launch without a display
// must still reach the running window).
class ClientSocket {
public:
    ClientSocket() : descriptor_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~ClientSocket() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    // Connected to a listener run by this user.
    bool connectTo(const LocalSocketAddress& address) {
        if (descriptor_ < 0 || !address.usable()) {
            return false;
        }
        int result = 0;
        do {
            result = ::connect(descriptor_, address.address(), address.length());
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            return false; // nobody listens, or its queue is full
        }
        ucred credentials{};
        socklen_t size = sizeof credentials;
        return ::getsockopt(descriptor_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
               credentials.uid == ::geteuid();
    }

    // The request fits the socket's buffer of a fresh connection at once.
    bool send(const QByteArray& bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t result = ::send(descriptor_, bytes.constData() + sent,
                                          static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (result < 0 && errno == EINTR) {
                continue;
            }
            if (result <= 0) {
                return false;
            }
            sent += result;
        }
        return true;
    }

    enum class Read { Byte, Closed, Nothing };
    // One byte when one has arrived, without waiting.
    Read readByte(char& byte) {
        const ssize_t result = ::recv(descriptor_, &byte, 1, 0);
        if (result == 1) {
            return Read::Byte;
        }
        if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return Read::Nothing;
        }
        return Read::Closed;
    }

private:
    int descriptor_;
};

// The next byte the window sends, waiting within the limits.
std::optional<char> nextByte(ClientSocket& socket, SteadyClock& clock, const LaunchWaitLimits& limits,
                             const std::function<void()>& notice, bool& closed) {
    char byte = 0;
    ClientSocket::Read read = ClientSocket::Read::Nothing;
    waitWithNotice(
        clock, limits,
        [&] {
            read = socket.readByte(byte);
            return read != ClientSocket::Read::Nothing;
        },
        notice);
    closed = read == ClientSocket::Read::Closed;
    return read == ClientSocket::Read::Byte ? std::optional<char>(byte) : std::nullopt;
}

std::optional<OpenOutcome> outcomeOf(std::optional<char> byte) {
    if (!byte) {
        return std::nullopt;
    }
    switch (static_cast<OpenOutcome>(*byte)) {
    case OpenOutcome::Opened:
    case OpenOutcome::NotARecording:
    case OpenOutcome::Unreadable:
        return static_cast<OpenOutcome>(*byte);
    }
    return std::nullopt;
}

} // namespace

HandoffAnswer handOffToRunningInstance(const HandoffRequest& request, SteadyClock& clock,
                                       const std::function<void()>& notice) {
    ClientSocket socket;
    if (!socket.connectTo(LocalSocketAddress(instanceSocketPath())) || !socket.send(encodedHandoffRequest(request))) {
        return {};
    }
    bool noticed = false;
    const auto noticeOnce = [&noticed, &notice] {
        if (!noticed) {
            noticed = true;
            notice();
        }
    };
    bool closed = false;
    if (nextByte(socket, clock, kAcknowledgementWait, noticeOnce, closed) != kHandoffAccepted) {
        // Closed on it: no window of this program's kind took it. Still
        // open: the window will read it when it can, so this launch must not
        // start a window of its own.
        return {!closed, false, std::nullopt};
    }
    return {true, true, outcomeOf(nextByte(socket, clock, kOutcomeWait, noticeOnce, closed))};
}

HandoffAnswer handOffToRunningInstance(const HandoffRequest& request) {
    return handOffToRunningInstance(request, *systemSteadyClock(), [] {});
}

} // namespace tovrin::desktop
