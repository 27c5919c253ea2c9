/*
 * Turns a failed system call on a serial port into a message for the user, and probes a path
 * before it is used as a port. Both public functions end in describeFailure, which joins the
 * translated message, the path, the errno number and the advice that adviceFor picks. For the
 * probe, portErrno supplies the errno by opening and locking the port for a moment.
 */
#include "sources/vmt620/serial_error.h"

#include "core/translation.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin::vmt620 {

namespace {

using desktop::trStdString;

// What a failed call's errno means for the one who wants the port.
std::string adviceFor(int error) {
    // The texts close the bracket that describeFailure opens before the number.
    switch (error) {
    case EACCES:
    case EPERM:
        return trStdString("；当前用户无权访问此串口：请将用户加入 dialout 组（sudo usermod -aG dialout $USER）后重新登录，"
                           "或安装软件包附带的 udev 规则（TAG+=\"uaccess\"）后重新插入设备）");
    // Opening a terminal in exclusive mode fails with EBUSY; a flock held elsewhere answers
    // EWOULDBLOCK.
    case EBUSY:
    case EWOULDBLOCK:
        return trStdString("；串口正被其他程序占用，请关闭占用串口的其他上位机）");
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return trStdString("；串口不存在，请检查设备连接和串口路径）");
    case ENOTTY:
        return trStdString("；此路径不是串口终端设备）");
    default:
        return trStdString("；请检查设备连接，并关闭占用串口的其他上位机）");
    }
}

std::string describeFailure(const char* message, const std::string& path, int error) {
    return trStdString(message) + (path.empty() ? "" : " " + path) + trStdString("（系统错误 ") +
           std::to_string(error) + adviceFor(error);
}

// The errno that keeps the path from serving as a port; 0 when it opens and
// locks as a terminal.
int portErrno(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a device node passes.
    if (::stat(path.c_str(), &status) != 0) {
        return errno;
    }
    if (!S_ISCHR(status.st_mode)) {
        return ENOTTY;
    }
    const int descriptor = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    int error = 0;
    if (::isatty(descriptor) != 1) {
        error = ENOTTY;
    } else if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may change errno.
        error = errno;
    }
    ::close(descriptor); // also drops the lock
    return error;
}

} // namespace

std::runtime_error serialErrorWithErrno(const char* message, const std::string& path) {
    const int error = errno;
    return std::runtime_error(describeFailure(message, path, error));
}

std::string serialPortProblem(const std::string& path) {
    const int error = portErrno(path);
    if (error == 0) {
        return {};
    }
    return describeFailure("无法打开 VMT620 串口", path, error);
}

} // namespace tovrin::vmt620
