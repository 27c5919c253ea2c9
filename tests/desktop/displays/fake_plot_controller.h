#pragma once

// A stand-in for the application controller as the plot deck meets it: the
// channel list and selection, the displayed channels and windows, the newest
// display snapshot and the frozen snapshots, built from a per-channel history
// the test writes.

#include "core/channel_descriptor.h"
#include "core/series_point.h"
#include "engine/acquisition_snapshot.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tovrin::desktop {
class PlotDeck;
}

namespace fixture {

class FakePlotController : public QObject {
    Q_OBJECT

public:
    // The full channel list, device-calculated channels included.
    std::vector<tovrin::ChannelDescriptor> channels;
    std::string selectedChannelId;
    double elapsed = -1.0;
    bool running = false;
    // Points per channel id, ascending time; a channel without an entry has
    // no status in the snapshots.
    std::map<std::string, std::vector<tovrin::SeriesPoint>> history;
    std::map<std::string, std::string> notices;

    std::vector<std::string> displayedIds;
    std::vector<tovrin::PlotWindowRequest> displayedWindows;
    tovrin::AcquisitionSnapshot snapshot;
    QStringList messages;

    // Sorted, without duplicates; more than 16 ids are refused with a
    // message and the previous lists stay.
    void setDisplayedChannels(std::vector<std::string> ids, std::vector<tovrin::PlotWindowRequest> windows);
    // One snapshot per length, each with only that window's points.
    std::vector<tovrin::AcquisitionSnapshot> freezeSnapshots(std::span<const double> lengths) const;
    // Builds the snapshot of the displayed channels and emits updated.
    void refresh();

signals:
    void message(const QString& text);
    void updated();

private:
    tovrin::ChannelLiveStatus status(const std::string& id) const;
    std::vector<tovrin::SeriesPoint> lastWindow(const std::string& id, double seconds) const;
};

// Wires the deck to the fake as the main window does.
void wire(FakePlotController& controller, tovrin::desktop::PlotDeck& deck);

// Points every 0.1 s from 0 to end seconds, value = time.
std::vector<tovrin::SeriesPoint> ramp(double end);

} // namespace fixture
