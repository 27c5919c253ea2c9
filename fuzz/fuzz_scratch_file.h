#pragma once

// The file through which a fuzz target hands its input to a reader that opens
// a path: in a folder of its own inside TMPDIR (/tmp when unset), made on the
// first input; the file is removed after each input, the folder when the
// target exits.
// A target that cannot write it aborts, which the fuzzing step reports as a
// failure: one that went on would fuzz nothing and still pass.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace fuzzcheck {

class ScratchFile {
public:
    // `name` names the folder's target, for whoever finds one left by a crash.
    explicit ScratchFile(const char* name) : name_(name) {}
    ~ScratchFile() {
        if (!folder_.empty()) {
            std::remove(path_.c_str());
            ::rmdir(folder_.c_str());
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Writes the bytes as the whole file and returns its path; aborts when
    // it cannot.
    const std::string& write(const std::uint8_t* data, std::size_t size) {
        if (folder_.empty()) {
            makeFolder();
        }
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (file == nullptr) {
            fail("cannot create", path_);
        }
        const bool written = std::fwrite(data, 1, size, file) == size;
        if (std::fclose(file) != 0 || !written) {
            fail("cannot write", path_);
        }
        return path_;
    }
    // Removes the file, so that no input outlives its run.
    void clear() { std::remove(path_.c_str()); }

private:
    void makeFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
        pattern += "/" + name_ + "_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            fail("cannot make a folder of its own as", pattern);
        }
        folder_ = pattern;
        path_ = folder_ + "/input.tov";
    }
    [[noreturn]] static void fail(const char* what, const std::string& path) {
        std::fprintf(stderr, "fuzz target %s %s: %s\n", what, path.c_str(), std::strerror(errno));
        std::abort();
    }

    std::string name_;
    std::string folder_;
    std::string path_;
};

} // namespace fuzzcheck
