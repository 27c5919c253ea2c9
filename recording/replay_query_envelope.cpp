// The waveform of a channel over a time window: from the samples when the
// window is narrow, from the entries' summaries alone when it is wide, so that
// zooming out over a long recording reads nothing from the file.
#include "core/envelope.h"
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"
#include "recording/replay_sample_walk.h"

#include <algorithm>
#include <utility>

namespace tovrin::desktop {
namespace {

constexpr std::uint64_t kMaxEnvelopePoints = 1600;
constexpr std::size_t kMaxSampleEntries = 256;
constexpr double kMaxSampleWindow = 65536.0; // samples
constexpr std::size_t kSummaryGroups = 399;  // four points each, within the envelope's size

// Per group of consecutive entries of [begin, end): its first point (carrying
// any gap of the group), its extremes in time order, and its last point. The
// extremes come from the channel's pyramid, so that the work grows with the
// groups drawn, not with the entries they stand for.
std::vector<SeriesPoint> summaryEnvelope(const ReplayChannelIndex& channel, std::size_t begin, std::size_t end,
                                         std::uint64_t& touched) {
    const std::vector<ReplayBlockEntry>& entries = channel.entries;
    std::vector<SeriesPoint> points;
    points.reserve(4 * kSummaryGroups);
    const std::size_t n = end - begin;
    const std::size_t group = std::max<std::size_t>(1, (n + kSummaryGroups - 1) / kSummaryGroups);
    for (std::size_t start = begin; start < end; start += group) {
        const std::size_t stop = std::min(end, start + group);
        const EntryExtremes extremes = channel.extremes.over(entries, start, stop, touched);
        SeriesPoint first = entries[start].first;
        first.gap = first.gap != 0 || extremes.gap ? 1 : 0;
        SeriesPoint low = extremes.minimum;
        SeriesPoint high = extremes.maximum;
        if (low.time > high.time) {
            std::swap(low, high);
        }
        points.push_back(first);
        if (low.time > first.time) {
            points.push_back(low);
        }
        if (high.time > low.time && high.time > first.time) {
            points.push_back(high);
        }
        const SeriesPoint& last = entries[stop - 1].last;
        touched += 2;
        if (last.time > points.back().time) {
            points.push_back(last);
        }
    }
    return points;
}

} // namespace

std::vector<SeriesPoint> ReplayArchive::envelopePoints(const std::string& id, double from, double to) const {
    return emptyOnReadFailure(std::vector<SeriesPoint>{}, [&] {
        EntrySelection selection;
        {
            const std::lock_guard indexLock(indexMutex_);
            const ReplayChannelIndex* channel = usableChannel(id);
            if (channel == nullptr || channel->entries.empty()) {
                return std::vector<SeriesPoint>{};
            }
            const std::vector<ReplayBlockEntry>& entries = channel->entries;
            const std::size_t lo = firstEntryEndingAtOrAfter(entries, from);
            const std::size_t hi = firstEntryStartingAfter(entries, lo, to);
            // One entry more on each side holds the points just outside the window.
            const std::size_t begin = lo > 0 ? lo - 1 : lo;
            const std::size_t end = hi < entries.size() ? hi + 1 : hi;
            selection.descriptor = &index_.descriptorOf(*channel);
            const double rate = sampleRateHz(selection.descriptor->rate);
            if (end - begin > kMaxSampleEntries || !((to - from) * rate <= kMaxSampleWindow)) {
                std::uint64_t touched = 0;
                std::vector<SeriesPoint> points = summaryEnvelope(*channel, begin, end, touched);
                entriesTouched_.fetch_add(touched, std::memory_order_relaxed);
                return points;
            }
            selection.firstSampleIndex = *channel->firstSampleIndex;
            selection.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(begin),
                                     entries.begin() + static_cast<std::ptrdiff_t>(end));
            entriesTouched_.fetch_add(end - begin, std::memory_order_relaxed);
        }

        std::vector<SeriesPoint> points;
        std::optional<SeriesPoint> before;
        std::optional<SeriesPoint> after;
        for (const ReplayBlockEntry& entry : selection.entries) {
            const SampleBlockPtr block = loadBlock(entry);
            bool gapMark = entry.first.gap != 0;
            walkReplayPoints(*block, *selection.descriptor, selection.firstSampleIndex, gapMark,
                             [&](const SeriesPoint& point, std::uint64_t, double) {
                                 if (point.time < from) {
                                     before = point;
                                 } else if (point.time <= to) {
                                     points.push_back(point);
                                 } else if (!after) {
                                     after = point;
                                 }
                             });
        }
        if (before) {
            points.insert(points.begin(), *before);
        }
        if (after) {
            points.push_back(*after);
        }
        return minMaxEnvelope(points, kMaxEnvelopePoints);
    });
}

} // namespace tovrin::desktop
