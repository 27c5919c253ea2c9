#pragma once

#include <stdexcept>

namespace tovrin::vmt620 {

// A runtime error: message, the current errno and the advice to check the
// cable and close other programs that hold the port. errno is read first,
// before anything else can change it.
std::runtime_error serialErrorWithErrno(const char* message);

// The text of a lost port, shared by every transport.
inline constexpr const char* kSerialDisconnected = "VMT620 串口已断开，请重新连接设备";

} // namespace tovrin::vmt620
