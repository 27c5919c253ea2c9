/*
 * Works out what to say about recordings that could not be written, and which code the run ends
 * with. Concluding the controller's recordings yields the refused ones; each is described by its
 * failure text plus the result of scanning its file again, and printed on standard error.
 */
#include "app/launch/recording_not_written.h"

#include "app/launch/exit_codes.h"
#include "app/launch/terminal_lines.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/controller/recording_failure_text.h"
#include "recording/recording_reader.h"

#include <limits>

namespace tovrin::desktop {

std::uint64_t readableRecordingBytes(const std::string& path) {
    std::uint64_t readable = 0;
    try {
        RecordingReader reader(path);
        ScanControl control;
        // The count lives outside the try block and is overwritten at each progress report, so
        // after an exception it still holds the last position reported. The blocks themselves are
        // discarded.
        control.progress = [&readable](const ScanProgress& progress) { readable = progress.bytesDone; };
        reader.scan([](const std::string&, const RecordingLocation&, SampleBlockPtr) {},
                    std::numeric_limits<std::uint64_t>::max(), control);
    } catch (const std::exception&) {
        // What was read before the failure stays readable.
    }
    return readable;
}

QString recordingNotWrittenText(const RecordingWriter::Status& recording) {
    const QString failure = recordingFailureText(recording);
    // With the file gone there is nothing to scan, so the failure text stands alone.
    if (recording.fileRemoved) {
        return failure;
    }
    const std::uint64_t kept = readableRecordingBytes(recording.path);
    return kept > 0 ? tr("%1；文件保留了可读取的 %2 字节").arg(failure, QString::number(kept))
                    : tr("%1；文件中没有写入任何内容").arg(failure);
}

int concludeRecordingsAtExit(Controller& controller, int exitCode, EndingWatched watched) {
    const std::vector<RecordingWriter::Status> refused =
        controller.concludeRecordings(watched == EndingWatched::ByNobody);
    for (const RecordingWriter::Status& recording : refused) {
        sayWhyItEnds(recordingNotWrittenText(recording));
    }
    // With one refused recording, kExitSuccess becomes kExitRecordingNotWritten, while
    // kExitDisplayLost is returned unchanged.
    return refused.empty() || exitCode != kExitSuccess ? exitCode : kExitRecordingNotWritten;
}

} // namespace tovrin::desktop
