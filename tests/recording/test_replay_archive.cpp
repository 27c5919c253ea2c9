// Opening a recording for replay: the scan with companion pairing, block
// reads back from the file, and the open from the tail index, which must build
// what the scan builds and read the blocks it cannot summarise.
#include "recording_file_build.h"
#include "recording_file_walk.h"
#include "replay_test_metadata.h"
#include "replay_test_recordings.h"

#include "core/voltage_companion.h"
#include "recording/recording_format.h"
#include "recording/replay_archive.h"
#include "tests/support/exception_text.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <random>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace replaytest;

namespace {

// Marks calculated samples that have no value. addCalculatedBlocks sets SampleFlags::invalidValue
// on each block in which it places one.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The input of one test file. The order of blocks is the order handed to the writer, and a raw
// block with a recorded companion must be followed directly by that companion, because the
// interleaving in fastOpenBuildsWhatScanBuilds takes the two as neighbours.
struct Recording {
    std::vector<ChannelDescriptor> channels;
    std::vector<SampleBlockPtr> blocks;
};

// The first code is already one delta away from start, so start itself need not appear. Codes are
// not clamped: addRawBlocks asks for at most 44 of them with a step of 40000, so a walk strays at
// most 1760000 from its start, far inside 32 bits.
std::vector<std::int32_t> randomWalk(std::mt19937& random, std::size_t n, std::int32_t start, int step) {
    std::uniform_int_distribution<int> delta(-step, step);
    std::vector<std::int32_t> codes(n);
    std::int32_t code = start;
    for (auto& c : codes) {
        code += delta(random);
        c = code;
    }
    return codes;
}

// Several blocks of one raw channel with a gap, a gap flag and varying lengths.
void addRawBlocks(Recording& r, const ChannelDescriptor& channel, std::mt19937& random, std::int32_t start,
                  const ChannelDescriptor* voltage = nullptr, bool recordVoltage = false) {
    // Starts away from zero, so a sample index cannot be mistaken for an offset into the channel.
    std::uint64_t first = 1000;
    for (int k = 0; k < 8; ++k) {
        // Gives 5 to 44 samples. Length and codes come from the same generator, so an extra draw
        // anywhere changes all later blocks of the recording.
        const std::size_t n = 5 + std::size_t(random() % 40);
        // The flag sits on a block whose index simply continues, while the jump in the index after
        // block 3 carries no flag. The two kinds of break are thus tested apart.
        const std::uint32_t flags = k == 5 ? SampleFlags::gap : 0;
        SampleBlockPtr raw = rawBlock(channel.id, first, randomWalk(random, n, start, 40000), flags);
        // Derived kinds also pass a voltage channel but leave recordVoltage false. Their file then
        // holds raw blocks alone, and the voltage has to be made on opening.
        if (voltage != nullptr && recordVoltage) {
            const SampleBlockPtr volts = deviceVoltage(raw, channel, *voltage);
            r.blocks.push_back(withCompanion(raw, volts));
            r.blocks.push_back(volts);
        } else {
            r.blocks.push_back(raw);
        }
        // Skips 17 indices after block 3: if that block starts at 1100 with 20 samples, the next
        // starts at 1137 instead of 1120.
        first += n + (k == 3 ? 17 : 0);
    }
}

// Writes six adjoining blocks of ten samples from index 0, with the missing values placed at block
// edges and across one whole block.
void addCalculatedBlocks(Recording& r, const ChannelDescriptor& channel, std::mt19937& random) {
    std::uint64_t first = 0;
    std::normal_distribution<double> value(3.0, 2.0);
    for (int k = 0; k < 6; ++k) {
        std::vector<double> values(10);
        for (auto& v : values) v = value(random);
        std::uint32_t flags = 0;
        if (k == 2 || k == 4) {
            // Block 2 loses its first sample, index 20, and block 4 its last, index 49. Finite
            // values therefore lie between these and the block without values, indices 30 to 39.
            values[k == 2 ? 0 : 9] = kNaN;
            flags = SampleFlags::invalidValue;
        }
        // A block with no finite value at all has no minimum or maximum to summarise.
        if (k == 3) {
            std::fill(values.begin(), values.end(), kNaN);
            flags = SampleFlags::invalidValue;
        }
        r.blocks.push_back(realBlock(channel.id, first, values, flags));
        first += values.size();
    }
}

// Channels named `id` (a default per kind when empty).
Recording generated(const QString& kind, unsigned seed, std::string id = {}) {
    // The seed fixes lengths, codes and values, so a failing row can be repeated with the same
    // seed.
    std::mt19937 random(seed);
    Recording r;
    if (kind == "linear" || kind == "falling") {
        // The falling scale has a negative slope, so the largest code gives the smallest value and
        // the extremes must change places when they are taken from a summary of codes.
        ChannelDescriptor c = bridgeChannel(id.empty() ? "dev/a" : id, linearScale(kind == "linear" ? 2.5e-3 : -7.5e-4, 3.0));
        c.bridgeLimitMvPerV = 1.5; // codes beyond about 402653 are over range
        r.channels = {c};
        // Starts about 22650 codes below the limit, less than one full step of 40000, so walks can
        // cross it and blocks can mix samples inside and over the range.
        addRawBlocks(r, c, random, 380000);
    } else if (kind == "monotone points" || kind == "falling points" || kind == "non-monotone points") {
        std::vector<ScalePoint> points{{-1e6, -10}, {0, 0}, {1e6, 40}};
        if (kind == "falling points") points = {{-1e6, 10}, {0, 0}, {1e6, -40}};
        // The codes walk around 0, where this scale peaks at 30 between -10 and 20. A block's
        // largest value may therefore lie at neither its smallest nor its largest code.
        if (kind == "non-monotone points") points = {{-1e6, -10}, {0, 30}, {1e6, 20}};
        ChannelDescriptor c = bridgeChannel(id.empty() ? "dev/p" : id, pointScale(points));
        r.channels = {c};
        addRawBlocks(r, c, random, 0);
    } else if (kind == "recorded voltage" || kind == "derived voltage" || kind == "derived voltage, raw scale" ||
               kind == "0.17.11 derived voltage" || kind == "recorded voltage, raw scale") {
        // Tells whether the scale is applied to the voltage or to the raw code. It is false for
        // the two kinds ending in "raw scale" and true for the other three.
        const bool voltageInput = kind.startsWith("recorded voltage") ? kind == "recorded voltage"
                                                                        : kind != "derived voltage, raw scale";
        ChannelScale scale = voltageInput ? pointScale({{-100000, -5}, {0, 0}, {100000, 5}}, true)
                                          : linearScale(1e-3, 0.0);
        const ChannelDescriptor c = bridgeChannel(id.empty() ? "dev/v" : id, scale);
        const ChannelDescriptor v = voltageChannelOf(c, kind != "0.17.11 derived voltage");
        // The bridge channel comes first and its voltage channel second;
        // loadBlockReattachesOrDerives picks them by these positions.
        r.channels = {c, v};
        // The walk starts at 7900000, which is 488607 below 8388607, the code that the "rail code"
        // row uses to force a block read. Getting there takes at least 13 steps in the same
        // direction.
        addRawBlocks(r, c, random, 8300000 - 400000, &v, kind.startsWith("recorded"));
    } else if (kind == "single samples after gaps") {
        const ChannelDescriptor c = bridgeChannel(id.empty() ? "dev/a" : id, linearScale(-2.0, 1.0));
        r.channels = {c};
        for (std::uint64_t k = 0; k < 6; ++k) {
            // One sample at each of the indices 0, 10, 20 up to 50. The minimum and maximum of
            // such a block are the same sample, and nine indices are missing before the next.
            r.blocks.push_back(rawBlock(c.id, 10 * k, {std::int32_t(random() % 1000)}));
        }
    } else if (kind == "calculated with NaN") {
        const ChannelDescriptor m = calculatedChannel(id.empty() ? "math/m" : id);
        r.channels = {m};
        addCalculatedBlocks(r, m, random);
    }
    // A kind that matches no branch gives a recording without channels or blocks, which is why the
    // "rail code" row is built in its test and not here.
    return r;
}

QString writeTo(const QTemporaryDir& dir, const QString& name, const Recording& r) {
    const QString path = dir.filePath(name);
    writeRecording(path, r.channels, r.blocks);
    return path;
}

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdString()); }

// Keeps the arguments of one sink call. They arrive as references, so they are copied here to be
// compared after the scan has ended.
struct SinkCall {
    RecordingLocation block;
    RecordingLocation companion;
    SampleBlockPtr sample;
    bool derived = false;
};

// Both offsets have to agree; a frame offset alone does not name a record.
bool sameLocation(const RecordingLocation& a, const RecordingLocation& b) {
    return a.frameOffset == b.frameOffset && a.recordOffset == b.recordOffset;
}

} // namespace

// The slots share one temporary directory, so each test uses file names of its own. Qt Test calls
// a slot ending in _data first and runs the slot of the same name once for each row.
class ReplayArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void scanPairsRecordedCompanion();
    void scanDerivesVoltage();
    void loadBlockReattachesOrDerives();
    void derivedEntryThatCannotBeMadeAgain();
    void fastOpenBuildsWhatScanBuilds_data();
    void fastOpenBuildsWhatScanBuilds();
    void fastOpenReadsOnlyBlocksItCannotSummarise_data();
    void fastOpenReadsOnlyBlocksItCannotSummarise();
    void voltageExtremesElsewhereAreReadFromFile();
    void channelMissingFromMetadataFailsWithoutScan();
    void unusableTailIndexScans_data();
    void unusableTailIndexScans();
    void recordingWithoutBlocks();
    void openFailures();

private:
    QTemporaryDir dir_;
};

void ReplayArchiveTest::scanPairsRecordedCompanion() {
    const Recording r = generated("recorded voltage", 1);
    const QString path = writeTo(dir_, "pairs.tov", r);
    ReplayArchive archive(fsPath(path), parser());

    std::vector<SinkCall> calls;
    RecordingReader reader(path.toStdString());
    // The archive has already been opened by its constructor. This second pass runs over a
    // separate reader so that the order and arguments of the sink calls can be seen.
    const auto result = archive.scanWithReader(
        reader,
        [&](const RecordingLocation& block, const RecordingLocation& companion, const SampleBlockPtr& sample,
            bool derived) { calls.push_back({block, companion, sample, derived}); },
        nullptr, {});
    QVERIFY(result.complete);
    // Every record is handed on once: the writer merged what it could, so the
    // eight frames lie in fewer pairs of records, each pair paired.
    const std::size_t records = walk::walkRecording(walk::readFile(path)).records.size();
    // The index jump after block 3 and the flag on block 5 split the eight blocks into the runs 0
    // to 3, 4, and 5 to 7. That makes at least three records for each of the two channels, and
    // fewer than 16 shows that some blocks were merged.
    QVERIFY(records >= 6 && records < 16);
    QCOMPARE(calls.size(), records);
    // The sink receives a raw record and then its voltage, so calls are taken two at a time.
    for (std::size_t k = 0; k < calls.size(); k += 2) {
        const SinkCall& raw = calls[k];
        const SinkCall& volts = calls[k + 1];
        QCOMPARE(raw.sample->channelId, std::string("dev/v"));
        QVERIFY(raw.sample->companion);
        QVERIFY(isVoltageCompanion(*raw.sample, *raw.sample->companion));
        // The raw call already names the place of the voltage record that is handed on after it.
        QVERIFY(sameLocation(raw.companion, volts.block));
        QVERIFY(!raw.derived);
        QCOMPARE(volts.sample->channelId, std::string("dev/v/voltage"));
        // A frame offset of 0 stands for no companion: a voltage block has none of its own.
        QCOMPARE(volts.companion.frameOffset, std::uint64_t(0));
        QVERIFY(!volts.derived);
    }
    // The index keeps the companion's place with the raw entry.
    const auto raw = archive.channelIndex("dev/v");
    const auto volts = archive.channelIndex("dev/v/voltage");
    QCOMPARE(raw->entries.size(), records / 2);
    QCOMPARE(volts->entries.size(), records / 2);
    for (std::size_t k = 0; k < records / 2; ++k) {
        QVERIFY(sameLocation(raw->entries[k].companionLocation, volts->entries[k].blockLocation));
        QVERIFY(!volts->entries[k].derived);
    }
}

// The file holds no voltage records here, so each voltage block the sink receives must have been
// computed from the raw block before it.
void ReplayArchiveTest::scanDerivesVoltage() {
    const Recording r = generated("derived voltage", 2);
    const QString path = writeTo(dir_, "derives.tov", r);
    ReplayArchive archive(fsPath(path), parser());
    std::vector<SinkCall> calls;
    RecordingReader reader(path.toStdString());
    archive.scanWithReader(
        reader,
        [&](const RecordingLocation& block, const RecordingLocation& companion, const SampleBlockPtr& sample,
            bool derived) { calls.push_back({block, companion, sample, derived}); },
        nullptr, {});
    QVERIFY(calls.size() >= 2 && calls.size() % 2 == 0);
    for (std::size_t k = 0; k < calls.size(); k += 2) {
        QVERIFY(calls[k].sample->companion); // the scale takes voltage input
        QVERIFY(!calls[k].derived);
        QVERIFY(calls[k + 1].derived);
        QCOMPARE(calls[k + 1].sample->channelId, std::string("dev/v/voltage"));
        // A derived block has no record of its own and carries the location of the raw block it is
        // made from, which is what a later load has to read.
        QVERIFY(sameLocation(calls[k].block, calls[k + 1].block));
        QCOMPARE(calls[k + 1].companion.frameOffset, std::uint64_t(0));
    }
    const auto volts = archive.channelIndex("dev/v/voltage");
    QVERIFY(!volts->entries.empty());
    for (const ReplayBlockEntry& entry : volts->entries) {
        QVERIFY(entry.derived);
    }
}

// Loads single blocks through their index entries, where the scan's pairing is no longer at hand,
// and checks that raw and voltage still belong together for both ways of storing the voltage.
void ReplayArchiveTest::loadBlockReattachesOrDerives() {
    for (const QString kind : {"recorded voltage", "derived voltage"}) {
        const Recording r = generated(kind, 3);
        const QString path = writeTo(dir_, "load.tov", r);
        const ReplayArchive archive(fsPath(path), parser());
        const ChannelDescriptor& bridge = r.channels[0];
        const ChannelDescriptor& voltage = r.channels[1];
        // The third entry exists for any seed, because the breaks in addRawBlocks leave at least
        // three runs that are not merged.
        const ReplayBlockEntry rawEntry = archive.channelIndex("dev/v")->entries.at(2);
        const ReplayBlockEntry voltEntry = archive.channelIndex("dev/v/voltage")->entries.at(2);

        // The companion comes from the recorded voltage block in the first kind and from the raw
        // codes in the second; the caller sees no difference.
        const SampleBlockPtr raw = archive.loadBlock(rawEntry);
        QVERIFY2(raw->companion, qPrintable(kind));
        const SampleBlockPtr expected = deriveVoltageBlock(*raw, bridge, voltage);
        QVERIFY(verifyVoltageBlock(*raw, *raw->companion, bridge, voltage));
        const SampleBlockPtr volts = archive.loadBlock(voltEntry);
        QCOMPARE(volts->channelId, std::string("dev/v/voltage"));
        // The voltage loaded through its own entry is checked against the raw block loaded
        // separately, so both entries must lead to the same samples.
        QVERIFY(verifyVoltageBlock(*raw, *volts, bridge, voltage));
        QCOMPARE(voltEntry.derived, kind == "derived voltage");
        QVERIFY(expected);
    }
}

// A derived entry asks for a voltage to be computed from the block at its location. A calculated
// channel has no bridge behind it, so the load must throw instead of returning the recorded values
// as a voltage.
void ReplayArchiveTest::derivedEntryThatCannotBeMadeAgain() {
    Recording r = generated("calculated with NaN", 4);
    const QString path = writeTo(dir_, "underivable.tov", r);
    const ReplayArchive archive(fsPath(path), parser());
    ReplayBlockEntry entry = archive.channelIndex("math/m")->entries.at(0);
    QVERIFY(archive.loadBlock(entry)); // as recorded
    entry.derived = true;
    // messageOf gives the text of the exception thrown, or "<no exception>" when the call returns
    // normally.
    QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { archive.loadBlock(entry); }),
             QStringLiteral("Cannot reconstruct recorded electrical voltage block"));
}

void ReplayArchiveTest::fastOpenBuildsWhatScanBuilds_data() {
    QTest::addColumn<QStringList>("kinds");
    for (const QString kind : {"linear", "falling", "monotone points", "falling points", "non-monotone points",
                               "recorded voltage", "recorded voltage, raw scale", "derived voltage",
                               "derived voltage, raw scale", "0.17.11 derived voltage", "calculated with NaN",
                               "single samples after gaps"}) {
        QTest::newRow(qPrintable(kind)) << QStringList{kind};
    }
    // Mixes blocks that can be summarised with blocks that must be read, so both ways are taken
    // within one open.
    QTest::newRow("all interleaved") << QStringList{"linear",          "falling points",   "recorded voltage",
                                                    "calculated with NaN", "non-monotone points"};
}

void ReplayArchiveTest::fastOpenBuildsWhatScanBuilds() {
    QFETCH(QStringList, kinds);
    // Three seeds vary block lengths and walks, and with them where the extremes and over-range
    // samples fall.
    for (unsigned seed = 10; seed < 13; ++seed) {
        Recording r;
        std::vector<Recording> parts;
        for (const QString& kind : kinds) {
            // A single kind keeps its default channel name. Several kinds are named dev/0, dev/1
            // and so on, so that no two parts share a channel.
            const std::string id = kinds.size() == 1 ? std::string() : "dev/" + std::to_string(parts.size());
            parts.push_back(generated(kind, seed, id));
            r.channels.insert(r.channels.end(), parts.back().channels.begin(), parts.back().channels.end());
        }
        // Interleave the channels' blocks as an acquisition would deliver
        // them: a raw block and its recorded companion stay together.
        std::vector<std::size_t> next(parts.size(), 0);
        // Takes one turn from each part per pass and ends with the pass that finds all parts used
        // up. Parts differ in length: a calculated part drops out after six passes, while the raw
        // ones last eight.
        for (bool more = true; more;) {
            more = false;
            for (std::size_t p = 0; p < parts.size(); ++p) {
                const auto& blocks = parts[p].blocks;
                if (next[p] >= blocks.size()) continue;
                more = true;
                r.blocks.push_back(blocks[next[p]++]);
                // A raw block that carries a companion pulls the next block of its part along at
                // once. Sixteen blocks of recorded voltage are therefore used up in eight passes
                // too.
                if (r.blocks.back()->companion && next[p] < blocks.size()) r.blocks.push_back(blocks[next[p]++]);
            }
        }
        const QString path = writeTo(dir_, "equal.tov", r);
        // The copy holds the same blocks but no tail index, so opening it has to scan. That result
        // is the reference for the fast open.
        const QString scanned = copyWithoutTailIndex(path, dir_.filePath("equal-scanned.tov"));
        const ReplayArchive fast(fsPath(path), parser());
        const ReplayArchive scan(fsPath(scanned), parser());
        QVERIFY(fast.scanResult().complete);
        QVERIFY(scan.scanResult().complete);
        QCOMPARE(fast.scanResult().metadata, scan.scanResult().metadata);
        const QString difference = indexDifference(fast, scan);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

// With every page unreadable, an open that reads a block fails with the
// frame's checksum error; one that needs only the summaries succeeds.
void ReplayArchiveTest::fastOpenReadsOnlyBlocksItCannotSummarise_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readsBlocks");
    QTest::newRow("linear") << "linear" << false;
    QTest::newRow("falling") << "falling" << false;
    QTest::newRow("monotone points") << "monotone points" << false;
    QTest::newRow("recorded voltage") << "recorded voltage" << false;
    QTest::newRow("derived voltage") << "derived voltage" << false;
    QTest::newRow("0.17.11 derived voltage") << "0.17.11 derived voltage" << false;
    // An extreme value can lie between the extreme codes on this scale, so the codes in a summary
    // do not settle it.
    QTest::newRow("non-monotone points") << "non-monotone points" << true;
    QTest::newRow("non-finite summary") << "calculated with NaN" << true;
    // This kind is unknown to generated; the test builds its one block by hand.
    QTest::newRow("rail code with derived voltage") << "rail code" << true;
}

void ReplayArchiveTest::fastOpenReadsOnlyBlocksItCannotSummarise() {
    QFETCH(QString, kind);
    QFETCH(bool, readsBlocks);
    Recording r;
    if (kind == "rail code") {
        const ChannelDescriptor c = bridgeChannel("dev/v", linearScale(1.0, 0.0));
        r.channels = {c, voltageChannelOf(c)};
        // No voltage block is written, so the voltage must be derived from a block whose largest
        // code, at sample 2, is 8388607.
        r.blocks = {rawBlock("dev/v", 0, {1, 2, 8388607, 4})};
    } else {
        r = generated(kind, 5);
    }
    const QString path = writeTo(dir_, "fallback.tov", r);
    // The copy must be made before the page checksums are broken, since it supplies the reference
    // index.
    const QString intact = copyWithoutTailIndex(path, dir_.filePath("fallback-scan.tov"));
    const ReplayArchive scan(fsPath(intact), parser());
    {
        // Compared while the file is still intact, which shows that the result is right whichever
        // way was taken; the damage below then shows which way it was. The braces end this archive
        // before its file is changed.
        const ReplayArchive fast(fsPath(path), parser());
        const QString difference = indexDifference(fast, scan);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    breakPageChecksums(path);
    const QString outcome = testsupport::messageOf<std::runtime_error>([&] { ReplayArchive(fsPath(path), parser()); });
    // The tail index itself survives the damage, so a row that needs no block opens as if nothing
    // had happened.
    QCOMPARE(outcome, readsBlocks ? QStringLiteral("Frame checksum mismatch") : QStringLiteral("<no exception>"));
}

// A recorded companion whose voltage extremes lie at other samples than the
// raw extremes (the device's values need not follow the codes): the raw
// over-range tests would flag the wrong points, so the block is read.
void ReplayArchiveTest::voltageExtremesElsewhereAreReadFromFile() {
    // The scale is made to take voltage input, so values follow the companion, while the
    // over-range test still follows the raw code.
    ChannelDescriptor c = bridgeChannel("dev/v", linearScale(1e-3, 0.0));
    c.scale.voltageInput = true;
    c.bridgeLimitMvPerV = 1.0 * 1000.0 / (32 * 8388608.0) * 500000.0; // codes beyond 500000 are over range
    const ChannelDescriptor v = voltageChannelOf(c);
    SampleBlockPtr raw = rawBlock("dev/v", 0, {100, 600000, 300, 200});
    // The largest voltage, 9000, is at sample 2, but the largest code, 600000, is at sample 1. The
    // smallest of both are at sample 0.
    SampleBlockPtr volts = realBlock("dev/v/voltage", 0, {1000, 2000, 9000, 1500});
    Recording r{{c, v}, {withCompanion(raw, volts), volts}};
    const QString path = writeTo(dir_, "extremes.tov", r);
    const QString intact = copyWithoutTailIndex(path, dir_.filePath("extremes-scan.tov"));
    const ReplayArchive scan(fsPath(intact), parser());
    {
        const ReplayArchive fast(fsPath(path), parser());
        const QString difference = indexDifference(fast, scan);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        const ReplayBlockEntry entry = fast.channelIndex("dev/v")->entries.at(0);
        QCOMPARE(entry.maximum.value, 0.009);
        QCOMPARE(entry.maximum.overRange, std::uint8_t(0)); // code 300, not the raw maximum's 600000
        QVERIFY(entry.overRange);                            // sample 1 is
    }
    breakPageChecksums(path);
    QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { ReplayArchive(fsPath(path), parser()); }),
             QStringLiteral("Frame checksum mismatch"));
}

void ReplayArchiveTest::channelMissingFromMetadataFailsWithoutScan() {
    const ChannelDescriptor a = bridgeChannel("dev/a", linearScale(1, 0));
    const ChannelDescriptor b = bridgeChannel("dev/b", linearScale(1, 0));
    // The metadata names dev/a alone, yet a block of dev/b is written, so the tail index refers to
    // a channel that the parser never returns.
    const Recording r{{a}, {rawBlock("dev/a", 0, {1, 2, 3}), rawBlock("dev/b", 0, {4, 5, 6})}};
    const QString path = writeTo(dir_, "missing.tov", r);
    const QString scanned = copyWithoutTailIndex(path, dir_.filePath("missing-scan.tov"));
    // A scan would stop quietly at the first unreadable page and succeed.
    breakPageChecksums(path);
    breakPageChecksums(scanned);
    // This message, and not the checksum error, shows that the mismatch was found from the tail
    // index before any page was read.
    QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { ReplayArchive(fsPath(path), parser()); }),
             QStringLiteral("Recorded blocks do not match metadata"));
    const ReplayArchive archive(fsPath(scanned), parser());
    QVERIFY(!archive.scanResult().complete);
    QCOMPARE(archive.scanResult().stopReason, std::string("Frame checksum mismatch"));
}

void ReplayArchiveTest::unusableTailIndexScans_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("version 6") << "version 6";
    QTest::newRow("tail index checksum") << "checksum";
    QTest::newRow("footer names no tail index") << "no offset";
}

// Whatever is wrong with the tail index, opening must fall back to a scan and give the same index
// as a copy that never had one.
void ReplayArchiveTest::unusableTailIndexScans() {
    QFETCH(QString, damage);
    Recording r;
    // The two kinds use the names dev/a and dev/v, so their channels can share one file.
    for (const QString kind : {"linear", "derived voltage"}) {
        Recording part = generated(kind, 7);
        r.channels.insert(r.channels.end(), part.channels.begin(), part.channels.end());
        r.blocks.insert(r.blocks.end(), part.blocks.begin(), part.blocks.end());
    }
    const QString path = writeTo(dir_, "damaged.tov", r);
    const QString reference = copyWithoutTailIndex(path, dir_.filePath("damaged-reference.tov"));
    auto frames = build::splitFrames(walk::readFile(path));
    // The tail index is the last frame but one, directly before the footer; both kinds of damage
    // below count on that.
    QCOMPARE(frames[frames.size() - 2].type, RecordingFrameType::tailIndex);
    build::Bytes bytes;
    if (damage == "version 6") {
        // The footer is copied before both frames are removed, then cut to 16 bytes and put back
        // as the last frame, which leaves a file without a tail index under the older version
        // mark.
        build::Frame footer = frames.back();
        frames.pop_back();
        frames.pop_back();
        footer.payload.resize(16);
        frames.push_back(footer);
        bytes = build::fileBytes('6', frames);
    } else if (damage == "checksum") {
        bytes = walk::readFile(path);
        // The byte just before the footer frame is the last one of the tail index frame. Flipping
        // one bit always changes it, so the stored checksum no longer fits.
        bytes[bytes.size() - kFooterFrameBytes - 1] ^= 0x01;
    } else {
        bytes = walk::readFile(reference);
    }
    build::writeFile(path, bytes);

    const ReplayArchive opened(fsPath(path), parser());
    const ReplayArchive scanned(fsPath(reference), parser());
    const QString difference = indexDifference(opened, scanned);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // With the broken checksum the damaged frame lies behind all blocks: the scan still finds each
    // of them but does not count as complete. The other two files have no such frame and are
    // scanned to the end.
    QCOMPARE(opened.scanResult().complete, damage != "checksum");
    QVERIFY(!opened.channelIndex("dev/a")->entries.empty());
}

// A channel without blocks still gets an index, with no entries and no first sample index, and the
// open counts as complete.
void ReplayArchiveTest::recordingWithoutBlocks() {
    const QString path = writeTo(dir_, "empty.tov", Recording{{bridgeChannel("dev/a", linearScale(1, 0))}, {}});
    const ReplayArchive archive(fsPath(path), parser());
    QCOMPARE(archive.descriptors().size(), std::size_t(1));
    QVERIFY(archive.channelIndex("dev/a")->entries.empty());
    QVERIFY(!archive.channelIndex("dev/a")->firstSampleIndex);
    QVERIFY(archive.scanResult().complete);
    QCOMPARE(archive.scanResult().metadata, metadataFor({bridgeChannel("dev/a", linearScale(1, 0))}));
}

void ReplayArchiveTest::openFailures() {
    const Recording r = generated("linear", 8);
    const QString path = writeTo(dir_, "failures.tov", r);
    const QString scanned = copyWithoutTailIndex(path, dir_.filePath("failures-scan.tov"));
    // Stands in for a parser that rejects the metadata. Its exception must reach the caller
    // unchanged, both with the tail index and when the file is scanned.
    const RecordingMetadataParser refusing = [](const std::string&) -> std::vector<ChannelDescriptor> {
        throw std::runtime_error("Unsupported recording metadata version");
    };
    for (const QString& file : {path, scanned}) {
        QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { ReplayArchive(fsPath(file), refusing); }),
                 QStringLiteral("Unsupported recording metadata version"));
    }
    QCOMPARE(testsupport::messageOf<std::runtime_error>(
                 [&] { ReplayArchive(fsPath(dir_.filePath("absent.tov")), parser()); }),
             QStringLiteral("Cannot open recording"));
    // Without a parser nothing is resolved, so the first block matches no channel.
    QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { ReplayArchive(fsPath(path), nullptr); }),
             QStringLiteral("Recorded blocks do not match metadata"));
}

// Runs the slots with a QCoreApplication and no GUI. The moc output is included below because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(ReplayArchiveTest)
#include "test_replay_archive.moc"
