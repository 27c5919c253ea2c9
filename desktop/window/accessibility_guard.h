#pragma once

// A process-wide workaround for one release of the macOS platform layer's
// accessibility cache. Nothing on this platform needs it: the call stays so
// that the window's construction reads the same everywhere, and it does
// nothing here.

namespace tovrin::desktop {

inline void installAccessibilityGuard() {}

} // namespace tovrin::desktop
