#pragma once

// Whether a file the user names is one this program has open: the recording
// shown in replay or a file a recording writer is writing.

#include <QString>
#include <QStringList>

namespace tovrin::desktop {

// True when `path` names an existing file that is also one of `openFiles`,
// compared as files (device and inode), so that symbolic links, hard links
// and ".." parts naming the same file are caught.
bool isOneOfFiles(const QString& path, const QStringList& openFiles);

} // namespace tovrin::desktop
