#pragma once

// The hint each idle port scan repeats while the simulator stands in for an
// instrument that is not plugged in. Being repeated every second, it is a
// standing hint rather than news: the window keeps it from replacing a
// newer notice.

#include <QString>

namespace tovrin::desktop {

QString instrumentWaitHint();

} // namespace tovrin::desktop
