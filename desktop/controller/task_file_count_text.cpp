/*
 * Picks one of several whole sentences by count and wording, then appends the missed triggers.
 * Each variant is a complete translatable text, so no sentence is pieced together from words.
 */
#include "desktop/controller/task_file_count_text.h"

#include "core/translation.h"

namespace tovrin::desktop {

namespace {

// English counts one file, and one trigger, in the singular.
QString filesText(std::uint64_t files, std::uint64_t incomplete, FileCountWording wording) {
    const bool one = files == 1;
    if (wording == FileCountWording::recordings) {
        if (incomplete == 0) {
            return one ? tr(" · 已保存 1 份记录") : tr(" · 已保存 %1 份记录").arg(files);
        }
        return one ? tr(" · 已保存 1 份记录，其中 1 份未完成")
                   : tr(" · 已保存 %1 份记录，其中 %2 份未完成").arg(files).arg(incomplete);
    }
    if (incomplete == 0) {
        return one ? tr("已保存 1 个文件") : tr("已保存 %1 个文件").arg(files);
    }
    return one ? tr("已保存 1 个文件，其中 1 个未完成") : tr("已保存 %1 个文件，其中 %2 个未完成").arg(files).arg(incomplete);
}

} // namespace

QString taskFileCountText(const TaskRuntimeStatus& status, FileCountWording wording) {
    // Incomplete files are part of the total: 3 finished and 1 incomplete read as 4 files, 1 of
    // them incomplete.
    const std::uint64_t files = status.finishedFiles + status.incompleteFiles;
    if (files == 0 && status.missedTriggers == 0) {
        return {};
    }
    // With missed triggers but no files, the text still opens with a count of 0.
    QString text = filesText(files, status.incompleteFiles, wording);
    if (status.missedTriggers == 1) {
        text += tr("；1 次触发在写入文件期间未记录");
    } else if (status.missedTriggers > 1) {
        text += tr("；%1 次触发在写入文件期间未记录").arg(status.missedTriggers);
    }
    return text;
}

} // namespace tovrin::desktop
