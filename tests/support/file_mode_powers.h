// Root passes every folder's and file's mode bits (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH), so a test of a path the user may not enter would
// pass for root without the program ever meeting the refusal. These set
// those powers aside, for this thread or for a program the test starts, so
// that the refusal is met for real whoever runs the tests; for a user who is
// not root they change nothing.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// The powers over mode bits, set aside for the calling thread while the
// object lives.
class WithoutPowerOverFileModes {
public:
    WithoutPowerOverFileModes() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (const int capability : kPowers) {
            reduced[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        }
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutPowerOverFileModes() {
        if (dropped_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutPowerOverFileModes(const WithoutPowerOverFileModes&) = delete;
    WithoutPowerOverFileModes& operator=(const WithoutPowerOverFileModes&) = delete;
    bool ready() const { return dropped_; }

    static constexpr int kPowers[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// For a child between fork and exec: root's powers come back at exec from
// the bounding set, so the powers leave that set. Ends the child where it
// cannot, rather than let the test pass on powers it meant to set aside.
inline void dropPowerOverFileModesInChild() {
    for (const int capability : WithoutPowerOverFileModes::kPowers) {
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && ::geteuid() == 0) {
            ::_exit(126);
        }
    }
}

} // namespace testsupport
