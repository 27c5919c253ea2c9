/*
 * Sets a signal disposition that child processes inherit, even across exec.
 */
#include "app/signals/file_size_limit.h"

#include <csignal>

namespace tovrin::desktop {

void meetFileSizeLimitAsAWriteError() {
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace tovrin::desktop
