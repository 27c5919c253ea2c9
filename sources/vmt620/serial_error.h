#pragma once

#include <stdexcept>
#include <string>

namespace tovrin::vmt620 {

// A runtime error: message, the port's path when given, the current errno
// and what it means for the user: no permission (with the fix: the dialout group or the udev rule), a
// port in use by another program, a port that does not exist or is not a
// terminal, or else the advice to check the cable and close other programs
// that hold the port. errno is read first, before anything else can change it.
std::runtime_error serialErrorWithErrno(const char* message, const std::string& path = {});

// Why the path named as the instrument's port cannot be opened as one: it
// does not exist, is not a terminal, access is denied or another program
// holds it; empty when it opens and locks as a terminal.
std::string serialPortProblem(const std::string& path);

// The text of a lost port, shared by every transport.
inline constexpr const char* kSerialDisconnected = "VMT620 串口已断开，请重新连接设备";

} // namespace tovrin::vmt620
