#pragma once

namespace tovrin::desktop {

// The application's version, written into recording metadata and reported by
// the command line.
inline constexpr char softwareVersion[] = "1.6.2";

} // namespace tovrin::desktop
