#include "recording/exclusive_file_output.h"

#include "core/translation.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin {
namespace {

// What the system's refusal means for the one who chose the path.
QString refusalReason(int error) {
    switch (error) {
    case ENOENT:
        return desktop::tr("文件夹不存在");
    case ENOTDIR:
        return desktop::tr("路径中有一段不是文件夹");
    case EACCES:
    case EPERM:
        return desktop::tr("没有在此文件夹中写入的权限");
    case EROFS:
        return desktop::tr("文件系统为只读");
    case ENOSPC:
    case EDQUOT:
        return desktop::tr("磁盘空间不足");
    case ENAMETOOLONG:
        return desktop::tr("路径过长");
    default:
        return desktop::tr("系统错误 %1：%2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

[[noreturn]] void refuseCreation(const std::string& path, int error) {
    throw std::runtime_error(
        desktop::tr("无法创建记录文件 %1：%2").arg(QString::fromStdString(path), refusalReason(error)).toStdString());
}

int createExclusively(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // With O_CREAT | O_EXCL any existing entry, a dangling link included, gives EEXIST.
        if (errno == EEXIST || errno == ELOOP) {
            throw std::runtime_error("Recording file already exists");
        }
        refuseCreation(path, errno);
    }
    return fd;
}

} // namespace

ExclusiveFileOutput::ExclusiveFileOutput(const std::string& path)
    : buffer_(createExclusively(path)), stream_(&buffer_) {}

ExclusiveFileOutput::~ExclusiveFileOutput() { close(); }

bool ExclusiveFileOutput::close() {
    if (buffer_.fd_ < 0) {
        return true;
    }
    const int fd = buffer_.fd_;
    buffer_.fd_ = -1;
    return ::close(fd) == 0;
}

std::streamsize ExclusiveFileOutput::Buffer::xsputn(const char* bytes, std::streamsize count) {
    std::streamsize done = 0;
    while (fd_ >= 0 && done < count) {
        const ssize_t written = ::write(fd_, bytes + done, static_cast<std::size_t>(count - done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        done += written;
    }
    return done;
}

ExclusiveFileOutput::Buffer::int_type ExclusiveFileOutput::Buffer::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    const char byte = traits_type::to_char_type(ch);
    return xsputn(&byte, 1) == 1 ? ch : traits_type::eof();
}

ExclusiveFileOutput::Buffer::pos_type ExclusiveFileOutput::Buffer::seekoff(off_type offset,
                                                                           std::ios_base::seekdir direction,
                                                                           std::ios_base::openmode which) {
    // Only the position query is needed (frame offsets); the file is written
    // strictly at its end.
    if (fd_ < 0 || offset != 0 || direction != std::ios_base::cur || (which & std::ios_base::out) == 0) {
        return pos_type(off_type(-1));
    }
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    return pos_type(off_type(position));
}

} // namespace tovrin
