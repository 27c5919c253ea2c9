// The replay channel index: channel resolution from the metadata, the
// appending of blocks with their checks and statistics, the replay time rule,
// and the single-code voltage conversion the tail-index open relies on.
#include "replay_test_metadata.h"
#include "replay_test_recordings.h"

#include "core/block_sample_reader.h"
#include "core/value_lanes.h"
#include "core/translation.h"
#include "core/voltage_companion.h"
#include "recording/replay_index.h"
#include "recording/replay_summary.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace replaytest;

namespace {

// NaN stands for a missing value, which a flagged block of a calculated channel may hold; infinity
// is refused in every row that uses it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A raw bridge channel "a", a calculated channel "m" and a measured f64
// channel "e", all at 100 S/s.
ReplayIndex threeChannels() {
    // "e" differs from "m" in the cleared calculated flag alone, so the rows on "e" show that the
    // invalid-value flag does not excuse a NaN once the channel is measured.
    ChannelDescriptor measured = calculatedChannel("e");
    measured.calculated = false;
    const std::vector<ChannelDescriptor> channels{bridgeChannel("a", linearScale(2.0, 1.0)), calculatedChannel("m"),
                                                  measured};
    ReplayIndex index;
    // Blocks are matched against the resolved channels, so the metadata has to be resolved before
    // the first append.
    index.resolveChannels(metadataFor(channels), parser());
    return index;
}

// Builds the kind of block the channel id calls for: i32 codes for "a", "x", "p" and "q", f64
// values for the rest. A new raw channel in these tests must be added to the condition, or its
// block would carry f64 values.
SampleBlockPtr blockOf(const QString& channel, quint64 first, const QList<double>& values, uint flags,
                       quint64 rate) {
    const std::string id = channel.toStdString();
    if (id == "a" || id == "x" || id == "p" || id == "q") {
        // The conversion to int32 cuts fractions towards zero, so 24.5 becomes code 24. NaN and
        // infinity have no int32 value, which is why rows holding them use "m" or "e".
        std::vector<std::int32_t> codes(values.begin(), values.end());
        return rawBlock(id, first, codes, flags, {rate, 1});
    }
    return realBlock(id, first, std::vector<double>(values.begin(), values.end()), flags, {rate, 1});
}

// Compares the running state of two channels but just the number of their entries, not what the
// entries hold; a test that needs the entries equal has to compare them itself.
bool sameChannelState(const ReplayChannelIndex& a, const ReplayChannelIndex& b) {
    return a.firstSampleIndex == b.firstSampleIndex && a.nextSampleIndex == b.nextSampleIndex &&
           a.gapPending == b.gapPending && a.entries.size() == b.entries.size() && a.overRange == b.overRange &&
           a.minimum == b.minimum && a.maximum == b.maximum;
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data for its rows, so the two names must stay paired.
class ReplayIndexTest : public QObject {
    Q_OBJECT

private slots:
    void appendBlockChecksAndGaps_data();
    void appendBlockChecksAndGaps();
    void allNonFiniteBlockLeavesGapPending();
    void statisticsWalk_data();
    void statisticsWalk();
    void longBlocksSummariseAsTheWalk_data();
    void longBlocksSummariseAsTheWalk();
    void blockAndCompanionIndexAsOneAfterTheOther_data();
    void blockAndCompanionIndexAsOneAfterTheOther();
    void replayTimeRule_data();
    void replayTimeRule();
    void resolveVoltageCompanions_data();
    void resolveVoltageCompanions();
    void parserFailuresPassThrough();
    void electricalVoltageMatchesDerivation_data();
    void electricalVoltageMatchesDerivation();
    void monotoneValues_data();
    void monotoneValues();
};

// Each row appends a first block of 10 finite samples of the same channel
// (unless previousFirst is -1) and then the block under test.
void ReplayIndexTest::appendBlockChecksAndGaps_data() {
    // Signed, unlike "first", so that -1 can mean that the channel has no earlier block.
    QTest::addColumn<qint64>("previousFirst");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<quint64>("first");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<quint64>("rate");
    // An empty text means that the append must succeed. In a row with a text, firstPointGap and
    // firstPointTime are filled in but not checked.
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("firstPointGap");
    QTest::addColumn<double>("firstPointTime");

    const QList<double> three{5, 6, 7};
    const uint invalid = SampleFlags::invalidValue;
    const quint64 max = std::numeric_limits<std::uint64_t>::max();
    // The earlier block covers samples 0 to 9, so sample 10 follows without a gap, and at 100 S/s
    // its time is 10 / 100 = 0.1 s.
    QTest::newRow("contiguous") << qint64(0) << "a" << quint64(10) << three << 0u << quint64(100) << "" << false << 0.1;
    // Samples 10 to 14 are missing. The time still follows the sample index, 15 / 100 = 0.15 s, so
    // the hole stays visible on the time axis.
    QTest::newRow("later start is a gap") << qint64(0) << "a" << quint64(15) << three << 0u << quint64(100) << ""
                                          << true << 0.15;
    // The index is contiguous here; the block's own flag alone is enough to mark the first point.
    QTest::newRow("own gap flag") << qint64(0) << "a" << quint64(10) << three << uint(SampleFlags::gap)
                                  << quint64(100) << "" << true << 0.1;
    // Without an anchor, time counts from the channel's first recorded index and not from index 0,
    // so sample 1000 is at 0 s.
    QTest::newRow("unanchored start at 1000 is time 0")
        << qint64(-1) << "a" << quint64(1000) << three << 0u << quint64(100) << "" << false << 0.0;
    QTest::newRow("repeated first index") << qint64(0) << "a" << quint64(0) << three << 0u << quint64(100)
                                          << "Recorded sample index is invalid" << false << 0.0;
    // An index that steps back, even by the one sample of the next row (9, where 10 is due), is an
    // error and not a gap.
    QTest::newRow("overlapping first index") << qint64(0) << "a" << quint64(9) << three << 0u << quint64(100)
                                             << "Recorded sample index is invalid" << false << 0.0;
    // Three samples from max - 1 would end past the largest 64-bit index, so the sum of start and
    // length would wrap around to a small number.
    QTest::newRow("u64 overflow") << qint64(-1) << "a" << quint64(max - 1) << three << 0u << quint64(100)
                                  << "Recorded sample index is invalid" << false << 0.0;
    // The boundary case: max - 3 plus three samples gives max, which can still be stored as the
    // next index.
    QTest::newRow("last index fits") << qint64(-1) << "a" << quint64(max - 3) << three << 0u << quint64(100) << ""
                                     << false << 0.0;
    QTest::newRow("another rate") << qint64(0) << "a" << quint64(10) << three << 0u << quint64(200)
                                  << "Recorded blocks do not match metadata" << false << 0.0;
    QTest::newRow("unknown channel") << qint64(-1) << "x" << quint64(0) << three << 0u << quint64(100)
                                     << "Recorded blocks do not match metadata" << false << 0.0;
    // The NaN at sample 10 yields no point. The first point is sample 11, at 0.11 s, and it
    // carries the gap that the missing value left.
    QTest::newRow("NaN in calculated invalid-value block")
        << qint64(0) << "m" << quint64(10) << QList<double>{kNaN, 1, 2} << invalid << quint64(100) << "" << true
        << 0.11;
    QTest::newRow("NaN without invalid-value flag")
        << qint64(0) << "m" << quint64(10) << QList<double>{1, kNaN} << 0u << quint64(100)
        << "Non-finite recorded sample" << false << 0.0;
    // The flag is set as in the accepted row above; the refusal comes from the channel not being a
    // calculated one.
    QTest::newRow("NaN in a measured channel") << qint64(0) << "e" << quint64(10) << QList<double>{1, kNaN}
                                               << invalid << quint64(100) << "Non-finite recorded sample" << false
                                               << 0.0;
    // The flag admits NaN as a missing value, but not an infinity.
    QTest::newRow("infinity in calculated invalid-value block")
        << qint64(0) << "m" << quint64(10) << QList<double>{1, kInf} << invalid << quint64(100)
        << "Non-finite recorded sample" << false << 0.0;
    QTest::newRow("negative infinity") << qint64(0) << "m" << quint64(10) << QList<double>{-kInf} << invalid
                                       << quint64(100) << "Non-finite recorded sample" << false << 0.0;
    // The values are summarised in stretches: one past the first whole stretch
    // is refused as well, and a channel's first block leaves it without a start.
    QList<double> finiteStretch(qsizetype(SampleColumns::kLength) + 2, 1.5);
    // The list is two longer than a stretch, so its last element lies in the second one, after a
    // whole stretch has already been summarised as finite.
    finiteStretch.back() = kInf;
    QTest::newRow("infinity after a whole stretch of finite values")
        << qint64(0) << "m" << quint64(10) << finiteStretch << invalid << quint64(100) << "Non-finite recorded sample"
        << false << 0.0;
    // The row above took its own copy of the list, so changing the last element here leaves that
    // row with its infinity.
    finiteStretch.back() = kNaN;
    // With no earlier block, the state check after the refusal also proves that firstSampleIndex
    // is still unset.
    QTest::newRow("NaN after a whole stretch, the channel's first block")
        << qint64(-1) << "e" << quint64(10) << finiteStretch << 0u << quint64(100) << "Non-finite recorded sample"
        << false << 0.0;
}

void ReplayIndexTest::appendBlockChecksAndGaps() {
    QFETCH(qint64, previousFirst);
    QFETCH(QString, channel);
    QFETCH(quint64, first);
    QFETCH(QList<double>, values);
    QFETCH(uint, flags);
    QFETCH(quint64, rate);
    QFETCH(QString, error);
    QFETCH(bool, firstPointGap);
    QFETCH(double, firstPointTime);

    ReplayIndex index = threeChannels();
    // "x" has no state of its own to look up, so the row for the unknown channel watches "a"
    // instead, which must stay as it was.
    const std::string id = channel == "x" ? "a" : channel.toStdString();
    if (previousFirst >= 0) {
        index.appendBlock({8, 0}, {}, blockOf(QString::fromStdString(id), quint64(previousFirst),
                                              {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 100),
                          false);
    }
    // A copy and not a reference: the append changes the state in place, and the comparison needs
    // the state from before it.
    const ReplayChannelIndex before = *index.find(id);
    // Held in a lambda so that the refusing and the accepting rows run the very same call, once
    // inside messageOf and once directly.
    const auto append = [&] { index.appendBlock({100, 4}, {}, blockOf(channel, first, values, flags, rate), false); };

    if (!error.isEmpty()) {
        QCOMPARE(testsupport::messageOf<std::runtime_error>(append), error);
        // A refused block must leave no trace: had the next index, the extremes or the pending gap
        // moved before the fault was found, the channel would go on from a block it does not hold.
        QVERIFY(sameChannelState(*index.find(id), before));
        return;
    }
    append();
    const ReplayChannelIndex& after = *index.find(id);
    // Each accepted row holds at least one finite value, so it adds exactly one entry.
    QCOMPARE(after.entries.size(), before.entries.size() + 1);
    const ReplayBlockEntry& entry = after.entries.back();
    QCOMPARE(entry.blockLocation.frameOffset, std::uint64_t(100));
    QCOMPARE(entry.blockLocation.recordOffset, std::uint32_t(4));
    QCOMPARE(bool(entry.first.gap), firstPointGap);
    // In these rows a gap can fall on the first point alone, as no value is missing after a finite
    // one, so the entry's flag equals that of its first point.
    QCOMPARE(entry.hasGap, firstPointGap);
    QCOMPARE(entry.first.time, firstPointTime);
    // The next index counts every sample of the block, missing ones too: for the row starting with
    // NaN it is 10 + 3 = 13, although just two points came out.
    QCOMPARE(*after.nextSampleIndex, first + quint64(values.size()));
    // The first finite point has taken the gap over, so nothing is left to carry into the next
    // block.
    QVERIFY(!after.gapPending);
}

// A block without a finite value adds no entry, yet it moves the next index and leaves a gap
// pending, which the first point of the next block with finite values takes over.
void ReplayIndexTest::allNonFiniteBlockLeavesGapPending() {
    ReplayIndex index = threeChannels();
    const uint invalid = SampleFlags::invalidValue;
    index.appendBlock({8, 0}, {}, blockOf("m", 0, {1, 2}, 0, 100), false);
    index.appendBlock({8, 40}, {}, blockOf("m", 2, {kNaN, kNaN}, invalid, 100), false);
    // The pointer is fetched once and read again after the next append, so the test also counts on
    // an append leaving the channel's state at its address.
    const ReplayChannelIndex* channel = index.find("m");
    QCOMPARE(channel->entries.size(), std::size_t(1));
    QVERIFY(channel->gapPending);
    // Samples 2 and 3 count although both are NaN. Without that, the next block, starting at 4,
    // would look like one that skips samples.
    QCOMPARE(*channel->nextSampleIndex, std::uint64_t(4));

    // Contiguous, yet its first point follows the missing values.
    index.appendBlock({8, 80}, {}, blockOf("m", 4, {3, 4}, 0, 100), false);
    QCOMPARE(channel->entries.size(), std::size_t(2));
    QCOMPARE(channel->entries.back().first.gap, std::uint8_t(1));
    // Just the first point after the hole is marked; the second point of the same block follows it
    // directly.
    QCOMPARE(channel->entries.back().last.gap, std::uint8_t(0));
    QVERIFY(!channel->gapPending);

    // A voltage-input channel's block without companion has no finite value either.
    const ChannelDescriptor bridge = bridgeChannel("v", linearScale(1.0, 0.0));
    ChannelDescriptor voltageInput = bridge;
    // The scale now takes the voltage as its input, and the block appended below carries codes
    // without a voltage companion, so none of its three samples has a value.
    voltageInput.scale.voltageInput = true;
    ReplayIndex withVoltage;
    withVoltage.resolveChannels(metadataFor({voltageInput, voltageChannelOf(bridge)}), parser());
    // The block is accepted and not refused: the missing values show in the empty entry list and
    // the pending gap.
    withVoltage.appendBlock({8, 0}, {}, rawBlock("v", 0, {1, 2, 3}), false);
    QVERIFY(withVoltage.find("v")->entries.empty());
    QVERIFY(withVoltage.find("v")->gapPending);
}

void ReplayIndexTest::statisticsWalk_data() {
    // The same eight numbers go in once as i32 codes and once as f64 values, and both must give
    // the same statistics.
    QTest::addColumn<bool>("rawCodes");
    QTest::newRow("i32 codes") << true;
    QTest::newRow("f64 values") << false;
}

// Values 3 1 4 1 5 9 2 9 through 2x + 1; the bridge limit puts code 9 over range.
void ReplayIndexTest::statisticsWalk() {
    QFETCH(bool, rawCodes);
    ChannelDescriptor channel = bridgeChannel("a", linearScale(2.0, 1.0));
    // The f64 row needs a limit in the unit of its own input, so the channel becomes a voltage
    // input limited at 8.5 directly.
    if (!rawCodes) {
        channel.input = InputKind::voltage;
        channel.voltageLimit = 8.5;
    } else {
        // The limit of 8.5 codes expressed in mV/V. Lying halfway between two codes, it cannot be
        // decided by rounding: 9 is over it, and 5, the next smaller value, is well below.
        channel.bridgeLimitMvPerV = 8.5 * 1000.0 / (32 * 8388608.0);
    }
    ReplayIndex index;
    index.resolveChannels(metadataFor({channel}), parser());
    const std::vector<double> values{3, 1, 4, 1, 5, 9, 2, 9};
    index.appendBlock({8, 0}, {}, rawCodes ? rawBlock("a", 0, std::vector<std::int32_t>(values.begin(), values.end()))
                                           : realBlock("a", 0, values),
                      false);
    const ReplayBlockEntry& entry = index.find("a")->entries.at(0);

    // The expected figures are worked out in two plain passes. The scaled values are 7 3 9 3 11 19
    // 5 19, with sum 76 and mean 9.5.
    double mean = 0;
    for (double v : values) mean += 2 * v + 1;
    mean /= double(values.size());
    // m2 is the sum of the squared deviations from the mean, not yet divided by a count; for these
    // values it is 294.
    double m2 = 0;
    for (double v : values) m2 += (2 * v + 1 - mean) * (2 * v + 1 - mean);

    QVERIFY(entry.statisticsValid);
    QCOMPARE(entry.count, std::uint64_t(8));
    QCOMPARE(entry.mean, mean);
    QVERIFY(std::fabs(entry.m2 - m2) < 1e-12 * m2);
    QCOMPARE(entry.first.value, 7.0);
    QCOMPARE(entry.last.value, 19.0);
    // The value 1 stands at samples 1 and 3, and the first of them has to win: 1 / 100 = 0.01 s.
    QCOMPARE(entry.minimum.time, 0.01); // the earlier of the two ones
    QCOMPARE(entry.minimum.value, 3.0);
    QCOMPARE(entry.maximum.time, 0.05); // the earlier of the two nines
    // Each extreme carries the over-range mark of its own sample, so the maximum has it and the
    // minimum does not, while the entry as a whole is marked as soon as one sample is over.
    QCOMPARE(entry.maximum.overRange, std::uint8_t(1));
    QCOMPARE(entry.minimum.overRange, std::uint8_t(0));
    QVERIFY(entry.overRange);
    // With a single block, the channel's running extremes and end points must equal those of its
    // one entry.
    const ReplayChannelIndex* state = index.find("a");
    QCOMPARE(state->minimum, 3.0);
    QCOMPARE(state->maximum, 19.0);
    QVERIFY(state->overRange);
    QCOMPARE(state->first->value, 7.0);
    QCOMPARE(state->last->value, 19.0);
}

// Blocks of several stretches of columns against the walk taken sample by
// sample: the first, last and extreme points (the first of equal extremes,
// wherever in the block the equal ones lie), the gap carried to the first
// finite point, over range, the count, and the mean and spread.
void ReplayIndexTest::longBlocksSummariseAsTheWalk_data() {
    QTest::addColumn<QString>("channel"); // "a": codes through 2x + 1 with a bridge limit; "m": calculated values;
                                          // "p", "q": codes through a table of points
    QTest::addColumn<int>("pattern");
    QTest::addColumn<bool>("gapBefore"); // a block of invalid values comes first
    QTest::newRow("codes repeating their extremes in every stretch") << "a" << 0 << false;
    QTest::newRow("codes reaching new extremes in the last stretch") << "a" << 1 << false;
    QTest::newRow("codes over the limit here and there") << "a" << 2 << true;
    QTest::newRow("signed zeros and equal values") << "m" << 3 << false;
    QTest::newRow("invalid values, one whole stretch of them") << "m" << 4 << false;
    QTest::newRow("finite stretches on both sides of invalid values, new extremes after them") << "m" << 5 << false;
    QTest::newRow("finite stretches on both sides of invalid values, the extremes before them") << "m" << 6 << false;
    QTest::newRow("a gap before a finite block") << "m" << 0 << true;
    // "p": codes through a table of points, a stretch in one segment
    // interpolated at once, one that crosses a point sample by sample.
    QTest::newRow("table codes, one stretch crossing a point") << "p" << 7 << false;
    QTest::newRow("table codes, the last few of the block beyond a point") << "p" << 8 << false;
    QTest::newRow("values whose sum depends on its order") << "m" << 9 << false;
    // "q": codes through a table of points with a limit, whose values
    // overflow above zero; a stretch in one segment is decided by its ranges.
    QTest::newRow("table codes over the limit here and there in one segment") << "q" << 10 << false;
    QTest::newRow("table codes beyond the table's first input") << "p" << 11 << false;
    QTest::newRow("table codes whose values overflow in one stretch") << "q" << 12 << false;
}

void ReplayIndexTest::longBlocksSummariseAsTheWalk() {
    QFETCH(QString, channel);
    QFETCH(int, pattern);
    QFETCH(bool, gapBefore);
    ChannelDescriptor bridge = bridgeChannel("a", linearScale(2.0, 1.0));
    bridge.bridgeLimitMvPerV = 40.5 * 1000.0 / (32 * 8388608.0);
    ChannelDescriptor overflowing = bridgeChannel("q", pointScale({{-1e6, -10}, {0, 0}, {1e6, 1e308}}));
    overflowing.bridgeLimitMvPerV = 1100.5 * 1000.0 / (32 * 8388608.0);
    const std::vector<ChannelDescriptor> channels{bridge, calculatedChannel("m"),
                                                  bridgeChannel("p", pointScale({{-1e6, -10}, {0, 0}, {1e6, 40}})),
                                                  overflowing};
    ReplayIndex index;
    index.resolveChannels(metadataFor(channels), parser());
    // Three whole stretches and a rest of 37 samples, so that the end of a block that does not
    // fill a stretch is covered as well.
    const std::uint64_t n = 3 * SampleColumns::kLength + 37;
    QList<double> values;
    for (std::uint64_t i = 0; i < n; ++i) {
        // A wave over the whole numbers from -50 to 50. As 37 and 101 share no factor, any 101
        // samples in a row hit each number once, so the extremes keep coming back. The cast to a
        // signed type comes before the subtraction, which would wrap around in unsigned
        // arithmetic.
        const double wave = double(std::int64_t(i * 37 % 101) - 50);
        // The borders 128, 256 and 384 below are written out and fit the row names just as long as
        // a stretch is 128 samples long; a change of SampleColumns::kLength has to be followed
        // here.
        switch (pattern) {
        // The last 20 samples are three times as large, so the extremes lie in the rest after the
        // whole stretches: sample 401, for one, is 41 * 3 = 123, above the 50 reached before.
        case 1: values << (i + 20 >= n ? wave * 3.0 : wave); break;
        // Samples 5, 102, 199, 296 and 393 become 43, 41, 42, 43 and 41, all above the limit of
        // 40.5, while the halved wave stays within 25. The maximum is the 43 at sample 5, not the
        // equal one at 296.
        case 2: values << (i % 97 == 5 ? 41.0 + double(i % 3) : wave / 2.0); break;
        // -0.0 and 0.0 compare equal, so the minimum has to remain the -0.0 of sample 0, sign
        // included.
        case 3: values << (i % 3 == 0 ? -0.0 : i % 3 == 1 ? 0.0 : 0.5); break;
        case 4: values << (i % 50 == 7 || (i >= 128 && i < 256) ? kNaN : wave); break;
        // Sample 255 is the last of its stretch, so its gap has to cross the border and mark
        // sample 256, the first point of a stretch that is finite throughout.
        case 5: values << (i == 157 || i == 255 ? kNaN : i >= 256 ? wave * 3.0 : wave); break;
        case 6: values << (i == 157 || i == 255 ? kNaN : i >= 256 ? wave / 3.0 : wave); break;
        // Shifted by 1000, the codes run from 950 to 1050 and stay in the segment above zero; the
        // third stretch is not shifted and crosses the table point at 0.
        case 7: values << (i >= 256 && i < 384 ? wave : wave + 1000.0); break;
        // The last three codes drop to between -1006 and -1000, into the other segment, while the
        // codes before them stay above zero.
        case 8: values << (i + 3 >= n ? -1000.0 - double(i % 7) : wave + 1000.0); break;
        // Fractions that are mostly not exact in binary, so adding them in another order can round
        // to another sum, which the comparison of the mean's bits would show.
        case 9: values << 1.0 / double(i + 3); break;
        // The codes stay below zero, in one segment: the wave between -1050 and -950 is inside the
        // limit of 1100.5, and the codes of -1200 to -1202 at every 97th sample are beyond it.
        case 10: values << (i % 97 == 5 ? -1200.0 - double(i % 3) : wave - 1000.0); break;
        case 11: values << wave - 2.0e6; break;
        // The second stretch takes codes from 950 to 1050, on the segment that rises to 1e308; the
        // other stretches stay below zero on the gentle one.
        case 12: values << (i >= 128 && i < 256 ? wave + 1000.0 : wave - 1000.0); break;
        default: values << wave; break;
        }
    }
    // Set for "m" in every pattern, since a NaN in a block without the flag would have the block
    // refused; the flag does no harm to values that are finite.
    const uint flags = channel == "m" ? uint(SampleFlags::invalidValue) : 0u;
    std::uint64_t first = 0;
    // The block of one missing value goes to "m" whichever channel is under test. For "m" it takes
    // sample 0 and leaves a gap pending, so the long block starts at 1; for "a" it touches another
    // channel, and the long block starts at 0.
    if (gapBefore) {
        index.appendBlock({8, 0}, {}, blockOf("m", 0, {kNaN}, SampleFlags::invalidValue, 100), false);
        first = channel == "m" ? 1 : 0;
    }
    const SampleBlockPtr block = blockOf(channel, first, values, flags, 100);
    index.appendBlock({16, 0}, {}, block, false);

    const ChannelDescriptor& descriptor = channel == "a"   ? channels[0]
                                          : channel == "m" ? channels[1]
                                          : channel == "p" ? channels[2]
                                                           : channels[3];
    // The reference walk: it reads the same block one sample at a time and keeps its own first,
    // last, lowest and highest points to hold against the entry.
    const BlockSampleReader reader(*block, descriptor);
    bool gapMark = gapBefore && channel == "m";
    std::optional<SeriesPoint> firstPoint;
    SeriesPoint lastPoint;
    SeriesPoint lowest;
    SeriesPoint highest;
    bool hasGap = false;
    bool overRange = false;
    std::vector<double> finite;
    for (std::uint64_t i = 0; i < n; ++i) {
        const double x = reader.scaleInput(i);
        // An input that is not finite is passed on unscaled, so the single check below catches
        // both a missing input and a scaled value that overflowed.
        const double value = std::isfinite(x) ? reader.engineeringValue(x) : x;
        if (!std::isfinite(value)) {
            // The mark stays set over a run of missing values and is cleared by the next finite
            // one, so a run of any length marks one point.
            gapMark = true;
            continue;
        }
        // The times count from sample 0, the channel's first index with or without the block in
        // front, at the 100 S/s given to blockOf.
        const SeriesPoint point{double(first + i) / 100.0, value, std::uint8_t(gapMark ? 1 : 0),
                                std::uint8_t(reader.overRange(i, x) ? 1 : 0)};
        if (!firstPoint) {
            firstPoint = lowest = highest = point;
        }
        // The strict comparisons keep the earlier of equal extremes.
        lowest = value < lowest.value ? point : lowest;
        highest = value > highest.value ? point : highest;
        lastPoint = point;
        hasGap = hasGap || gapMark;
        overRange = overRange || point.overRange != 0;
        finite.push_back(value);
        gapMark = false;
    }
    QVERIFY(firstPoint);
    const ReplayBlockEntry& entry = index.find(channel.toStdString())->entries.back();
    const auto samePoint = [](const SeriesPoint& a, const SeriesPoint& b) {
        // The bytes of the value are compared because == would take -0.0 for 0.0 and miss a
        // minimum with the wrong sign.
        return std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.time == b.time && a.gap == b.gap &&
               a.overRange == b.overRange;
    };
    QVERIFY(samePoint(entry.first, *firstPoint));
    QVERIFY(samePoint(entry.last, lastPoint));
    QVERIFY(samePoint(entry.minimum, lowest));
    QVERIFY(samePoint(entry.maximum, highest));
    QCOMPARE(entry.hasGap, hasGap);
    QCOMPARE(entry.overRange, overRange);
    QCOMPARE(entry.count, std::uint64_t(finite.size()));
    double mean = 0.0;
    for (const double v : finite) {
        mean += v;
    }
    mean /= double(finite.size());
    double m2 = 0.0;
    for (const double v : finite) {
        m2 += (v - mean) * (v - mean);
    }
    // This plain sum adds in another order than the lanes do, so it can match up to rounding only;
    // the 1.0 keeps the tolerance usable for a mean near zero.
    QVERIFY(std::fabs(entry.mean - mean) <= 1e-12 * (1.0 + std::fabs(mean)));
    // Bit for bit the lanes' sum of the finite values, however the block was read.
    const double laneMean = laneSumOf(finite.data(), finite.size()) / double(finite.size());
    // Compared as integers, because QCOMPARE on two doubles accepts a small relative difference.
    QCOMPARE(std::bit_cast<std::uint64_t>(entry.mean), std::bit_cast<std::uint64_t>(laneMean));
    QVERIFY(std::fabs(entry.m2 - m2) <= 1e-12 * (1.0 + m2));
}

// A block followed by its own voltage companion is summarised side by side
// with it: both channels end as they do when the two are indexed one after
// the other, entry for entry and bit for bit, and a fault in either stops
// the index at the same block with the same text.
void ReplayIndexTest::blockAndCompanionIndexAsOneAfterTheOther_data() {
    // The text picks the kind of companion in the test body; the last four rows must end in a
    // fault, the first two must not.
    QTest::addColumn<QString>("companion");
    QTest::newRow("derived from the codes") << "derived";
    QTest::newRow("recorded, with invalid values") << "invalid values";
    QTest::newRow("recorded, an infinity in the second") << "infinity";
    QTest::newRow("recorded, the second of another rate") << "rate";
    QTest::newRow("recorded, the second going back") << "back";
    QTest::newRow("recorded, shorter than its block") << "shorter";
}

void ReplayIndexTest::blockAndCompanionIndexAsOneAfterTheOther() {
    QFETCH(QString, companion);
    // The table bends at zero, with a slope four times as steep above it as below, so a stretch
    // with inputs on both sides cannot be converted with one slope.
    const ChannelDescriptor bridge =
        bridgeChannel("dev/b", pointScale({{-1e6, -10}, {0, 0}, {1e6, 40}}, true));
    ChannelDescriptor voltage = voltageChannelOf(bridge);
    voltage.scale = linearScale(0.001, 0.0); // nanovolts shown as microvolts, as the instrument's are
    const std::vector<ChannelDescriptor> channels{bridge, voltage};

    // Two blocks of several stretches each, the second marked as following
    // a gap (its recorded companion is not): the first's inputs in one
    // segment of the table, the second's across both.
    const std::uint64_t n = 3 * SampleColumns::kLength + 37;
    std::vector<ReplayBlockAppend> appends;
    for (std::uint64_t k = 0; k < 2; ++k) {
        const std::uint64_t first = k * n;
        std::vector<std::int32_t> codes;
        for (std::uint64_t i = 0; i < n; ++i) {
            // The first block's codes run from 10 to 110 times 20011 and stay positive; the
            // second's run from -50 to 50 times 20011 and take both signs.
            codes.push_back(std::int32_t(std::int64_t(i * 37 % 101) - 50 + (k == 0 ? 60 : 0)) * 20011);
        }
        const SampleBlockPtr raw = rawBlock(bridge.id, first, codes, k == 1 ? SampleFlags::gap : 0u);
        // The derived block is needed in every row: it is the companion itself in the first, and
        // the source of the recorded values in the others.
        const SampleBlockPtr derived = deriveVoltageBlock(*raw, bridge, voltage);
        QVERIFY(derived);
        SampleBlockPtr volts = derived;
        if (companion != "derived") {
            std::vector<double> nanovolts(derived->sampleCount());
            for (std::uint64_t i = 0; i < nanovolts.size(); ++i) {
                // Every 50th value from sample 7 on is missing; the block built below gets the
                // invalid-value flag in this row, without which the NaN would be refused.
                nanovolts[i] = companion == "invalid values" && i % 50 == 7 ? kNaN : derived->value(i);
            }
            if (companion == "infinity" && k == 1) {
                // Sample 200 of the second block, so the first pair is complete and part of the
                // second block is finite before the fault is met.
                nanovolts[200] = kInf;
            }
            if (companion == "shorter") {
                // Both companions lose two samples, so this row already fails at the first pair,
                // unlike the other rows with a fault.
                nanovolts.resize(n - 2);
            }
            const bool second = k == 1;
            // Going back means that the second companion starts at sample 0 again, where n is due.
            volts = realBlock(voltage.id, companion == "back" && second ? 0 : first, nanovolts,
                              companion == "invalid values" ? SampleFlags::invalidValue : 0u,
                              companion == "rate" && second ? SampleRate{200, 1} : SampleRate{100, 1});
        }
        // The two pairs sit at frame offsets 64 and 128. A recorded companion has a place of its
        // own in the same frame, at record offset 1; a derived one has none, so its location stays
        // at the default.
        const RecordingLocation at{64 * (k + 1), 0};
        const RecordingLocation companionAt =
            companion == "derived" ? RecordingLocation{} : RecordingLocation{at.frameOffset, 1};
        // Each block comes with its companion attached and is directly followed by that companion
        // as an append of its own. A derived companion is entered under the location of the raw
        // block it comes from, with its derived flag set.
        appends.push_back({at, companionAt, withCompanion(raw, volts), false, 1});
        appends.push_back({companion == "derived" ? at : companionAt, {}, volts, companion == "derived", 1});
    }

    // Turns a call into the text of its fault, empty when nothing was thrown, so that both ways of
    // indexing can be compared whether they fail or not.
    const auto faultOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    ReplayIndex oneByOne;
    oneByOne.resolveChannels(metadataFor(channels), parser());
    const QString oneByOneFault = faultOf([&] {
        // A throw leaves the loop, so the appends after the fault are not tried; appendBlocks has
        // to stop at the same place to end in the same state.
        for (const ReplayBlockAppend& append : appends) {
            oneByOne.appendBlock(append.blockLocation, append.companionLocation, append.block, append.derived,
                                 append.records);
        }
    });
    ReplayIndex sideBySide;
    sideBySide.resolveChannels(metadataFor(channels), parser());
    const QString sideBySideFault = faultOf([&] { sideBySide.appendBlocks(appends); });
    QCOMPARE(sideBySideFault, oneByOneFault);
    // Equal texts alone would also pass if both ways missed a fault, so each row states here
    // whether there has to be one.
    QCOMPARE(oneByOneFault.isEmpty(), companion == "derived" || companion == "invalid values");

    // Comparing the bits tells -0.0 from 0.0 and leaves no room for rounding.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto samePoint = [&](const SeriesPoint& a, const SeriesPoint& b) {
        return bits(a.time) == bits(b.time) && bits(a.value) == bits(b.value) && a.gap == b.gap &&
               a.overRange == b.overRange;
    };
    for (const ChannelDescriptor& channel : channels) {
        const ReplayChannelIndex& expected = *oneByOne.find(channel.id);
        const ReplayChannelIndex& actual = *sideBySide.find(channel.id);
        // This check includes the number of entries, so it has to come first: the loop below uses
        // one index for both lists.
        QVERIFY2(sameChannelState(actual, expected), channel.id.c_str());
        for (std::size_t e = 0; e < expected.entries.size(); ++e) {
            const ReplayBlockEntry& want = expected.entries[e];
            const ReplayBlockEntry& got = actual.entries[e];
            const QByteArray where =
                QByteArray(channel.id.c_str()) + " entry " + QByteArray::number(quint64(e));
            QVERIFY2(samePoint(got.first, want.first) && samePoint(got.last, want.last) &&
                         samePoint(got.minimum, want.minimum) && samePoint(got.maximum, want.maximum),
                     where);
            QVERIFY2(got.count == want.count && bits(got.mean) == bits(want.mean) &&
                         bits(got.m2) == bits(want.m2),
                     where);
            QVERIFY2(got.hasGap == want.hasGap && got.overRange == want.overRange &&
                         got.derived == want.derived &&
                         got.blockLocation.frameOffset == want.blockLocation.frameOffset &&
                         got.companionLocation.recordOffset == want.companionLocation.recordOffset,
                     where);
        }
    }
    // The rows with a fault index the first pair whole before it stops.
    QVERIFY(!oneByOne.find(bridge.id)->entries.empty() || companion == "shorter");
}

void ReplayIndexTest::replayTimeRule_data() {
    QTest::addColumn<bool>("anchored");
    QTest::addColumn<bool>("withPeriod");
    QTest::addColumn<quint64>("first");
    QTest::addColumn<double>("timeOfSample4");
    // Sample 4 of a block starting at 1002 has index 1006; counted from the channel's first index
    // 1000 at 100 S/s, that is 6 / 100 = 0.06 s.
    QTest::newRow("unanchored from the channel's first index") << false << false << quint64(1002) << 0.06;
    // An anchor gives the time of the block's own first sample, so the channel's first index no
    // longer counts: 2.0 + 4 / 100 = 2.04 s.
    QTest::newRow("anchor and rate") << true << false << quint64(1002) << 2.04;
    // A measured period replaces the one from the rate: 4 * 0.0125 = 0.05 s after the anchor.
    QTest::newRow("anchor and measured period") << true << true << quint64(1002) << 2.0 + 4 * 0.0125;
}

void ReplayIndexTest::replayTimeRule() {
    QFETCH(bool, anchored);
    QFETCH(bool, withPeriod);
    QFETCH(quint64, first);
    QFETCH(double, timeOfSample4);
    // The block is copied into one that can be changed, so that the anchor and the period can be
    // set after it is built.
    auto block = std::make_shared<SampleBlock>(*rawBlock("a", first, {0, 0, 0, 0, 0}));
    if (anchored) {
        block->timeAnchor = 2.0;
    }
    if (withPeriod) {
        block->samplePeriod = 0.0125;
    }
    // 1000 is the channel's first sample index, two before the start of the block.
    QCOMPARE(replayTiming(*block, 1000).at(4), timeOfSample4);
}

void ReplayIndexTest::resolveVoltageCompanions_data() {
    // Names the single change made to a pair that otherwise resolves, so a failing row points at
    // the one condition that was broken.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("resolves");
    QTest::newRow("0.17.11: rate-matched table without chop selection") << "no chop" << true;
    QTest::newRow("chop table") << "chop" << true;
    QTest::newRow("companion listed first") << "companion first" << true;
    QTest::newRow("no companion") << "none" << false;
    QTest::newRow("companion not computed by the device") << "not device" << false;
    QTest::newRow("companion without table") << "no table" << false;
    QTest::newRow("companion of another rate") << "rate" << false;
}

void ReplayIndexTest::resolveVoltageCompanions() {
    QFETCH(QString, change);
    QFETCH(bool, resolves);
    ChannelDescriptor bridge = bridgeChannel("dev/b", pointScale({{0, 0}, {1000, 50}}, true));
    ChannelDescriptor voltage = voltageChannelOf(bridge, change == "chop");
    if (change == "not device") voltage.deviceCalculated = false;
    if (change == "no table") voltage.deviceElectrical.reset();
    if (change == "rate") voltage.rate = {200, 1};
    std::vector<ChannelDescriptor> channels{bridge, voltage};
    // Another channel takes the companion's place, so the recording still has two channels and
    // lacks just the one that matches.
    if (change == "none") channels = {bridge, calculatedChannel("m")};
    // The companion now comes before the channel that needs it, so the search must not depend on
    // the order in the metadata.
    if (change == "companion first") channels = {voltage, bridge};

    ReplayIndex index;
    // A QVERIFY that fails in here returns from the lambda alone, not from the test.
    const auto resolve = [&] { QVERIFY(index.resolveChannels(metadataFor(channels), parser())); };
    if (resolves) {
        resolve();
    } else {
        // The expected text goes through the same translation function, so the check does not
        // depend on the language in use.
        QCOMPARE(testsupport::messageOf<std::runtime_error>(resolve),
                 QString::fromStdString(trStdString("记录缺少对应的固件校准电压通道")));
    }
    // The channels stay resolved either way, and a second resolution does nothing.
    QCOMPARE(index.descriptors().size(), channels.size());
    QVERIFY(index.find("dev/b") != nullptr);
    // The text would make the parser throw if it were read; false without an exception shows that
    // a resolved index does not parse again.
    QVERIFY(!index.resolveChannels("not even JSON", parser()));
    // Without a parser, a fresh index reports false and does not throw.
    QVERIFY(!ReplayIndex().resolveChannels(metadataFor(channels), nullptr));
}

void ReplayIndexTest::parserFailuresPassThrough() {
    ReplayIndex index;
    QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { index.resolveChannels("[1]", parser()); }),
             QStringLiteral("Invalid recording metadata JSON"));
    // After a failed parse the index is still unresolved, and so the same object can be given the
    // next metadata.
    QVERIFY(!index.resolved());
    const ChannelDescriptor a = bridgeChannel("a", linearScale(1, 0));
    QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { index.resolveChannels(metadataFor({a, a}), parser()); }),
             QStringLiteral("Duplicate channel identity"));
}

void ReplayIndexTest::electricalVoltageMatchesDerivation_data() {
    // A double, so that rows can hold numbers that are no codes at all, such as 12.5 or 1e300.
    QTest::addColumn<double>("code");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("outOfTable");
    QTest::newRow("inside the first segment") << -1234567.0 << true << false;
    QTest::newRow("on a table point") << 0.0 << true << false;
    QTest::newRow("inside the last segment") << 7654321.0 << true << false;
    // Outside the table there is still a voltage, but it is marked; at the rails, below, there is
    // none.
    QTest::newRow("below the table") << -8200000.0 << true << true;
    QTest::newRow("above the table") << 8300000.0 << true << true;
    // Next to the rail at 8388607, this code still has a value, so the limit is exact to one code.
    QTest::newRow("last code before the positive rail") << 8388606.0 << true << true;
    QTest::newRow("last code before the negative rail") << -8388607.0 << true << true;
    QTest::newRow("positive rail") << 8388607.0 << false << false;
    QTest::newRow("negative rail") << -8388608.0 << false << false;
    QTest::newRow("not a code") << 12.5 << false << false;
    QTest::newRow("far outside 32 bits") << 1e300 << false << false;
}

void ReplayIndexTest::electricalVoltageMatchesDerivation() {
    QFETCH(double, code);
    QFETCH(bool, valid);
    QFETCH(bool, outOfTable);
    const ChannelDescriptor bridge = bridgeChannel("b", linearScale(1, 0));
    const ChannelDescriptor voltage = voltageChannelOf(bridge);
    const ElectricalTableConversion conversion(*voltage.deviceElectrical);
    const auto value = electricalVoltageOf(code, conversion);
    QCOMPARE(value.has_value(), valid);
    // The rows without a value end here: 1e300 does not fit the cast to int32 below, and 12.5
    // would be cut to another number.
    if (!valid) {
        return;
    }
    QCOMPARE(value->outOfTable, outOfTable);
    // The same code is sent through the block conversion as a block of one sample, so both ways
    // have to agree on the voltage and on the mark.
    const SampleBlockPtr derived =
        deriveVoltageBlock(*rawBlock("b", 0, {static_cast<std::int32_t>(code)}), bridge, voltage);
    QVERIFY(derived);
    QCOMPARE(value->nanovolts, derived->value(0));
    // The over-range flag belongs to the whole block; with a single sample in it, the flag speaks
    // for that sample.
    QCOMPARE((derived->flags & SampleFlags::overRange) != 0, outOfTable);
}

void ReplayIndexTest::monotoneValues_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("monotone");
    // Fewer than two values cannot change direction, so an empty list and a single value count as
    // monotone.
    QTest::newRow("none") << QList<double>{} << true;
    QTest::newRow("one") << QList<double>{3} << true;
    QTest::newRow("rising with a plateau") << QList<double>{1, 2, 2, 5} << true;
    QTest::newRow("falling") << QList<double>{5, 2, 2, -1} << true;
    QTest::newRow("rises then falls") << QList<double>{1, 3, 2} << false;
    // A NaN has no order against its neighbours, so a list holding one between two rising values
    // must not pass as monotone.
    QTest::newRow("NaN") << QList<double>{1, kNaN, 2} << false;
}

void ReplayIndexTest::monotoneValues() {
    QFETCH(QList<double>, values);
    QFETCH(bool, monotone);
    std::vector<ScalePoint> points;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The inputs simply count up from 0, so the answer depends on the values alone.
        points.emplace_back(double(i), values[i]);
    }
    QCOMPARE(hasMonotoneValues(points), monotone);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(ReplayIndexTest)
#include "test_replay_index.moc"
