/*
 * Three operations without effect, callable at any time and with any path.
 */
#include "desktop/controller/recording_icon.h"

namespace tovrin::desktop {

void registerDocumentIcon() {}

void loadRecordingIcon() {}

void setRecordingFileIcon(const QString& path) {
    Q_UNUSED(path);
}

} // namespace tovrin::desktop
