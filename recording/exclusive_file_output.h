#pragma once

// The output file of one recording. The file is created exclusively when the
// recording starts and the writer thread writes through that same open
// handle, so nothing planted at the path after the existence check (a file,
// a symbolic link to another file) can ever be truncated or written.

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace tovrin {

class ExclusiveFileOutput {
public:
    // Creates the file; refuses when anything exists at the path (a link is
    // never followed). Throws a RecordingFileError: "Recording file already
    // exists", or "Cannot create recording file" with the system's reason.
    explicit ExclusiveFileOutput(const std::string& path);
    ~ExclusiveFileOutput();
    ExclusiveFileOutput(const ExclusiveFileOutput&) = delete;
    ExclusiveFileOutput& operator=(const ExclusiveFileOutput&) = delete;

    std::ostream& stream() { return stream_; }

    // Closes the descriptor; false when the system reports a failure.
    bool close();

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd) : fd_(fd) {}
        int fd_;

    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;
        int_type overflow(int_type ch) override;
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    };

    Buffer buffer_;
    std::ostream stream_;
};

} // namespace tovrin
