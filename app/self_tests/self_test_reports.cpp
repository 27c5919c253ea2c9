/*
 * Gathers facts from the controller and window and turns them into the JSON reports and verdict
 * text of the self-tests. For a hardware recording, its blocks are tallied from memory or from the
 * archive, while the channels' rates and the recorded time give the number of samples to expect.
 * The findings compare the two, and both the verdict and the shortfall text rest on the same
 * checks, so a change to one needs the same change in the other. No function here keeps state
 * between calls.
 */
#include "app/self_tests/self_test_reports.h"

#include "core/sample_flags.h"
#include "core/sample_rate.h"
#include "core/software_version.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/window/main_window.h"

#include <QStatusBar>

#include <cmath>
#include <set>
#include <string>

namespace tovrin::desktop {

namespace {

// Decides both which channels promise samples and which blocks count towards that promise, so the
// two sides of the comparison cover the same channels.
bool measured(const ChannelDescriptor& channel) {
    return !channel.calculated;
}

// Flags belong to a whole block: a block of 500 samples marked deviceInvalid adds 500 to
// alarmSamples. One simulated block clears rawOnly for the whole recording, as nothing sets it
// again.
void count(RecordedSampleCounts& counts, const SampleBlock& block, const std::set<std::string>& measuredIds) {
    const std::uint64_t samples = block.sampleCount();
    counts.samples += samples;
    if (measuredIds.count(block.channelId) != 0) {
        counts.measuredSamples += samples;
    }
    if ((block.flags & SampleFlags::deviceInvalid) != 0) {
        counts.alarmSamples += samples;
    }
    if ((block.flags & SampleFlags::simulated) != 0) {
        counts.rawOnly = false;
    }
}

// Text keeps every digit of a 64-bit counter, where a JSON number read as a double is exact only
// up to 2^53.
QString digits(std::uint64_t value) {
    return QString::number(value);
}

} // namespace

// A snapshot at the moment of the call, so the caller's delay decides how much of the start-up it
// shows.
QJsonObject startupReport(const MainWindow& window) {
    const Controller& controller = window.controller();
    return QJsonObject{
        {QStringLiteral("version"), QString::fromLatin1(softwareVersion)},
        {QStringLiteral("hardwareConnected"), controller.realDevices()},
        {QStringLiteral("running"), controller.snapshot().running},
        {QStringLiteral("replayPath"), controller.replayPath()},
        {QStringLiteral("replayComplete"), controller.replayComplete()},
        {QStringLiteral("replayChannels"), static_cast<qint64>(controller.replayChannels().size())},
        {QStringLiteral("notice"), window.statusBar()->currentMessage()},
    };
}

// The ids are collected before any block is visited, because a block is matched to its channel by
// id alone.
RecordedSampleCounts countRecordedSamples(const Controller& controller) {
    RecordedSampleCounts counts;
    std::set<std::string> measuredIds;
    for (const ChannelDescriptor& channel : controller.replayChannels()) {
        if (measured(channel)) {
            measuredIds.insert(channel.id);
        }
    }
    const std::shared_ptr<ReplayArchive>& archive = controller.replayArchive();
    // Without an archive the controller's own list holds the blocks; nothing is read back, so
    // readable keeps its initial true.
    if (archive == nullptr) {
        for (const SampleBlockPtr& block : controller.replayBlocks()) {
            count(counts, *block, measuredIds);
        }
        return counts;
    }
    try {
        archive->visit(
            [&counts, &measuredIds](const SampleBlockPtr& block) { count(counts, *block, measuredIds); });
    } catch (const std::exception&) {
        // The file no longer holds what was opened: what was read is reported,
        // but the recording cannot count as complete.
        counts.readable = false;
    }
    return counts;
}

// Adds the channels' shares as fractions and rounds down once at the end: two measured channels at
// 10 Hz over 5.25 s give 52.5 + 52.5 = 105, where rounding each would give 104. No measured
// channel or zero seconds gives 0.
std::uint64_t promisedSamples(const std::vector<ChannelDescriptor>& channels, double seconds) {
    double promised = 0.0;
    for (const ChannelDescriptor& channel : channels) {
        if (measured(channel)) {
            promised += sampleRateHz(channel.rate) * seconds;
        }
    }
    return static_cast<std::uint64_t>(std::floor(promised));
}

// Compares measured samples only, so calculated channels cannot hide a stalled input. With 1000
// promised, 950 are enough and 850 are not; a promise of 0 is met by any count.
bool HardwareRecordingFindings::samplesArrived() const {
    return static_cast<double>(counts.measuredSamples) >=
           static_cast<double>(promisedSamples) * (1.0 - kMissingShareAllowed);
}

// A recording with no samples at all already fails here, so the caller gives it the general
// failure code and not the one for too few samples.
bool HardwareRecordingFindings::passedButForSamples() const {
    return complete && csv && error.isEmpty() && counts.rawOnly && counts.samples != 0;
}

// Tests the conditions of passed() one by one and returns at the first that fails. A check added
// to passed() needs a branch here too, or a failed run would give an empty reason.
QString hardwareRecordingShortfall(const HardwareRecordingFindings& findings) {
    if (!findings.error.isEmpty()) {
        return findings.error;
    }
    if (!findings.complete) {
        return tr("记录未能完整重新打开");
    }
    if (!findings.csv) {
        return tr("CSV 未能导出");
    }
    if (!findings.counts.rawOnly) {
        return tr("记录含有模拟数据");
    }
    if (findings.counts.samples == 0) {
        return tr("记录没有样本");
    }
    if (!findings.samplesArrived()) {
        // Short of a promise, so the promise is not zero.
        const double share = 100.0 * static_cast<double>(findings.counts.measuredSamples) /
                             static_cast<double>(findings.promisedSamples);
        // With 4000 measured samples of 5000 promised, the share reads 80.0.
        return tr("只收到 %1 个样本（%2 %），%3 秒内采样率应给 %4 个")
            .arg(digits(findings.counts.measuredSamples), QString::number(share, 'f', 1),
                 QString::number(findings.recordedSeconds, 'f', 1), digits(findings.promisedSamples));
    }
    return {};
}

// The CSV result and the recorded seconds have no field of their own: the first shows only through
// passed, the second through promisedSamples.
QJsonObject hardwareRecordingReport(const HardwareRecordingFindings& findings) {
    return QJsonObject{
        {QStringLiteral("passed"), findings.passed()},
        {QStringLiteral("device"), findings.device},
        {QStringLiteral("source"), QStringLiteral("vmt620-cdc")},
        {QStringLiteral("complete"), findings.complete},
        {QStringLiteral("samples"), digits(findings.counts.samples)},
        {QStringLiteral("measuredSamples"), digits(findings.counts.measuredSamples)},
        {QStringLiteral("promisedSamples"), digits(findings.promisedSamples)},
        {QStringLiteral("rawOnly"), findings.counts.rawOnly},
        {QStringLiteral("alarmSamples"), digits(findings.counts.alarmSamples)},
        {QStringLiteral("uiRefreshes"), digits(findings.uiRefreshes)},
        {QStringLiteral("longestUiIntervalMs"), QString::number(findings.longestUiIntervalMs)},
        {QStringLiteral("unit"), findings.unit},
        {QStringLiteral("scaleValid"), findings.scaleValid},
        {QStringLiteral("error"), findings.error},
    };
}

} // namespace tovrin::desktop
