#pragma once

// The writer's refusal to create a recording's file. what() is the writer's
// own text ("Recording file already exists", "Cannot create recording
// file"); the path and the system's error number travel beside it, so that
// the layer that shows the refusal can say in the user's language which file
// and why.

#include <stdexcept>
#include <string>

namespace tovrin {

class RecordingFileError : public std::runtime_error {
public:
    RecordingFileError(const char* text, std::string path, int systemError)
        : std::runtime_error(text), path_(std::move(path)), systemError_(systemError) {}

    const std::string& path() const noexcept { return path_; }
    // The errno of the refusal.
    int systemError() const noexcept { return systemError_; }

private:
    std::string path_;
    int systemError_;
};

inline constexpr const char* kRecordingFileExists = "Recording file already exists";
inline constexpr const char* kCannotCreateRecordingFile = "Cannot create recording file";
// A recording written to its end whose file had lost its name meanwhile.
inline constexpr const char* kRecordingFileRemoved = "Recording file was removed while recording";

} // namespace tovrin
