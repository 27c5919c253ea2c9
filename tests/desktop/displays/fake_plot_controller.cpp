/*
 * Plays the controller's part for plot deck tests, using a history the test fills in. The deck's
 * signals set the displayed channels and windows, refresh() turns them into a snapshot, and
 * updated() carries that snapshot back to the deck. Frozen snapshots come from the same history
 * but ignore the displayed lists.
 */
#include "fake_plot_controller.h"

#include "desktop/displays/plot_deck.h"

#include <algorithm>
#include <cmath>

namespace fixture {

using namespace tovrin;

void FakePlotController::setDisplayedChannels(std::vector<std::string> ids,
                                              std::vector<PlotWindowRequest> windows) {
    // std::unique removes only neighbouring duplicates, so the ids must be sorted first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Counted after duplicates are gone: 17 ids with one repeated are accepted.
    if (ids.size() > 16) {
        const QString text = QStringLiteral("最多同时显示16个通道");
        messages << text;
        emit message(text);
        return;
    }
    displayedIds = std::move(ids);
    displayedWindows = std::move(windows);
}

// The window is measured back from the channel's own last point, not from elapsed. A length of 0
// returns the whole history, and an unknown id returns nothing. For ramp(10) and 1 s the points
// from 9.0 to 10.0 remain, 11 in all; the 1e-9 keeps rounding from dropping the first one.
std::vector<SeriesPoint> FakePlotController::lastWindow(const std::string& id, double seconds) const {
    std::vector<SeriesPoint> points;
    const auto found = history.find(id);
    if (found == history.end()) {
        return points;
    }
    const double end = found->second.empty() ? 0.0 : found->second.back().time;
    for (const SeriesPoint& point : found->second) {
        if (seconds == 0.0 || point.time >= end - seconds - 1e-9) {
            points.push_back(point);
        }
    }
    return points;
}

ChannelLiveStatus FakePlotController::status(const std::string& id) const {
    ChannelLiveStatus status;
    status.id = id;
    // at() throws for an id without history, so callers must make sure the entry exists; an entry
    // with no points is fine.
    const std::vector<SeriesPoint>& all = history.at(id);
    if (!all.empty()) {
        status.lastTime = all.back().time;
        status.lastValue = all.back().value;
    }
    // The spacing of the last two points; a single point has none and gives 0.
    status.interval = all.size() >= 2 ? all.back().time - all[all.size() - 2].time : 0.0;
    if (const auto notice = notices.find(id); notice != notices.end()) {
        status.notice = notice->second;
    }
    return status;
}

void FakePlotController::refresh() {
    snapshot = AcquisitionSnapshot();
    snapshot.elapsedSeconds = elapsed;
    snapshot.running = running;
    for (const std::string& id : displayedIds) {
        if (history.count(id) == 0) {
            continue;
        }
        ChannelLiveStatus channel = status(id);
        bool first = true;
        std::vector<double> seen;
        // The first window that names the channel fills points, and each further length becomes a
        // series. Lengths of 10, 10 and 30 s give points for 10 s and one series for 30 s. A
        // channel no window names is still reported, without points.
        for (const PlotWindowRequest& request : displayedWindows) {
            if (std::find(request.channelIds.begin(), request.channelIds.end(), id) ==
                    request.channelIds.end() ||
                std::find(seen.begin(), seen.end(), request.windowSeconds) != seen.end()) {
                continue;
            }
            seen.push_back(request.windowSeconds);
            if (first) {
                channel.points = lastWindow(id, request.windowSeconds);
                first = false;
            } else {
                channel.series.push_back({request.windowSeconds, 0.0, lastWindow(id, request.windowSeconds)});
            }
        }
        snapshot.channels.push_back(std::move(channel));
    }
    // Emitted last, because the slot connected in wire() reads the finished snapshot.
    emit updated();
}

std::vector<AcquisitionSnapshot> FakePlotController::freezeSnapshots(std::span<const double> lengths) const {
    std::vector<AcquisitionSnapshot> snapshots;
    for (const double length : lengths) {
        AcquisitionSnapshot frozen;
        frozen.elapsedSeconds = elapsed;
        frozen.running = running;
        // Covers every channel in the history, displayed or not, and leaves the live snapshot
        // untouched.
        for (const auto& [id, points] : history) {
            ChannelLiveStatus channel = status(id);
            channel.points = lastWindow(id, length);
            frozen.channels.push_back(std::move(channel));
        }
        snapshots.push_back(std::move(frozen));
    }
    return snapshots;
}

void wire(FakePlotController& controller, desktop::PlotDeck& deck) {
    const auto offer = [&controller, &deck] {
        controller.setDisplayedChannels(deck.plotChannelIds(), deck.plotWindows());
    };
    // Nothing is offered until the deck first emits one of these signals. Each connection has one
    // object as sender and the other as context, so it ends when either is destroyed and the
    // captured references are not used afterwards.
    QObject::connect(&deck, &desktop::PlotDeck::configurationChanged, &controller, offer);
    QObject::connect(&deck, &desktop::PlotDeck::plotRangesChanged, &controller, offer);
    QObject::connect(&controller, &FakePlotController::updated, &deck,
                     [&controller, &deck] { deck.updateLive(controller.snapshot); });
}

std::vector<SeriesPoint> ramp(double end) {
    std::vector<SeriesPoint> points;
    // Counting whole steps avoids adding up rounding errors, and lround keeps the last point when
    // end * 10 falls just short of an integer. Both ends are included: ramp(1.0) has 11 points.
    for (int i = 0; i <= int(std::lround(end * 10)); ++i) {
        points.push_back({i * 0.1, i * 0.1, 0, 0});
    }
    return points;
}

} // namespace fixture
