#pragma once

// The byte channel of one instrument. The instrument source owns its
// transport; tests put a scripted instrument behind the same interface.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tovrin::vmt620 {

class Transport {
public:
    virtual ~Transport() = default;

    // Sends every byte or throws.
    virtual void write(const std::uint8_t* data, std::size_t size) = 0;

    // The next received chunk; empty when nothing arrived within a short wait.
    virtual std::vector<std::uint8_t> read() = 0;

protected:
    Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
};

using TransportPtr = std::unique_ptr<Transport>;

} // namespace tovrin::vmt620
