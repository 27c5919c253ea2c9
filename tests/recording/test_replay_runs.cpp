// Recordings of instruments at full rate, written frame by frame through
// RecordingWriter as the acquisition engine pushes them: the replay index
// keeps an entry per channel and page, however many records a page holds, and
// reading an entry back gives the samples of every record it joins.
#include "core/voltage_companion.h"
#include "recording/recording_reader.h"
#include "recording/replay_archive.h"
#include "recording_file_walk.h"
#include "replay_test_recordings.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <map>
#include <set>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace replaytest;

namespace {

constexpr SampleRate kRate{38400, 1};
constexpr int kInstruments = 4;

// How a frame's voltage block reaches the writer.
enum class Voltage {
    carried,  // the frame carries it and it is pushed next, as the engine records an unverified block
    separate, // pushed next without the frame carrying it: the record layout of recordings written
              // before the writer merged frames with their voltage blocks, one record pair per frame
    left,     // not recorded (verified); replay derives it from the codes
};

struct Instrument {
    ChannelDescriptor bridge;
    ChannelDescriptor voltage;
};

std::vector<Instrument> instruments(bool voltageInput) {
    std::vector<Instrument> all;
    for (int k = 0; k < kInstruments; ++k) {
        ChannelScale scale =
            voltageInput ? pointScale({{-100000, -5}, {0, 0}, {100000, 5}}, true) : linearScale(1e-3, 0.0);
        ChannelDescriptor bridge = bridgeChannel("dev" + std::to_string(k) + "/b", scale);
        bridge.rate = kRate;
        all.push_back({bridge, voltageChannelOf(bridge, true)});
    }
    return all;
}

std::vector<ChannelDescriptor> channelsOf(const std::vector<Instrument>& all) {
    std::vector<ChannelDescriptor> channels;
    for (const Instrument& instrument : all) {
        channels.push_back(instrument.bridge);
        channels.push_back(instrument.voltage);
    }
    return channels;
}

struct Written {
    QString path;
    std::map<std::string, std::vector<double>> samples; // per channel, as recorded or derived
    std::size_t records = 0;
    std::size_t pages = 0;
};

// `seconds` of every instrument in frames of `frameSamples`, timed as the
// instrument source times them (anchor and measured period per frame).
Written writeFrames(const QString& path, const std::vector<Instrument>& all, Voltage voltage, double seconds,
                    std::size_t frameSamples) {
    Written written;
    written.path = path;
    std::vector<SampleBlockPtr> blocks;
    const auto total = static_cast<std::uint64_t>(seconds * sampleRateHz(kRate));
    const double period = 1.0 / sampleRateHz(kRate);
    for (std::uint64_t first = 0; first < total; first += frameSamples) {
        for (std::size_t k = 0; k < all.size(); ++k) {
            std::vector<std::int32_t> codes(frameSamples);
            for (std::size_t i = 0; i < frameSamples; ++i) {
                const double t = static_cast<double>(first + i) * period;
                codes[i] = static_cast<std::int32_t>(std::lround(2.0e6 * std::sin(6.0 * t + double(k))));
            }
            auto raw =
                std::const_pointer_cast<SampleBlock>(rawBlock(all[k].bridge.id, first, codes, 0, kRate));
            raw->timeAnchor = 10.0 + static_cast<double>(first) * period;
            raw->samplePeriod = period;
            const SampleBlockPtr volts = deviceVoltage(raw, all[k].bridge, all[k].voltage);
            for (std::uint64_t i = 0; i < frameSamples; ++i) {
                written.samples[raw->channelId].push_back(raw->value(i));
                written.samples[volts->channelId].push_back(volts->value(i));
            }
            switch (voltage) {
            case Voltage::carried:
                blocks.push_back(withCompanion(raw, volts));
                blocks.push_back(volts);
                break;
            case Voltage::separate:
                blocks.push_back(raw);
                blocks.push_back(volts);
                break;
            case Voltage::left:
                blocks.push_back(withCompanion(raw, volts));
                break;
            }
        }
    }
    writeRecording(path, channelsOf(all), blocks);
    const walk::Recording file = walk::walkRecording(walk::readFile(path));
    written.records = file.records.size();
    std::set<std::uint64_t> pages;
    for (const walk::Record& record : file.records) {
        pages.insert(record.frameOffset);
    }
    written.pages = pages.size();
    return written;
}

} // namespace

class ReplayRunsTest : public QObject {
    Q_OBJECT

private slots:
    void framesWithVoltageBlocksKeepTheTailIndex();
    void scannedIndexGrowsWithPagesNotRecords_data();
    void scannedIndexGrowsWithPagesNotRecords();

private:
    QTemporaryDir dir_;
};

// Eight seconds of four instruments is 164,000 frames with their voltage
// blocks: more records than a tail index holds unless the writer merges the
// frames of a page with their voltage blocks as it merges frames without them.
void ReplayRunsTest::framesWithVoltageBlocksKeepTheTailIndex() {
    const std::vector<Instrument> all = instruments(true);
    const Written written = writeFrames(dir_.filePath("carried.tov"), all, Voltage::carried, 8.0, 15);
    QVERIFY2(written.records <= 4 * written.pages * all.size(),
             qPrintable(QStringLiteral("%1 records in %2 pages").arg(written.records).arg(written.pages)));

    RecordingReader reader(written.path.toStdString());
    QVERIFY(reader.loadTailIndex().has_value());
    // Each merged frame record is followed by its merged voltage record, so
    // replay pairs them and indexes the recorded voltages.
    const ReplayArchive archive(std::filesystem::path(written.path.toStdString()), parser());
    for (const Instrument& instrument : all) {
        const auto bridge = archive.channelIndex(instrument.bridge.id);
        const auto volts = archive.channelIndex(instrument.voltage.id);
        QVERIFY(bridge && volts && !bridge->entries.empty());
        QCOMPARE(bridge->entries.size(), volts->entries.size());
        for (const ReplayBlockEntry& entry : bridge->entries) {
            QVERIFY(entry.companionLocation.frameOffset != 0);
        }
    }
}

void ReplayRunsTest::scannedIndexGrowsWithPagesNotRecords_data() {
    QTest::addColumn<int>("voltage");
    QTest::addColumn<bool>("voltageInput");
    QTest::addColumn<int>("frameSamples");
    for (const int frameSamples : {15, 150}) {
        const auto row = [frameSamples](const char* name) -> QTestData& {
            return QTest::addRow("%s, %d-sample frames", name, frameSamples);
        };
        row("one record pair per frame") << int(Voltage::separate) << true << frameSamples;
        row("one record pair per frame, scale of codes") << int(Voltage::separate) << false << frameSamples;
        row("pairs merged by the writer") << int(Voltage::carried) << true << frameSamples;
        row("voltage derived") << int(Voltage::left) << true << frameSamples;
    }
}

// Opened by a scan, as a recording cut short or too long for its tail index
// opens: the entries of a channel are bounded by the pages, and every entry
// reads back as the samples of the records it stands for.
void ReplayRunsTest::scannedIndexGrowsWithPagesNotRecords() {
    QFETCH(int, voltage);
    QFETCH(bool, voltageInput);
    QFETCH(int, frameSamples);
    const std::vector<Instrument> all = instruments(voltageInput);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').replace(',', '_');
    const Written written =
        writeFrames(dir_.filePath(name + ".tov"), all, Voltage(voltage), 1.5, std::size_t(frameSamples));
    const QString scanned = copyWithoutTailIndex(written.path, dir_.filePath(name + "-scanned.tov"));
    const ReplayArchive archive(std::filesystem::path(scanned.toStdString()), parser());
    QVERIFY(archive.scanResult().complete);

    for (const ChannelDescriptor& channel : channelsOf(all)) {
        const auto index = archive.channelIndex(channel.id);
        QVERIFY(index.has_value());
        // A run per page, and at most one frame more whose voltage record went to the next page.
        QVERIFY2(!index->entries.empty() && index->entries.size() <= 2 * written.pages,
                 qPrintable(QStringLiteral("%1: %2 entries in %3 pages of %4 records")
                                .arg(QString::fromStdString(channel.id))
                                .arg(index->entries.size())
                                .arg(written.pages)
                                .arg(written.records)));
        std::vector<double> read;
        std::uint64_t counted = 0;
        double previousLast = -1.0;
        for (const ReplayBlockEntry& entry : index->entries) {
            const SampleBlockPtr block = archive.loadBlock(entry);
            QCOMPARE(block->channelId, channel.id);
            QCOMPARE(block->sampleCount(), entry.count);
            QVERIFY(entry.first.time > previousLast);
            previousLast = entry.last.time;
            counted += entry.count;
            for (std::uint64_t i = 0; i < block->sampleCount(); ++i) {
                read.push_back(block->value(i));
            }
            // The entry's summary is that of the block read back.
            const std::optional<ReplayCursorValue> atFirst =
                archive.cursorValues(channel.id, entry.first.time);
            QVERIFY(atFirst.has_value());
            QCOMPARE(atFirst->value, entry.first.value);
        }
        QCOMPARE(counted, std::uint64_t(written.samples.at(channel.id).size()));
        QCOMPARE(read, written.samples.at(channel.id));
    }
}

QTEST_GUILESS_MAIN(ReplayRunsTest)
#include "test_replay_runs.moc"
