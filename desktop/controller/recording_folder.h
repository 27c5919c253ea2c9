#pragma once

// The one folder that manual recordings and acquisition tasks start in.

#include <QString>

namespace tovrin::desktop {

// The user's documents folder (XDG), made when it is missing; the home
// folder when there is none, it cannot be made, or its name is not UTF-8
// (the name read would be another folder's, with U+FFFD where its bytes
// were, and making it would leave the user's folder empty). whyHome, when
// given, says why the home folder was chosen over a documents folder that
// is named; it is left empty otherwise.
QString defaultRecordingFolder(QString* whyHome = nullptr);

} // namespace tovrin::desktop
