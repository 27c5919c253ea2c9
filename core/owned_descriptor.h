#pragma once

// A POSIX file descriptor closed when its owner leaves scope: the checks that
// open a socket for a moment close it on every path out, early returns
// included.

#include <unistd.h>

namespace tovrin {

class OwnedDescriptor {
public:
    // A negative descriptor (a failed open) is held as none.
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~OwnedDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

} // namespace tovrin
