#pragma once

// The recording files' icon in the file manager. On Linux the ".tov" type and
// its icon come with the application's desktop entry and MIME package, so
// there is nothing to register or to set per file; the operations stay so
// that the controller and the program entry call them in the same places
// whatever the platform.

#include <QString>

namespace tovrin::desktop {

void registerDocumentIcon();
void loadRecordingIcon();
void setRecordingFileIcon(const QString& path);

} // namespace tovrin::desktop
