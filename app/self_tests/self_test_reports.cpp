#include "app/self_tests/self_test_reports.h"

#include "core/sample_flags.h"
#include "core/software_version.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/window/main_window.h"

#include <QStatusBar>

namespace tovrin::desktop {

namespace {

void count(RecordedSampleCounts& counts, const SampleBlock& block) {
    const std::uint64_t samples = block.sampleCount();
    counts.samples += samples;
    if ((block.flags & SampleFlags::deviceInvalid) != 0) {
        counts.alarmSamples += samples;
    }
    if ((block.flags & SampleFlags::simulated) != 0) {
        counts.rawOnly = false;
    }
}

QString digits(std::uint64_t value) {
    return QString::number(value);
}

} // namespace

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

RecordedSampleCounts countRecordedSamples(const Controller& controller) {
    RecordedSampleCounts counts;
    const std::shared_ptr<ReplayArchive>& archive = controller.replayArchive();
    if (archive == nullptr) {
        for (const SampleBlockPtr& block : controller.replayBlocks()) {
            count(counts, *block);
        }
        return counts;
    }
    try {
        archive->visit([&counts](const SampleBlockPtr& block) { count(counts, *block); });
    } catch (const std::exception&) {
        // The file no longer holds what was opened: what was read is reported,
        // but the recording cannot count as complete.
        counts.readable = false;
    }
    return counts;
}

bool HardwareRecordingFindings::passed() const {
    return complete && csv && error.isEmpty() && counts.rawOnly && counts.samples != 0;
}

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
    return {};
}

QJsonObject hardwareRecordingReport(const HardwareRecordingFindings& findings) {
    return QJsonObject{
        {QStringLiteral("passed"), findings.passed()},
        {QStringLiteral("device"), findings.device},
        {QStringLiteral("source"), QStringLiteral("vmt620-cdc")},
        {QStringLiteral("complete"), findings.complete},
        {QStringLiteral("samples"), digits(findings.counts.samples)},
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
