/*
 * Lets a launch reach a port that the system's listing leaves out. The name is first resolved to a
 * device path, because listed endpoints are matched by exact path; the wrapped enumerator then
 * appends the port if it proves to be a terminal.
 */
#include "app/self_tests/named_port_listing.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin::desktop {

QString resolvedInstrumentPort(const QString& port) {
    if (port.isEmpty()) {
        return port;
    }
    const QString canonical = QFileInfo(port).canonicalFilePath();
    return canonical.isEmpty() ? port : canonical;
}

bool isTerminalDevice(const std::string& path) {
    struct stat status {};
    // stat follows links, and anything but a character device is turned away before it would be
    // opened.
    if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) {
        return false;
    }
    // O_NOCTTY keeps the terminal from becoming the process's controlling one, and O_NONBLOCK
    // keeps open from waiting for a carrier.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // A terminal in exclusive use (the instrument's own open connection)
        // refuses further opens.
        return errno == EBUSY;
    }
    const bool terminal = ::isatty(descriptor) == 1;
    ::close(descriptor);
    return terminal;
}

Controller::PortEnumerator enumeratorWithNamedPort(Controller::PortEnumerator system, std::string resolvedPort) {
    return [system = std::move(system), port = std::move(resolvedPort)] {
        std::vector<vmt620::SerialEndpoint> endpoints = system();
        const bool listed = std::any_of(endpoints.begin(), endpoints.end(),
                                        [&](const vmt620::SerialEndpoint& e) { return e.devicePath == port; });
        // Evaluated on every enumeration, so a port plugged in later is found; a port already
        // listed is not opened for the test.
        if (!listed && !port.empty() && isTerminalDevice(port)) {
            endpoints.push_back({port, {}});
        }
        return endpoints;
    };
}

} // namespace tovrin::desktop
