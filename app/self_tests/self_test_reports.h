#pragma once

// The JSON reports of the self-tests and the facts they are built from.

#include "core/channel_descriptor.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace tovrin::desktop {

class Controller;
class MainWindow;

// What --startup-screenshot found after start-up: the version, the devices,
// the acquisition, the open recording and the status bar's notice.
QJsonObject startupReport(const MainWindow& window);

// The samples of the recording the controller has open.
struct RecordedSampleCounts {
    std::uint64_t samples = 0;
    std::uint64_t alarmSamples = 0; // in blocks the device marked invalid
    bool rawOnly = true;            // no block came from the simulator
    std::uint64_t measuredSamples = 0; // in blocks of the channels measured at an input
    bool readable = true;           // every block could be read back as opened
};

// Counts over the blocks the controller holds for the open recording or,
// for one it keeps in its archive, over the archive's blocks read back.
RecordedSampleCounts countRecordedSamples(const Controller& controller);

// What --record-hardware found.
struct HardwareRecordingFindings {
    QString device;       // the connected instruments
    bool complete = false; // opened in replay, loaded and complete
    RecordedSampleCounts counts;
    bool csv = false;     // the selected channel's CSV was written
    std::uint64_t uiRefreshes = 0;
    std::int64_t longestUiIntervalMs = 0;
    QString unit;         // of the first listed channel's sensor
    bool scaleValid = false;
    QString error;        // the acquisition's failure at the end of the recording
    // What the measured channels' rates give over the time recorded.
    std::uint64_t promisedSamples = 0;
    double recordedSeconds = 0.0;

    // A stream that stalls still gives codes that check out: the samples
    // must also have come, all but this share of them.
    static constexpr double kMissingShareAllowed = 0.10;
    bool samplesArrived() const;
    // Every check but whether the samples arrived.
    bool passedButForSamples() const;
    bool passed() const { return passedButForSamples() && samplesArrived(); }
};

// The samples the measured channels (those not calculated) promise over
// the seconds recorded, at their rates.
std::uint64_t promisedSamples(const std::vector<ChannelDescriptor>& channels, double seconds);

// What kept the recording from passing, for the terminal: the acquisition's
// failure first, else the first check that failed, the samples that did not
// arrive last; empty when it passed.
QString hardwareRecordingShortfall(const HardwareRecordingFindings& findings);

// The counters go out as decimal digit strings.
QJsonObject hardwareRecordingReport(const HardwareRecordingFindings& findings);

} // namespace tovrin::desktop
