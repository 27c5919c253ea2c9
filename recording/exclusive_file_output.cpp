/*
 * Puts a recording's bytes into a file that it has itself created, through one descriptor kept in
 * the stream buffer. The constructor opens the descriptor; text and bytes put into the stream
 * arrive in xsputn or overflow, and position queries in seekoff. close sets the descriptor to -1,
 * after which writes take nothing and queries fail.
 */
#include "recording/exclusive_file_output.h"

#include "recording/recording_file_error.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin {
namespace {

int createExclusively(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Copied at once, since building the exception may run calls that overwrite errno.
        const int error = errno;
        // With O_CREAT | O_EXCL any existing entry, a dangling link included, gives EEXIST.
        if (error == EEXIST || error == ELOOP) {
            throw RecordingFileError(kRecordingFileExists, path, EEXIST);
        }
        throw RecordingFileError(kCannotCreateRecordingFile, path, error);
    }
    return fd;
}

} // namespace

ExclusiveFileOutput::ExclusiveFileOutput(const std::string& path, FileWrite write)
    : buffer_(createExclusively(path), std::move(write)), stream_(&buffer_) {}

ExclusiveFileOutput::~ExclusiveFileOutput() { close(); }

bool ExclusiveFileOutput::close() {
    if (buffer_.fd_ < 0) {
        return true;
    }
    const int fd = buffer_.fd_;
    // Cleared before the call, so a second close, such as the destructor's after an explicit one,
    // returns true and cannot close a number the system has since given to another file.
    buffer_.fd_ = -1;
    // Not retried on EINTR: the descriptor is released either way.
    if (::close(fd) != 0) {
        buffer_.noteError(errno);
        return false;
    }
    return true;
}

bool ExclusiveFileOutput::namedAt(const std::string& path) const {
    struct stat open {};
    struct stat named {};
    if (buffer_.fd_ < 0 || ::fstat(buffer_.fd_, &open) != 0) {
        return false;
    }
    // Device and inode together identify a file. stat follows links, so a path that is now a link
    // to the open file still counts.
    return open.st_nlink > 0 && ::stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

std::streamsize ExclusiveFileOutput::Buffer::xsputn(const char* bytes, std::streamsize count) {
    std::streamsize done = 0;
    // A write may take only part: if 60 of 100 bytes are taken, the next call offers the 40 from
    // byte 60. A short total makes the ostream go bad.
    while (fd_ >= 0 && done < count) {
        const auto remaining = static_cast<std::size_t>(count - done);
        const ssize_t written = write_ ? write_(fd_, bytes + done, remaining) : ::write(fd_, bytes + done, remaining);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            noteError(errno);
            break;
        }
        if (written == 0) {
            break; // nothing taken and no reason given: retrying would spin
        }
        done += written;
    }
    return done;
}

ExclusiveFileOutput::Buffer::int_type ExclusiveFileOutput::Buffer::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) {
        return traits_type::not_eof(ch);
    }
    // The buffer sets up no put area, so single characters come here and each costs one write.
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
