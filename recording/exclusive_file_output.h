#pragma once

// The output file of one recording. The file is created exclusively when the
// recording starts and the writer thread writes through that same open
// handle, so nothing planted at the path after the existence check (a file,
// a symbolic link to another file) can ever be truncated or written.

#include <cstddef>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>

#include <sys/types.h>

namespace tovrin {

// The system call that puts bytes into the file (::write when empty); tests
// hand in one that fails as a full or failing disk does.
using FileWrite = std::function<ssize_t(int descriptor, const void* bytes, std::size_t count)>;

class ExclusiveFileOutput {
public:
    // Creates the file; refuses when anything exists at the path (a link is
    // never followed). Throws a RecordingFileError: "Recording file already
    // exists", or "Cannot create recording file" with the system's reason.
    explicit ExclusiveFileOutput(const std::string& path, FileWrite write = {});
    ~ExclusiveFileOutput();
    ExclusiveFileOutput(const ExclusiveFileOutput&) = delete;
    ExclusiveFileOutput& operator=(const ExclusiveFileOutput&) = delete;

    std::ostream& stream() { return stream_; }

    // Closes the descriptor; false when the system reports a failure.
    bool close();
    // The open file is still the one the path names: false once the file
    // has lost every name (its folder or the file itself removed) or the
    // path has come to name another file, when closing it loses every byte.
    bool namedAt(const std::string& path) const;
    // The system's reason (errno) of the first write or close that failed; 0
    // while none did. A failed write leaves the stream bad, and the stream
    // alone cannot say why.
    int systemError() const { return buffer_.error_; }

private:
    class Buffer : public std::streambuf {
    public:
        Buffer(int fd, FileWrite write) : fd_(fd), write_(std::move(write)) {}
        int fd_;
        FileWrite write_;
        int error_ = 0;

        void noteError(int error) {
            if (error_ == 0) {
                error_ = error;
            }
        }

    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int_type overflow(int_type ch) override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    };

    Buffer buffer_;
    std::ostream stream_;
};

} // namespace tovrin
