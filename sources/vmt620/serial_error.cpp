#include "sources/vmt620/serial_error.h"

#include <cerrno>
#include <string>

namespace tovrin::vmt620 {

std::runtime_error serialErrorWithErrno(const char* message) {
    const int error = errno;
    std::string text(message);
    text += "（系统错误 ";
    text += std::to_string(error);
    text += "；请检查设备连接，并关闭占用串口的其他上位机）";
    return std::runtime_error(text);
}

} // namespace tovrin::vmt620
