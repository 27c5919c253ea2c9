// The CSV export of the open recording's channels, written here and now: the
// job the controller hands out, run on the calling thread and reported.

#include "desktop/controller/controller.h"

namespace tovrin::desktop {

bool Controller::exportCsv(const QString& path, std::span<const std::string> channelIds) {
    const std::optional<CsvExportJob> job = prepareCsvExport(path, channelIds);
    if (!job) {
        return false;
    }
    return reportCsvExport(job->run(ScanControl{}));
}

bool Controller::exportChannelCsv(const QString& path, const std::string& channelId) {
    return exportCsv(path, std::span<const std::string>(&channelId, 1));
}

} // namespace tovrin::desktop
