#pragma once

// A benchmark's own file in the temporary folder. The process id in its name
// keeps two benchmarks run at once (by two people, or from two builds) from
// writing over, or deleting, each other's recordings.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace bench {

inline std::string scratchFile(const std::string& stem, const std::string& extension = ".tov") {
    return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(::getpid()) + extension))
        .string();
}

} // namespace bench
