/*
 * Puts an errno into words for the user. recordingFileErrorText adds the file's name for a refused
 * creation, while recordingSystemReason gives the bare reason and also serves failures during
 * writing.
 */
#include "desktop/controller/recording_file_error_text.h"

#include "core/translation.h"
#include "desktop/controller/recording_name_taken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace tovrin::desktop {

// A folder that exists yet gives "no such file" (a system folder such as
// /proc) takes no new files at all.
QString recordingSystemReason(const QString& path, int error) {
    switch (error) {
    case ENOENT:
        // The path's parent folder is tested: for /gone/a.tov that is /gone, and if it is not a
        // folder the second text applies.
        return QFileInfo(QFileInfo(path).absolutePath()).isDir() ? tr("此文件夹不允许创建文件") : tr("文件夹不存在");
    case ENOTDIR:
        return tr("路径中有一段不是文件夹");
    case EISDIR:
        return tr("这是一个文件夹，不是文件名");
    case EACCES:
    case EPERM:
        return tr("没有在此文件夹中写入的权限");
    case EROFS:
        return tr("文件系统为只读");
    case ENOSPC:
        return tr("磁盘空间不足");
    case EDQUOT:
        return tr("已超出磁盘配额");
    case EFBIG:
        return tr("文件超出了系统允许的大小");
    case EIO:
        return tr("读写设备出错");
    case ENAMETOOLONG:
        return tr("路径过长");
    case ELOOP:
        return tr("路径中的符号链接形成循环");
    default:
        return tr("系统错误 %1：%2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString recordingFileErrorText(const RecordingFileError& error) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(error.path()));
    if (error.systemError() == EEXIST) {
        return recordingNameTakenText(path);
    }
    // Answered before a reason is sought, since an empty path names no folder to judge by.
    if (path.isEmpty()) {
        return tr("无法创建记录文件：没有给出文件名");
    }
    // Both texts go in with one call, so a "%2" within the path is not taken for a place marker.
    return tr("无法创建记录文件 %1：%2").arg(QDir::toNativeSeparators(path), recordingSystemReason(path, error.systemError()));
}

} // namespace tovrin::desktop
