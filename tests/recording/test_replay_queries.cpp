// The replay queries: channel summaries, envelopes from samples or from the
// entries' summaries, cursor values, range statistics merged from exact
// summaries or walked, and spectra of the samples before the cursor. Channels
// run at 64 S/s so that sample times are exact binary fractions.
#include "core/fft_amplitude.h"
#include "recording/replay_archive.h"
#include "replay_archive_probe.h"
#include "replay_test_metadata.h"
#include "replay_test_recordings.h"

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace replaytest;

namespace {

constexpr std::uint64_t kRate = 64;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kOverRangeCode = 600000; // beyond the 1.5 mV/V limit at gain 32

double at(double samples) {
    return samples / double(kRate);
}

ChannelDescriptor channel(const std::string& id, ChannelScale scale = linearScale(2.0, 1.0)) {
    ChannelDescriptor c = bridgeChannel(id, std::move(scale));
    c.rate = {kRate, 1};
    c.bridgeLimitMvPerV = 1.5;
    return c;
}

SampleBlockPtr block(std::uint64_t first, std::vector<std::int32_t> codes, std::uint32_t flags = 0,
                     const std::string& id = "dev/a") {
    return rawBlock(id, first, std::move(codes), flags, {kRate, 1});
}

// Codes count..: code = 10 × index, so a value tells its index.
std::vector<std::int32_t> indexCodes(std::uint64_t first, std::size_t n) {
    std::vector<std::int32_t> codes(n);
    for (std::size_t i = 0; i < n; ++i) {
        codes[i] = std::int32_t(10 * (first + i));
    }
    return codes;
}

std::vector<std::int32_t> signalCodes(std::uint64_t first, std::size_t n) {
    constexpr double kPi = 3.14159265358979323846;
    std::vector<std::int32_t> codes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double k = double(first + i);
        codes[i] = std::int32_t(std::lround(1000.0 * std::sin(2.0 * kPi * 5.0 * k / double(kRate)))) +
                   std::int32_t((first + i) % 7);
    }
    return codes;
}

struct Recorded {
    std::vector<ChannelDescriptor> channels;
    std::vector<SampleBlockPtr> blocks;
};

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// Every finite point of the recorded blocks of `id` as (index, time, value, over range).
struct Sample {
    std::uint64_t index;
    double time;
    double value;
    bool overRange;
};

std::vector<Sample> samplesOf(const Recorded& r, const std::string& id) {
    const ChannelDescriptor& c = *std::find_if(r.channels.begin(), r.channels.end(),
                                               [&](const ChannelDescriptor& d) { return d.id == id; });
    std::vector<Sample> samples;
    for (const SampleBlockPtr& b : r.blocks) {
        if (b->channelId != id) {
            continue;
        }
        for (std::uint64_t i = 0; i < b->sampleCount(); ++i) {
            const double value = applyScale(c.scale, b->value(i));
            if (std::isfinite(value)) {
                samples.push_back({b->firstIndex + i, at(double(b->firstIndex + i)), value,
                                   channelOverRange(c, b->value(i))});
            }
        }
    }
    return samples;
}

// A bridge scaled on its voltage: twelve blocks of 100 noisy codes, each
// with its device voltage block when recordedVoltage, else with its voltage
// left to be derived from the device table.
Recorded electricalRecording(bool recordedVoltage) {
    ChannelScale electrical = linearScale(-2.5e-3, 3.0);
    electrical.voltageInput = true;
    const ChannelDescriptor bridge = channel("dev/a", electrical);
    const ChannelDescriptor voltage = voltageChannelOf(bridge);
    Recorded r{{bridge, voltage}, {}};
    std::mt19937 random(5);
    std::normal_distribution<double> code(20000.0, 80000.0);
    for (int k = 0; k < 12; ++k) {
        std::vector<std::int32_t> codes(100);
        for (auto& c : codes)
            c = std::int32_t(code(random));
        // Flags that change every block keep the writer from joining them.
        const SampleBlockPtr raw = block(std::uint64_t(k) * 100, codes, k % 2 == 0 ? 0 : SampleFlags::simulated);
        r.blocks.push_back(raw);
        if (recordedVoltage)
            r.blocks.push_back(deviceVoltage(raw, bridge, voltage));
    }
    return r;
}

// The statistics a scan of the same samples gives: counts, extremes and
// flags exactly, mean and spread to rounding.
void sameStatistics(const WindowStatistics& s, const WindowStatistics& expected) {
    QCOMPARE(s.count, expected.count);
    QCOMPARE(s.minimum, expected.minimum);
    QCOMPARE(s.maximum, expected.maximum);
    QVERIFY(std::fabs(s.mean - expected.mean) <= 1e-9 * std::max(1.0, std::fabs(expected.mean)));
    QVERIFY(std::fabs(s.standardDeviation - expected.standardDeviation) <=
            1e-9 * std::max(1.0, expected.standardDeviation));
    QCOMPARE(s.flags, expected.flags);
}

} // namespace

class ReplayQueriesTest : public QObject {
    Q_OBJECT

private slots:
    void channelSummary();
    void unusableChannelGivesEmptyResults_data();
    void unusableChannelGivesEmptyResults();
    void blockReadFailureGivesEmptyResults();
    void envelopeFromSamplesOrSummaries_data();
    void envelopeFromSamplesOrSummaries();
    void envelopeKeepsNeighboursOfWindow_data();
    void envelopeKeepsNeighboursOfWindow();
    void envelopeFromSummariesOfManyEntries();
    void fullViewEnvelopeWorkStaysWithWhatItDraws_data();
    void fullViewEnvelopeWorkStaysWithWhatItDraws();
    void cursorValue_data();
    void cursorValue();
    void rangeStatistics_data();
    void rangeStatistics();
    void electricalScaleStatistics_data();
    void electricalScaleStatistics();
    void firstRangeStatisticsOfAVoltageScaledBridge_data();
    void firstRangeStatisticsOfAVoltageScaledBridge();
    void spectrum_data();
    void spectrum();

private:
    QString write(const QString& name, const Recorded& r) {
        const QString path = dir_.filePath(name);
        writeRecording(path, r.channels, r.blocks);
        return path;
    }
    QTemporaryDir dir_;
};

void ReplayQueriesTest::channelSummary() {
    const Recorded r{{channel("dev/a")},
                     {block(0, {5, -7, 3}), block(10, {kOverRangeCode, 2}), block(20, {-9, 4})}};
    const ReplayArchive archive(fsPath(write("summary.tov", r)), parser());
    const auto summary = archive.channelSummary("dev/a");
    QVERIFY(summary && summary->first && summary->last);
    QCOMPARE(summary->first->value, 11.0);
    QCOMPARE(summary->first->time, 0.0);
    QCOMPARE(summary->last->value, 9.0);
    QCOMPARE(summary->last->time, at(21));
    QCOMPARE(summary->minimum, -17.0);
    QCOMPARE(summary->maximum, 2.0 * kOverRangeCode + 1.0);
    QVERIFY(summary->overRange);
}

void ReplayQueriesTest::unusableChannelGivesEmptyResults_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("unknown channel") << "dev/x";
    QTest::newRow("channel without blocks") << "dev/b";
}

void ReplayQueriesTest::unusableChannelGivesEmptyResults() {
    QFETCH(QString, id);
    const std::string channelId = id.toStdString();
    const Recorded r{{channel("dev/a"), channel("dev/b")}, {block(0, signalCodes(0, 100))}};
    const ReplayArchive archive(fsPath(write("unusable.tov", r)), parser());
    QVERIFY(!archive.channelSummary(channelId));
    QVERIFY(archive.envelopePoints(channelId, 0, 10).empty());
    QVERIFY(!archive.cursorValues(channelId, at(5)));
    QCOMPARE(archive.rangeStatistics(channelId, 0, 10).count, std::uint64_t(0));
    const ReplaySpectrum s = archive.spectrum(channelId, SpectrumResolution::Fast, at(50));
    QVERIFY(!s.valid && !s.spectrum);
}

// The file's pages are damaged after the open: what needs a block read gives
// the empty result, what the summaries answer still works.
void ReplayQueriesTest::blockReadFailureGivesEmptyResults() {
    const Recorded r{{channel("dev/a")}, {block(0, signalCodes(0, 100)), block(101, signalCodes(101, 100))}};
    const QString path = write("damaged.tov", r);
    const ReplayArchive archive(fsPath(path), parser()); // from the tail index: no page read yet
    breakPageChecksums(path);
    QVERIFY(archive.envelopePoints("dev/a", 0, at(10)).empty());
    QVERIFY(!archive.cursorValues("dev/a", at(10)));
    QCOMPARE(archive.rangeStatistics("dev/a", at(10), at(20)).count, std::uint64_t(0));
    QVERIFY(!archive.spectrum("dev/a", SpectrumResolution::Fast, at(150)).valid);
    QVERIFY(archive.channelSummary("dev/a"));
    QCOMPARE(archive.rangeStatistics("dev/a", 0, at(300)).count, std::uint64_t(200));
}

// Whether a window is drawn from samples shows after the pages are damaged:
// a window read from samples is empty, one drawn from summaries is not.
void ReplayQueriesTest::envelopeFromSamplesOrSummaries_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<double>("from"); // sample periods
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("fromSamples");
    QTest::newRow("65536 samples") << "long" << 10.0 << 65546.0 << true;
    QTest::newRow("one sample period wider") << "long" << 10.0 << 65547.0 << false;
    QTest::newRow("256 entries with the neighbours") << "many" << 10.0 << 2540.0 << true;
    QTest::newRow("257 entries with the neighbours") << "many" << 10.0 << 2550.0 << false;
}

void ReplayQueriesTest::envelopeFromSamplesOrSummaries() {
    QFETCH(QString, layout);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, fromSamples);
    Recorded r{{channel("dev/a")}, {}};
    if (layout == "long") {
        for (std::uint64_t first = 0; first < 70000; first += 1000) {
            r.blocks.push_back(block(first, signalCodes(first, 1000)));
        }
    } else {
        for (std::uint64_t k = 0; k < 300; ++k) {
            r.blocks.push_back(
                block(10 * k, signalCodes(10 * k, 2))); // entry k spans samples 10k and 10k + 1
        }
    }
    const QString path = write("paths.tov", r);
    const QString intactPath = dir_.filePath("paths-intact.tov");
    QFile::remove(intactPath);
    QVERIFY(QFile::copy(path, intactPath));
    const auto intact = ReplayArchive(fsPath(intactPath), parser()).envelopePoints("dev/a", at(from), at(to));
    QVERIFY(!intact.empty() && intact.size() <= 1600);
    const ReplayArchive archive(fsPath(path), parser()); // from the tail index: no page read yet
    breakPageChecksums(path);
    QCOMPARE(archive.envelopePoints("dev/a", at(from), at(to)).empty(), fromSamples);
}

// Blocks of samples 0..9, 20..29 (after a gap) and 30..39; the envelope of a
// window holds the last point before it and the first after it.
void ReplayQueriesTest::envelopeKeepsNeighboursOfWindow_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QList<int>>("indices");
    QTest::addColumn<QList<int>>("gaps");
    QTest::newRow("inside a block") << 3.5 << 6.5 << QList<int>{3, 4, 5, 6, 7} << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("on samples") << 3.0 << 6.0 << QList<int>{2, 3, 4, 5, 6, 7} << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("inside the gap") << 12.0 << 15.0 << QList<int>{9, 20} << QList<int>{0, 1};
    QTest::newRow("across blocks") << 28.5 << 31.0 << QList<int>{28, 29, 30, 31, 32}
                                   << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("before the recording") << -5.0 << -1.0 << QList<int>{0} << QList<int>{0};
    QTest::newRow("after the recording") << 40.0 << 50.0 << QList<int>{39} << QList<int>{0};
}

void ReplayQueriesTest::envelopeKeepsNeighboursOfWindow() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QList<int>, indices);
    QFETCH(QList<int>, gaps);
    const Recorded r{{channel("dev/a")},
                     {block(0, indexCodes(0, 10)), block(20, indexCodes(20, 10)),
                      block(30, indexCodes(30, 10), SampleFlags::simulated)}};
    const ReplayArchive archive(fsPath(write("neighbours.tov", r)), parser());
    const auto points = archive.envelopePoints("dev/a", at(from), at(to));
    QCOMPARE(int(points.size()), indices.size());
    for (int k = 0; k < indices.size(); ++k) {
        QCOMPARE(points[std::size_t(k)].time, at(indices[k]));
        QCOMPARE(points[std::size_t(k)].value, 20.0 * indices[k] + 1.0);
        QCOMPARE(int(points[std::size_t(k)].gap), gaps[k]);
    }
}

void ReplayQueriesTest::envelopeFromSummariesOfManyEntries() {
    Recorded r{{channel("dev/a")}, {}};
    std::mt19937 random(3);
    std::uniform_int_distribution<int> code(-100000, 100000);
    for (std::uint64_t k = 0; k < 1000; ++k) {
        std::vector<std::int32_t> codes(8);
        for (auto& c : codes)
            c = code(random);
        r.blocks.push_back(block(9 * k, codes));
    }
    r.blocks[500] = block(9 * 500, {1, 2, 400000, -400000, 3});
    const ReplayArchive archive(fsPath(write("many.tov", r)), parser());
    const auto summary = archive.channelSummary("dev/a");
    const auto points = archive.envelopePoints("dev/a", -1.0, 1e6);
    QVERIFY(points.size() <= 1596);
    QVERIFY(points.size() >= 2 * 334);
    QCOMPARE(points.front().time, summary->first->time);
    QCOMPARE(points.back().time, summary->last->time);
    QVERIFY(std::is_sorted(points.begin(), points.end(),
                           [](const SeriesPoint& a, const SeriesPoint& b) { return a.time < b.time; }));
    const auto hasValue = [&](double v) {
        return std::any_of(points.begin(), points.end(), [v](const SeriesPoint& p) { return p.value == v; });
    };
    QVERIFY(hasValue(summary->minimum));
    QVERIFY(hasValue(summary->maximum));
    // Every entry after the first follows a gap, so even the first group's
    // first point says that its group holds one.
    QCOMPARE(int(points.front().gap), 1);
}

// A full view of many entries is drawn from groups of entries: every group's
// first point (with any gap of the group), its extremes in time order (the
// earliest of equal values) and its last point, as the entries themselves
// give them. Values repeat often so that ties are everywhere. The query's
// work under the index lock stays with the groups it draws however many
// entries there are, where copying the entries grew with the recording.
void ReplayQueriesTest::fullViewEnvelopeWorkStaysWithWhatItDraws_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<double>("from"); // share of the recording
    QTest::addColumn<double>("to");
    QTest::newRow("a few thousand entries") << 3000 << -0.1 << 1.1;
    QTest::newRow("many entries, full view") << 60000 << -0.1 << 1.1;
    QTest::newRow("many entries, a window inside") << 60000 << 0.3137 << 0.8721;
    QTest::newRow("more entries, full view") << 120000 << -0.1 << 1.1;
}

void ReplayQueriesTest::fullViewEnvelopeWorkStaysWithWhatItDraws() {
    QFETCH(int, entries);
    QFETCH(double, from);
    QFETCH(double, to);
    Recorded r{{channel("dev/a")}, {}};
    std::mt19937 random{std::uint32_t(entries)};
    std::uniform_int_distribution<int> code(-3, 3);
    for (int k = 0; k < entries; ++k) {
        std::vector<std::int32_t> codes(3);
        for (auto& c : codes)
            c = code(random);
        // One sample missing before every seventh block, so that groups with
        // and without a gap alternate; flags that change every block keep the
        // writer from joining blocks.
        const std::uint64_t first = 3 * std::uint64_t(k) + std::uint64_t(k / 7);
        r.blocks.push_back(block(first, codes, k % 2 == 0 ? 0 : SampleFlags::simulated));
    }
    const ReplayArchive archive(fsPath(write("full-view.tov", r)), parser());
    const auto index = archive.channelIndex("dev/a");
    QCOMPARE(int(index->entries.size()), entries);
    const double span = index->entries.back().last.time - index->entries.front().first.time;
    const double t0 = index->entries.front().first.time + from * span;
    const double t1 = index->entries.front().first.time + to * span;

    // The groups the query draws, from every entry in turn.
    const std::vector<ReplayBlockEntry>& all = index->entries;
    std::size_t lo = 0;
    while (lo < all.size() && all[lo].last.time < t0)
        ++lo;
    std::size_t hi = lo;
    while (hi < all.size() && !(all[hi].first.time > t1))
        ++hi;
    const std::size_t begin = lo > 0 ? lo - 1 : lo;
    const std::size_t end = hi < all.size() ? hi + 1 : hi;
    const std::size_t group = (end - begin + 398) / 399;
    std::vector<SeriesPoint> expected;
    for (std::size_t start = begin; start < end; start += group) {
        const std::size_t stop = std::min(end, start + group);
        SeriesPoint first = all[start].first;
        SeriesPoint low = all[start].minimum;
        SeriesPoint high = all[start].maximum;
        for (std::size_t k = start; k < stop; ++k) {
            first.gap = first.gap || all[k].hasGap;
            low = all[k].minimum.value < low.value ? all[k].minimum : low;
            high = all[k].maximum.value > high.value ? all[k].maximum : high;
        }
        if (low.time > high.time)
            std::swap(low, high);
        expected.push_back(first);
        if (low.time > first.time)
            expected.push_back(low);
        if (high.time > low.time && high.time > first.time)
            expected.push_back(high);
        if (all[stop - 1].last.time > expected.back().time)
            expected.push_back(all[stop - 1].last);
    }

    const std::uint64_t before = ReplayArchiveProbe::entriesTouched(archive);
    const auto points = archive.envelopePoints("dev/a", t0, t1);
    const std::uint64_t touched = ReplayArchiveProbe::entriesTouched(archive) - before;
    QCOMPARE(points.size(), expected.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        QCOMPARE(points[k].time, expected[k].time);
        QCOMPARE(points[k].value, expected[k].value);
        QCOMPARE(int(points[k].gap), int(expected[k].gap));
    }
    // A few dozen per group at most, far fewer than the entries of a long recording.
    QVERIFY2(touched <= 48 * 399, qPrintable(QStringLiteral("%1 entries looked at").arg(touched)));
}

// "raw": blocks of samples 0..9 and 20..29 (after a gap). "calculated": a
// calculated channel's blocks 0..9 and 10..19 with values not a number at
// 4, 5 and 9 (so the second block starts after one). The cursor is in sample
// periods.
void ReplayQueriesTest::cursorValue_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<double>("cursor");
    QTest::addColumn<int>("index"); // -1: none
    QTest::addColumn<bool>("gap");
    QTest::newRow("on a sample") << "raw" << 3.0 << 3 << false;
    QTest::newRow("nearer the earlier sample") << "raw" << 3.25 << 3 << false;
    QTest::newRow("halfway gives the later sample") << "raw" << 3.5 << 4 << false;
    QTest::newRow("nearer the later sample") << "raw" << 3.75 << 4 << false;
    QTest::newRow("first sample") << "raw" << 0.0 << 0 << false;
    QTest::newRow("last sample") << "raw" << 29.0 << 29 << false;
    QTest::newRow("on the first sample after a gap") << "raw" << 20.0 << 20 << true;
    QTest::newRow("across a gap") << "raw" << 15.0 << -1 << false;
    QTest::newRow("near the sample before a gap") << "raw" << 9.25 << -1 << false;
    QTest::newRow("before the first sample") << "raw" << -0.5 << -1 << false;
    QTest::newRow("after the last sample") << "raw" << 29.5 << -1 << false;
    QTest::newRow("not a number") << "raw" << kNaN << -1 << false;
    QTest::newRow("across values not a number") << "calculated" << 4.5 << -1 << false;
    QTest::newRow("near the point before values not a number") << "calculated" << 3.25 << -1 << false;
    QTest::newRow("on the point after values not a number") << "calculated" << 6.0 << 6 << true;
    QTest::newRow("before values not a number") << "calculated" << 2.5 << 3 << false;
    QTest::newRow("block starting after a value not a number") << "calculated" << 10.0 << 10 << true;
    QTest::newRow("after the block's first point") << "calculated" << 11.5 << 12 << false;
}

void ReplayQueriesTest::cursorValue() {
    QFETCH(QString, layout);
    QFETCH(double, cursor);
    QFETCH(int, index);
    QFETCH(bool, gap);
    Recorded r{{channel("dev/a")}, {block(0, indexCodes(0, 10)), block(20, indexCodes(20, 10))}};
    std::string id = "dev/a";
    double factor = 2.0;
    double offset = 1.0;
    if (layout == "calculated") {
        ChannelDescriptor m = calculatedChannel("math/m");
        m.rate = {kRate, 1};
        id = m.id;
        factor = 1.0;
        offset = 0.0;
        std::vector<double> older(10);
        std::vector<double> newer(10);
        for (int k = 0; k < 10; ++k) {
            older[std::size_t(k)] = 10.0 * k;
            newer[std::size_t(k)] = 10.0 * (k + 10);
        }
        older[4] = older[5] = older[9] = kNaN;
        r = Recorded{{m},
                     {realBlock(id, 0, older, SampleFlags::invalidValue, {kRate, 1}),
                      realBlock(id, 10, newer, 0, {kRate, 1})}};
    }
    const ReplayArchive archive(fsPath(write("cursor.tov", r)), parser());
    const auto value = archive.cursorValues(id, at(cursor));
    if (index < 0) {
        QVERIFY(!value);
        return;
    }
    QVERIFY(value);
    QCOMPARE(value->time, at(index));
    QCOMPARE(value->raw, 10.0 * index);
    QCOMPARE(value->value, factor * 10.0 * index + offset);
    QCOMPARE(value->gap, gap);
    QVERIFY(!value->overRange);
}

// Statistics against a walk over every recorded sample. The pages are then
// damaged: a window whose entries are exact and wholly inside it is still
// answered (no block read), any other gives all zeros.
void ReplayQueriesTest::rangeStatistics_data() {
    QTest::addColumn<QString>("scale");
    QTest::addColumn<double>("from"); // sample periods
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("readsBlocks");
    QTest::newRow("linear, whole recording") << "linear" << -10.0 << 2000.0 << false;
    QTest::newRow("linear, window cutting blocks") << "linear" << 55.5 << 700.25 << true;
    QTest::newRow("linear, window on block edges") << "linear" << 0.0 << 299.0 << false;
    QTest::newRow("linear, window inside a gap") << "linear" << 301.0 << 302.0 << false;
    QTest::newRow("points, whole recording") << "points" << -10.0 << 2000.0 << true;
}

void ReplayQueriesTest::rangeStatistics() {
    QFETCH(QString, scale);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, readsBlocks);
    Recorded r{{channel("dev/a", scale == "linear" ? linearScale(-2.5e-3, 3.0)
                                                   : pointScale({{-1e6, -10}, {0, 0}, {1e6, 40}}))},
               {}};
    std::mt19937 random(11);
    std::normal_distribution<double> code(20000.0, 80000.0);
    std::uint64_t first = 0;
    for (int k = 0; k < 12; ++k) {
        std::vector<std::int32_t> codes(100);
        for (auto& c : codes)
            c = std::int32_t(code(random));
        if (k == 4)
            codes[17] = kOverRangeCode;
        r.blocks.push_back(block(first, codes, k % 2 == 0 ? 0 : SampleFlags::simulated));
        first += 100 + (k == 2 ? 5 : 0); // samples 300..304 are missing
    }
    const QString path = write("statistics.tov", r);

    std::uint64_t count = 0;
    double sum = 0, minimum = 0, maximum = 0;
    bool overRange = false;
    std::vector<double> values;
    for (const Sample& s : samplesOf(r, "dev/a")) {
        if (s.time >= at(from) && s.time <= at(to)) {
            minimum = count == 0 ? s.value : std::min(minimum, s.value);
            maximum = count == 0 ? s.value : std::max(maximum, s.value);
            overRange = overRange || s.overRange;
            sum += s.value;
            values.push_back(s.value);
            ++count;
        }
    }
    const double mean = count == 0 ? 0.0 : sum / double(count);
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    const double deviation = count == 0 ? 0.0 : std::sqrt(squares / double(count));

    const QString intactPath = dir_.filePath("statistics-intact.tov");
    QFile::remove(intactPath);
    QVERIFY(QFile::copy(path, intactPath));
    const ReplayArchive intact(fsPath(intactPath), parser());
    const ReplayArchive archive(fsPath(path), parser()); // from the tail index: no page read yet
    breakPageChecksums(path);
    for (const bool damaged : {false, true}) {
        const WindowStatistics s = (damaged ? archive : intact).rangeStatistics("dev/a", at(from), at(to));
        if (damaged && readsBlocks) {
            QCOMPARE(s.count, std::uint64_t(0));
            continue;
        }
        QCOMPARE(s.count, count);
        QCOMPARE(s.minimum, minimum);
        QCOMPARE(s.maximum, maximum);
        QVERIFY(std::fabs(s.mean - mean) <= 1e-9 * std::max(1.0, std::fabs(mean)));
        QVERIFY(std::fabs(s.standardDeviation - deviation) <= 1e-9 * std::max(1.0, deviation));
        QVERIFY(std::fabs(s.rms - std::hypot(mean, deviation)) <= 1e-9 * std::max(1.0, std::fabs(s.rms)));
        QCOMPARE(s.flags, std::uint8_t(overRange ? 1 : 0));
    }
}

// A bridge scaled on its voltage, opened from the tail index: with its
// voltage blocks recorded, the entries carry the recorded voltages' mean and
// spread, so statistics read no block; with its voltage derived from the
// device table, a window read once keeps the statistics of the blocks it read
// whole, and reading it again reads nothing. Checked against a scan of the
// same pages, with every page damaged after the first reading.
void ReplayQueriesTest::electricalScaleStatistics_data() {
    QTest::addColumn<bool>("recordedVoltage");
    QTest::addColumn<double>("from"); // sample periods
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("readFirst");
    QTest::newRow("recorded voltage, whole recording") << true << -10.0 << 2000.0 << false;
    QTest::newRow("recorded voltage, window on block edges") << true << 200.0 << 799.0 << false;
    QTest::newRow("derived voltage, whole recording read once") << false << -10.0 << 2000.0 << true;
    QTest::newRow("derived voltage, window on block edges read once") << false << 200.0 << 799.0 << true;
}

void ReplayQueriesTest::electricalScaleStatistics() {
    QFETCH(bool, recordedVoltage);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, readFirst);
    const QString path = write("electrical.tov", electricalRecording(recordedVoltage));
    const ReplayArchive scanned(fsPath(copyWithoutTailIndex(path, dir_.filePath("electrical-scanned.tov"))), parser());
    const WindowStatistics expected = scanned.rangeStatistics("dev/a", at(from), at(to));
    QVERIFY(expected.count > 0);
    const ReplayArchive archive(fsPath(path), parser());
    const auto sameAsScan = [&expected](const WindowStatistics& s) { sameStatistics(s, expected); };
    if (readFirst) {
        sameAsScan(archive.rangeStatistics("dev/a", at(from), at(to)));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ReplayArchiveProbe::blocksRead(archive) > 0);
    }
    // The reader keeps pages it read, so reads are counted rather than made to fail.
    const std::uint64_t readBefore = ReplayArchiveProbe::blocksRead(archive);
    breakPageChecksums(path);
    sameAsScan(archive.rangeStatistics("dev/a", at(from), at(to)));
    QCOMPARE(ReplayArchiveProbe::blocksRead(archive), readBefore);
}

// Opened in the background from the tail index, a bridge scaled on its
// voltage has the exact statistics of every block before statistics over a
// range are first asked for: the recorded voltages' from their summaries, a
// voltage derived from the device table from its blocks, read once in the
// background. The first statistics over whole blocks then read no block, of
// the bridge or of its voltage channel; a range inside one block reads that
// block for the part it takes. Checked against a scan of the same pages.
void ReplayQueriesTest::firstRangeStatisticsOfAVoltageScaledBridge_data() {
    QTest::addColumn<bool>("recordedVoltage");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<double>("from"); // sample periods
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("blocksRead");
    for (const bool recorded : {true, false}) {
        const char* voltage = recorded ? "recorded voltage" : "derived voltage";
        for (const QString& channel : {QStringLiteral("dev/a"), QStringLiteral("dev/a/voltage")}) {
            const QByteArray name = QByteArray(voltage) + ", " + channel.toUtf8();
            QTest::newRow((name + ", whole recording").constData()) << recorded << channel << -10.0 << 2000.0 << 0;
            QTest::newRow((name + ", window on block edges").constData()) << recorded << channel << 200.0 << 799.0 << 0;
            QTest::newRow((name + ", range inside one block").constData()) << recorded << channel << 230.0 << 260.0 << 1;
        }
    }
}

void ReplayQueriesTest::firstRangeStatisticsOfAVoltageScaledBridge() {
    QFETCH(bool, recordedVoltage);
    QFETCH(QString, channel);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, blocksRead);
    const std::string id = channel.toStdString();
    const QString path = write("electrical-first.tov", electricalRecording(recordedVoltage));
    const ReplayArchive scanned(fsPath(copyWithoutTailIndex(path, dir_.filePath("electrical-first-scanned.tov"))),
                                parser());
    const WindowStatistics expected = scanned.rangeStatistics(id, at(from), at(to));
    QVERIFY(expected.count > 0);

    ReplayArchive archive(fsPath(path), parser(), ReplayLoadNotifier{});
    QCOMPARE(archive.loadProgress().bytesTotal, std::uint64_t(0)); // from the tail index, no scan
    ReplayArchiveProbe::waitForLoader(archive);
    sameStatistics(archive.rangeStatistics(id, at(from), at(to)), expected);
    QCOMPARE(ReplayArchiveProbe::blocksRead(archive), std::uint64_t(blocksRead));
}

// At 64 S/s the fast window is 32 samples and the high-resolution one 64.
// The cursor is in sample periods; used is how many samples the spectrum
// takes, ending at sample `last` (0: invalid).
void ReplayQueriesTest::spectrum_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("cursor");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("used");
    const int fast = int(SpectrumResolution::Fast);
    const int high = int(SpectrumResolution::High);
    QTest::newRow("moved forward at the start") << "one block" << fast << 0.0 << 31 << 32;
    QTest::newRow("full window") << "one block" << high << 99.0 << 99 << 64;
    QTest::newRow("between samples") << "one block" << high << 80.5 << 80 << 64;
    QTest::newRow("window across two blocks") << "two blocks" << high << 79.0 << 79 << 64;
    QTest::newRow("over-range sample: 40 valid give 32") << "over range at 59" << high << 99.0 << 99 << 32;
    QTest::newRow("non-finite block before") << "invalid value before" << high << 99.0 << 99 << 32;
    QTest::newRow("device-invalid block before") << "device invalid before" << high << 99.0 << 99 << 32;
    QTest::newRow("gap flag ends the run") << "gap flag" << high << 99.0 << 99 << 32;
    QTest::newRow("missing samples end the run") << "index gap" << high << 100.0 << 100 << 32;
    QTest::newRow("fewer than 32") << "over range at 70" << high << 99.0 << 0 << 0;
    QTest::newRow("cursor in a gap") << "index gap 20" << high << 70.0 << 0 << 0;
    QTest::newRow("cursor after the end") << "one block" << high << 100.5 << 0 << 0;
}

void ReplayQueriesTest::spectrum() {
    QFETCH(QString, layout);
    QFETCH(int, resolution);
    QFETCH(double, cursor);
    QFETCH(int, last);
    QFETCH(int, used);

    Recorded r{{channel("dev/a")}, {}};
    std::string id = "dev/a";
    if (layout == "one block" || layout.startsWith("over range at")) {
        std::vector<std::int32_t> codes = signalCodes(0, 100);
        if (layout != "one block") {
            codes[std::size_t(layout.mid(14).toInt())] = kOverRangeCode;
        }
        r.blocks = {block(0, codes)};
    } else if (layout == "two blocks") {
        r.blocks = {block(0, signalCodes(0, 60)), block(60, signalCodes(60, 40), SampleFlags::simulated)};
    } else if (layout == "device invalid before") {
        r.blocks = {block(0, signalCodes(0, 60), SampleFlags::deviceInvalid), block(60, signalCodes(60, 40))};
    } else if (layout == "gap flag") {
        r.blocks = {block(0, signalCodes(0, 60)), block(60, signalCodes(60, 40), SampleFlags::gap)};
    } else if (layout == "index gap" || layout == "index gap 20") {
        const std::uint64_t next = layout == "index gap" ? 61 : 80;
        r.blocks = {block(0, signalCodes(0, 60)), block(next, signalCodes(next, 40))};
    } else if (layout == "invalid value before") {
        ChannelDescriptor m = calculatedChannel("math/m");
        m.rate = {kRate, 1};
        r.channels = {m};
        id = m.id;
        const auto values = [](std::uint64_t first, std::size_t n) {
            const auto codes = signalCodes(first, n);
            return std::vector<double>(codes.begin(), codes.end());
        };
        std::vector<double> older = values(0, 60);
        older[59] = kNaN;
        r.blocks = {realBlock(id, 0, older, SampleFlags::invalidValue, {kRate, 1}),
                    realBlock(id, 60, values(60, 40), 0, {kRate, 1})};
    }
    const ReplayArchive archive(fsPath(write("spectrum.tov", r)), parser());
    const ReplaySpectrum s = archive.spectrum(id, SpectrumResolution(resolution), at(cursor));
    if (used == 0) {
        QVERIFY(!s.valid);
        QVERIFY(!s.spectrum);
        QCOMPARE(s.startTime, 0.0);
        QCOMPARE(s.endTime, 0.0);
        return;
    }
    QVERIFY(s.valid && s.spectrum);
    const int oldest = last - used + 1;
    QCOMPARE(s.startTime, at(oldest));
    QCOMPARE(s.endTime, at(last));
    std::vector<double> values;
    for (const Sample& sample : samplesOf(r, id)) {
        if (sample.index >= std::uint64_t(oldest) && sample.index <= std::uint64_t(last)) {
            values.push_back(sample.value);
        }
    }
    QCOMPARE(int(values.size()), used);
    const AmplitudeSpectrum expected = computeAmplitudeSpectrum(values.data(), values.size(), {kRate, 1});
    QCOMPARE(s.spectrum->windowSize, expected.windowSize);
    QCOMPARE(s.spectrum->amplitudes, expected.amplitudes);
}

QTEST_GUILESS_MAIN(ReplayQueriesTest)
#include "test_replay_queries.moc"
