#pragma once

// The one folder that manual recordings and acquisition tasks start in.

#include <QString>

namespace tovrin::desktop {

// The user's documents folder (XDG), made when it is missing; the home
// folder when there is none or it cannot be made.
QString defaultRecordingFolder();

} // namespace tovrin::desktop
