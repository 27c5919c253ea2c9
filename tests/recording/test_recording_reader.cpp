// The recording reader: round trips of written files through every read path,
// the legacy versions built by hand, and damaged files with their exact texts.
#include "recording/record_block_recycler.h"
#include "recording/recording_decoding.h"
#include "recording/recording_reader.h"
#include "recording/recording_writer.h"
#include "recording_file_build.h"
#include "recording_file_walk.h"

#include <QTemporaryDir>
#include <QtTest>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>

#include <sys/stat.h>

using namespace tovrin;
using build::Bytes;
using build::Frame;

namespace {

// Returns a block without timing or flags. Tests that need those copy it into a new SampleBlock
// and set them there.
SampleBlockPtr codeBlock(const std::string& id, std::uint64_t first, std::vector<std::int32_t> codes) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->rate = {4800, 1};
    block->values = std::move(codes);
    return block;
}

SampleBlockPtr valueBlock(const std::string& id, std::uint64_t first, std::vector<double> values) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->rate = {100, 1};
    block->values = std::move(values);
    return block;
}

// Turns the outcome of an action into text that can be compared. The marker for no failure differs
// from the expected messages, so an action that wrongly succeeds fails the comparison with a
// readable text.
std::string what(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

// The size the decoded budgets count for a block: id length, 4 or 8 bytes per sample, and 65. The
// merged bridge record of 384 codes with its 10-character id counts as 10 + 1536 + 65 = 1611.
std::uint64_t estimateOf(const SampleBlock& block) {
    return block.channelId.size() + block.sampleCount() * (block.holdsRawCodes() ? 4 : 8) + 65;
}

} // namespace

class RecordingReaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Counts up for the life of the test object, so a test that writes several files gets a
    // separate path for each and does not replace one that a reader still uses.
    int fileNumber_ = 0;

    QString freshPath() { return dir_.filePath(QStringLiteral("f%1.tov").arg(++fileNumber_)); }

    std::string writeBytes(const Bytes& bytes) {
        const QString path = freshPath();
        build::writeFile(path, bytes);
        return path.toStdString();
    }

    // A small finished recording: a bridge channel with anchors and device
    // times, engineering values with NaN payloads, a digital channel, and a
    // second page because the writer is stopped between two batches.
    std::string writtenRecording(std::vector<SampleBlockPtr>* pushed = nullptr) {
        // The thirteen pushed blocks end up as three records: 384 bridge codes, 18 digital codes
        // and 4 values. The tests that take the file apart depend on this and on the four frames
        // metadata, page, tail index and footer.
        const std::string path = freshPath().toStdString();
        RecordingWriter writer(0x1000000);
        writer.start(path, "{\"schemaVersion\":1,\"channels\":3}");
        std::vector<SampleBlockPtr> blocks;
        for (int i = 0; i < 6; ++i) {
            std::vector<std::int32_t> codes(64);
            // The codes rise by 1000 across the batches, starting at the negative rail -8388608.
            // That first code is what makes the tail index mark the bridge record as over range.
            for (int k = 0; k < 64; ++k) codes[k] = (i * 64 + k) * 1000 - 8388608;
            auto bridge = std::make_shared<SampleBlock>(*codeBlock("dev/bridge", std::uint64_t(i) * 64, codes));
            // Each anchor is the nominal time of the batch's first sample, so batch 1 starts at 1
            // + 64/4800 s, one period after the last sample of batch 0. This lets the batches
            // merge and gives the merged record a measured period.
            bridge->timeAnchor = 1.0 + i * 64 / 4800.0;
            // The device time is the same in all batches, since blocks with different device times
            // do not merge.
            bridge->deviceTimeMs = 7;
            blocks.push_back(bridge);
            blocks.push_back(codeBlock("dev/digital", std::uint64_t(i) * 3, {i % 2, 1, 0}));
        }
        const double payloadNaN = std::bit_cast<double>(0x7FF80000DEADBEEFULL);
        // These values catch a lossy path: a NaN with its own payload, a negative zero that
        // compares equal to 0, and an infinity.
        blocks.push_back(valueBlock("math/force", 0, {1.5, payloadNaN, -0.0, std::numeric_limits<double>::infinity()}));
        for (const auto& block : blocks) writer.push(block);
        writer.stop();
        // The file is read only after stop and join, when the tail index and the footer are in
        // place.
        writer.join();
        if (pushed) *pushed = blocks;
        return path;
    }

private slots:
    void magicAndVersion_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("version");
        // The version is the digit itself, so '3' - '0' gives 3. The rows with version 0 are those
        // the reader must refuse.
        for (char digit = '1'; digit <= '7'; ++digit) {
            QTest::newRow(QByteArray("digit ") + digit) << QByteArray("KRXDEV0") + digit << digit - '0';
        }
        QTest::newRow("digit 0") << QByteArray("KRXDEV00") << 0;
        QTest::newRow("digit 8") << QByteArray("KRXDEV08") << 0;
        QTest::newRow("letter") << QByteArray("KRXDEV0X") << 0;
        // One letter of the magic differs while the version digit is valid, so the reader has to
        // compare the whole magic and not just the last character.
        QTest::newRow("other magic") << QByteArray("KRXDEW07") << 0;
        // Seven bytes, one short of the magic. The missing version digit must lead to the same
        // refusal as a wrong one.
        QTest::newRow("short") << QByteArray("KRXDEV0") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }
    void magicAndVersion() {
        QFETCH(QByteArray, start);
        QFETCH(int, version);
        const std::string path = writeBytes(Bytes(start.begin(), start.end()));
        if (version == 0) {
            QCOMPARE(what([&] { RecordingReader reader(path); }), std::string("Unsupported recording format or version"));
        } else {
            // The file holds nothing but the magic, so opening must not depend on anything behind
            // it. Missing metadata is reported later, by the scan.
            QCOMPARE(RecordingReader(path).version(), std::uint32_t(version));
        }
    }

    void missingFile() {
        QCOMPARE(what([&] { RecordingReader reader(dir_.filePath("none.tov").toStdString()); }),
                 std::string("Cannot open recording"));
    }

    // Only a regular file opens, without waiting: a FIFO would block the open
    // until a writer came. Every operation that opens the path again refuses
    // it the same way.
    void onlyRegularFilesOpen_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("directory") << "directory";
        QTest::newRow("character device") << "device";
    }
    // The reader opens a proper recording first, then the path is replaced by something else. This
    // separates the check in the constructor from the check each later operation makes when it
    // opens the path again.
    void onlyRegularFilesOpen() {
        QFETCH(QString, kind);
        const std::string recording = writtenRecording();
        RecordingReader reader(recording);
        // The place is taken while the recording still exists, so readBlockAt is later refused
        // because of the file and not because of a bad offset.
        const auto place = reader.loadTailIndex()->entries[0];
        // The recording has to go first, because creating the FIFO, directory or link would fail
        // on an existing path.
        std::filesystem::remove(recording);
        std::string path = recording;
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "directory") {
            std::filesystem::create_directory(path);
        } else {
            // The link leads to a character device that supplies endless zeros, so the check must
            // look at the target of the link and not at the link.
            std::filesystem::create_symlink("/dev/zero", path);
        }
        const std::string refused("Cannot open recording");
        QCOMPARE(what([&] { RecordingReader again(path); }), refused);
        QCOMPARE(what([&] { reader.fileSize(); }), refused);
        QCOMPARE(what([&] { reader.fitsDecodedBudget(1 << 20); }), refused);
        QCOMPARE(what([&] { reader.scan({}, 1 << 20, {}); }), refused);
        // No block has been read yet, so no cached page can answer and the file has to be opened.
        QCOMPARE(what([&] { reader.readBlockAt({place.frameOffset, place.recordOffset}); }), refused);
        // The tail index is an optional shortcut, so a file that cannot be opened gives an empty
        // result here where the other operations throw.
        QVERIFY(!reader.loadTailIndex());
    }

    // Raw (type 0) metadata is bounded like decoded compressed metadata.
    void rawMetadataBound_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("largest") << 0x100000 << true;
        QTest::newRow("one byte over") << 0x100001 << false;
    }
    // Puts metadata of the given size into a finished file and corrects the offsets that point
    // behind it. Without that correction the fast path would refuse both rows for their offsets
    // and the bound would not be tested.
    void rawMetadataBound() {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        std::vector<Frame> frames = build::splitFrames(walk::readFile(QString::fromStdString(writtenRecording())));
        QCOMPARE(frames.size(), std::size_t(4)); // metadata, page, tail index, footer
        // Every offset behind the metadata frame moves by the growth.
        const std::uint64_t growth = std::uint64_t(size) - frames[0].payload.size();
        // Reads 8 little-endian bytes, adds the growth and writes them back in place, so the
        // layout of the surrounding bytes does not change.
        auto shift = [&](Bytes& bytes, std::size_t at) {
            std::uint64_t value = 0;
            for (int k = 0; k < 8; ++k) value |= std::uint64_t(bytes[at + k]) << (8 * k);
            value += growth;
            for (int k = 0; k < 8; ++k) bytes[at + k] = std::uint8_t(value >> (8 * k));
        };
        Bytes content = walk::zstdDecompress(frames[2].payload);
        // The entries are the last three blocks of 107 bytes in the content, and the frame offset
        // lies 2 bytes into an entry, behind the channel index.
        for (std::size_t entry = content.size() - 3 * 107; entry < content.size(); entry += 107) {
            shift(content, entry + 2);
        }
        frames[2].payload = build::zstd(content);
        // The third 8-byte field of the footer, at byte 16, holds the offset of the tail index,
        // which moves along with the metadata.
        shift(frames[3].payload, 16);
        frames[0] = Frame{0, Bytes(std::size_t(size), ' ')};
        frames[0].payload.front() = '{';
        frames[0].payload.back() = '}';

        RecordingReader reader(writeBytes(build::fileBytes('7', frames)));
        const auto index = reader.loadTailIndex();
        // The fast path and the full scan must agree on the bound. Above it the tail index is
        // withheld, and the scan throws because it has no usable metadata.
        QCOMPARE(index.has_value(), accepted);
        if (accepted) {
            QCOMPARE(index->metadata.size(), std::size_t(size));
            const RecordingScanResult result = reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {});
            QVERIFY(result.complete);
            QCOMPARE(result.metadata.size(), std::size_t(size));
            QCOMPARE(result.blocks.size(), std::size_t(3));
        } else {
            QCOMPARE(what([&] { reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {}); }),
                     std::string("Missing or corrupt recording metadata"));
        }
    }

    // Checks the reader against walkRecording run over the same bytes, then its own read paths
    // against one another: the collecting scan, the scan with a sink, readBlockAt and the tail
    // index.
    void roundTripThroughEveryPath() {
        std::vector<SampleBlockPtr> pushed;
        const std::string path = writtenRecording(&pushed);
        const walk::Recording walked = walk::walkRecording(walk::readFile(QString::fromStdString(path)));

        RecordingReader reader(path);
        QCOMPARE(reader.version(), 7U);
        QCOMPARE(reader.fileSize(), std::uint64_t(std::filesystem::file_size(path)));
        // Without a sink the scan collects the blocks in its result. With one, as further down, it
        // hands them over and the result list stays empty.
        const RecordingScanResult all = reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {});
        QVERIFY(all.complete);
        QVERIFY(all.stopReason.empty());
        QCOMPARE(all.metadata, std::string("{\"schemaVersion\":1,\"channels\":3}"));
        QCOMPARE(all.blocks.size(), walked.records.size());
        for (std::size_t i = 0; i < all.blocks.size(); ++i) {
            QString why;
            QVERIFY2(walk::sameBlock(*all.blocks[i], walked.records[i].block, &why), qPrintable(why));
        }
        // The records hold exactly the pushed samples, NaN payloads included.
        QCOMPARE(all.blocks.size(), std::size_t(3));
        QCOMPARE(all.blocks[0]->sampleCount(), std::uint64_t(6 * 64));
        QCOMPARE(std::get<1>(all.blocks[2]->values).size(), std::size_t(4));
        // The patterns are compared as integers, because a NaN is unequal to itself.
        QCOMPARE(std::bit_cast<std::uint64_t>(std::get<1>(all.blocks[2]->values)[1]), 0x7FF80000DEADBEEFULL);
        // Only the sign bit is set for -0.0. A comparison as doubles would accept a plain 0 as
        // well.
        QCOMPARE(std::bit_cast<std::uint64_t>(std::get<1>(all.blocks[2]->values)[2]), 0x8000000000000000ULL);

        // A scan with a sink gives the same blocks with their places.
        std::vector<RecordingLocation> locations;
        std::vector<SampleBlockPtr> sunk;
        const RecordingScanResult sinkResult = reader.scan(
            [&](const std::string& metadata, const RecordingLocation& location, SampleBlockPtr block) {
                QCOMPARE(metadata, all.metadata);
                locations.push_back(location);
                sunk.push_back(std::move(block));
            },
            std::numeric_limits<std::uint64_t>::max(), {});
        QVERIFY(sinkResult.blocks.empty());
        QCOMPARE(sunk.size(), all.blocks.size());
        for (std::size_t i = 0; i < sunk.size(); ++i) {
            QCOMPARE(locations[i].frameOffset, walked.records[i].frameOffset);
            QCOMPARE(locations[i].recordOffset, walked.records[i].recordOffset);
            // A location delivered by the scan must lead readBlockAt to the same record, because
            // callers keep locations to load blocks later.
            QVERIFY(walk::sameBlock(*reader.readBlockAt(locations[i]), *sunk[i]));
        }

        // The tail index summarises the same records at the same places.
        const auto tail = reader.loadTailIndex();
        QVERIFY(tail);
        QCOMPARE(tail->metadata, all.metadata);
        QCOMPARE(tail->blockCount, std::uint64_t(3));
        std::uint64_t decoded = 0;
        for (const auto& block : all.blocks) decoded += estimateOf(*block);
        // The tail index must report the same decoded size that a scan would add up, since a
        // budget decision may rest on either.
        QCOMPARE(tail->decodedSize, decoded);
        QCOMPARE(tail->entries.size(), std::size_t(3));
        const RecordedBlockInfo& bridge = tail->entries[0];
        QCOMPARE(tail->channels.size(), std::size_t(3));
        // Entries follow the order of the records, and their channel field is an index into the
        // channel table.
        QCOMPARE(tail->channels[bridge.channel].id, std::string("dev/bridge"));
        QCOMPARE(bridge.frameOffset, locations[0].frameOffset);
        QCOMPARE(bridge.count, 384U);
        QCOMPARE(bridge.first, -8388608.0);
        QVERIFY(bridge.overRange);
        QCOMPARE(*bridge.timeAnchor, 1.0);
        QVERIFY(bridge.samplePeriod); // measured over the merged blocks
        QCOMPARE(tail->channels[tail->entries[1].channel].id, std::string("dev/digital"));
        QCOMPARE(tail->entries[1].max, 1.0);
        const RecordedBlockInfo& force = tail->entries[2];
        QCOMPARE(tail->channels[force.channel].sampleType, std::uint8_t(1));
        QVERIFY(force.nonFinite);
        // Of 1.5, the NaN, -0.0 and the infinity, two are finite. Negative zero counts as an
        // ordinary finite value.
        QCOMPARE(force.finiteCount, 2U);
        QCOMPARE(force.recordOffset, locations[2].recordOffset);
        QVERIFY(reader.fitsDecodedBudget(std::filesystem::file_size(path) + decoded));
        QCOMPARE(readRecording(path).blocks.size(), std::size_t(3));
    }

    // Deleting the file after the first read proves where later reads come from: a record in the
    // cached page is still delivered, while another frame needs the file and fails.
    void pageCacheServesRepeatedReads() {
        const std::string path = writtenRecording();
        RecordingReader reader(path);
        std::vector<RecordingLocation> locations;
        reader.scan([&](const std::string&, const RecordingLocation& location, SampleBlockPtr) { locations.push_back(location); },
                    std::numeric_limits<std::uint64_t>::max(), {});
        QCOMPARE(locations.size(), std::size_t(3));
        // Equal frame offsets mean both records lie in one page, which the rest of the test
        // depends on.
        QCOMPARE(locations[0].frameOffset, locations[1].frameOffset);
        const auto first = reader.readBlockAt(locations[0]);
        std::filesystem::remove(path);
        // Served from the cached page: the file is not opened again.
        QCOMPARE(reader.readBlockAt(locations[1])->channelId, std::string("dev/digital"));
        QCOMPARE(reader.readBlockAt(locations[0])->sampleCount(), first->sampleCount());
        // Offset 8 is the metadata frame, which is not the cached page. The reader has to open the
        // file again and meets the error there, before it can judge the offset.
        QCOMPARE(what([&] { reader.readBlockAt({8, 0}); }), std::string("Cannot open recording"));
    }

    // The 0 and 1 offsets in several rows are placeholders that the test replaces by row name,
    // because the real value depends on the written file. An empty message means that some failure
    // is required but its text is left open.
    void readAtBadPlaces_data() {
        QTest::addColumn<quint64>("frameOffset");
        QTest::addColumn<quint32>("recordOffset");
        QTest::addColumn<QString>("message");
        QTest::newRow("negative offset") << quint64(1) << 0U << "";
        QTest::newRow("metadata frame") << quint64(8) << 0U << "Invalid recording block offset";
        // Offset 9 lies one byte into the metadata frame, so payload bytes are taken for a frame
        // header. What is read there is arbitrary, hence no fixed text.
        QTest::newRow("inside a frame") << quint64(9) << 0U << "";
        QTest::newRow("past the end") << quint64(1) << 0U << "Missing final footer or truncated frame";
        QTest::newRow("record offset inside a record") << quint64(0) << 3U << "";
        QTest::newRow("record offset past the page") << quint64(0) << 0xFFFFFFU << "Truncated block payload";
    }
    void readAtBadPlaces() {
        QFETCH(quint64, frameOffset);
        QFETCH(quint32, recordOffset);
        QFETCH(QString, message);
        const std::string path = writtenRecording();
        RecordingReader reader(path);
        const std::string tag = QTest::currentDataTag();
        std::uint64_t offset = frameOffset;
        // 2^63 does not fit a signed 64-bit file offset and would turn negative, so the reader
        // must refuse it before it seeks.
        if (tag == "negative offset") offset = std::uint64_t(1) << 63;
        if (tag == "past the end") offset = reader.fileSize() + 100;
        // These rows aim at a real page, so only the offset inside the page is wrong.
        if (tag.starts_with("record offset")) offset = reader.loadTailIndex()->entries[0].frameOffset;
        const std::string text = what([&] { reader.readBlockAt({offset, recordOffset}); });
        if (tag == "negative offset") {
            QCOMPARE(text, std::string("Invalid recording block offset"));
        } else if (message.isEmpty()) {
            QVERIFY2(text != "(no failure)", text.c_str()); // the decoder's own text, whatever it is
        } else {
            QCOMPARE(QString::fromStdString(text), message);
        }
        // The reader stays usable.
        QCOMPARE(reader.readBlockAt({reader.loadTailIndex()->entries[0].frameOffset, 0})->channelId,
                 std::string("dev/bridge"));
    }

    // Damage falls into two groups. A file that breaks off or fails a checksum gives an incomplete
    // result with a stop reason, and what came before is kept. Intact frames that contradict the
    // format make the scan throw. The blocksKept column counts only for the first group.
    void corruption_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("stopReason"); // empty: the scan throws `thrown`
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<int>("blocksKept");
        // The cut lies in the footer, behind the page, so the three blocks are delivered although
        // the recording is incomplete.
        QTest::newRow("cut in a frame header") << "cut header" << "Missing final footer or truncated frame" << "" << 3;
        QTest::newRow("cut in a page payload") << "cut payload" << "Truncated frame payload" << "" << 0;
        QTest::newRow("cut in a checksum") << "cut checksum" << "Truncated frame checksum" << "" << 0;
        QTest::newRow("flipped payload bit") << "flip" << "Frame checksum mismatch" << "" << 0;
        QTest::newRow("length above bound") << "huge length" << "Frame length exceeds bound" << "" << 0;
        QTest::newRow("trailing byte") << "trailing" << "" << "Unexpected trailing data" << 0;
        QTest::newRow("footer count") << "count" << "" << "Invalid final block count" << 0;
        QTest::newRow("footer size") << "footer size" << "" << "Invalid final block count" << 0;
        QTest::newRow("footer decoded size") << "decoded" << "" << "Invalid final decoded size" << 0;
        QTest::newRow("footer offset") << "offset" << "" << "Invalid final tail index offset" << 0;
        QTest::newRow("offset without tail frame") << "drop tail" << "" << "Invalid final tail index offset" << 0;
        QTest::newRow("second metadata") << "metadata again" << "" << "Unexpected metadata frame" << 0;
        QTest::newRow("second tail index") << "tail again" << "" << "Unexpected recording tail index frame" << 0;
        QTest::newRow("legacy sample frame") << "type 1" << "" << "Unknown recording frame type" << 0;
        QTest::newRow("unknown type") << "type 9" << "" << "Unknown recording frame type" << 0;
        QTest::newRow("page before metadata") << "page first" << "" << "Missing metadata" << 0;
        QTest::newRow("empty raw page") << "empty page" << "" << "Empty recording page" << 0;
        QTest::newRow("page not compressed smaller") << "inflated page" << "" << "Invalid compressed recording page" << 0;
    }
    void corruption() {
        QFETCH(QString, change);
        QFETCH(QString, stopReason);
        QFETCH(QString, thrown);
        QFETCH(int, blocksKept);
        const Bytes original = walk::readFile(QString::fromStdString(writtenRecording()));
        std::vector<Frame> frames = build::splitFrames(original);
        QCOMPARE(frames.size(), std::size_t(4)); // metadata, page, tail index, footer
        Bytes bytes = build::fileBytes('7', frames);
        // Taking the file apart and building it again must give the same bytes. Otherwise a row
        // could fail because of the rebuild and not because of its own change.
        QCOMPARE(bytes, original);
        const std::size_t pageAt = 8 + build::frameBytes(frames[0]).size();
        // The footer frame is 33 bytes long: 9 bytes of framing around three 8-byte fields.
        const std::size_t footerAt = original.size() - 33;
        // Field 0 is the block count, 1 the decoded size and 2 the offset of the tail index. The
        // frames are rebuilt with new checksums, so the wrong value itself is found and not a
        // checksum mismatch.
        auto setFooter = [&](int field, std::uint64_t value) {
            std::vector<std::uint8_t>& footer = frames[3].payload;
            for (int k = 0; k < 8; ++k) footer[8 * field + k] = std::uint8_t(value >> (8 * k));
            bytes = build::fileBytes('7', frames);
        };
        // Three bytes of the footer's 5-byte header remain, so its length cannot be read.
        if (change == "cut header") bytes.resize(footerAt + 3);
        if (change == "cut payload") bytes.resize(pageAt + 100);
        // Keeps the header, the full payload and two of the four checksum bytes.
        if (change == "cut checksum") bytes.resize(pageAt + 5 + frames[1].payload.size() + 2);
        // The payload starts 5 bytes into the frame, so this byte lies inside it. The length stays
        // correct and only the checksum can reveal the change.
        if (change == "flip") bytes[pageAt + 20] ^= 0x10;
        if (change == "huge length") {
            bytes[pageAt + 4] = 0x01; // 0x01xxxxxx > 0x400000
        }
        if (change == "trailing") bytes.push_back(0);
        if (change == "count") setFooter(0, 4);
        if (change == "footer size") {
            // A footer of 25 bytes does not have the length its version prescribes. The reader
            // reports this with the same text as a wrong count.
            frames[3].payload.push_back(0);
            bytes = build::fileBytes('7', frames);
        }
        if (change == "decoded") setFooter(1, 1);
        // The page start is a real frame start, but not that of the tail index, so pointing at
        // some valid frame is not enough.
        if (change == "offset") setFooter(2, pageAt);
        if (change == "drop tail") {
            // The footer still names an offset, although no tail index came before it.
            frames.erase(frames.begin() + 2);
            bytes = build::fileBytes('7', frames);
        }
        if (change == "metadata again") {
            frames.insert(frames.begin() + 2, frames[0]);
            bytes = build::fileBytes('7', frames);
        }
        if (change == "tail again") {
            frames.insert(frames.begin() + 2, frames[2]);
            bytes = build::fileBytes('7', frames);
        }
        if (change == "type 1" || change == "type 9") {
            frames.insert(frames.begin() + 2, Frame{std::uint8_t(change == "type 1" ? 1 : 9), {1, 2, 3}});
            bytes = build::fileBytes('7', frames);
        }
        if (change == "page first") {
            // The page now comes before the metadata. Blocks are delivered together with the
            // metadata text, so a page cannot be accepted first.
            std::swap(frames[0], frames[1]);
            bytes = build::fileBytes('7', frames);
        }
        if (change == "empty page") {
            frames.insert(frames.begin() + 1, Frame{3, {}});
            bytes = build::fileBytes('7', frames);
        }
        if (change == "inflated page") {
            // A single byte grows when compressed. A compressed page has to be smaller than its
            // content, so the frame is refused although it decompresses correctly.
            frames.insert(frames.begin() + 1, Frame{4, build::zstd(Bytes{7})});
            bytes = build::fileBytes('7', frames);
        }
        const std::string path = writeBytes(bytes);
        RecordingReader reader(path);
        std::size_t delivered = 0;
        const ScanSink sink = [&](const std::string&, const RecordingLocation&, SampleBlockPtr) { ++delivered; };
        if (stopReason.isEmpty()) {
            QCOMPARE(QString::fromStdString(what([&] { reader.scan(sink, std::numeric_limits<std::uint64_t>::max(), {}); })),
                     thrown);
        } else {
            const RecordingScanResult result = reader.scan(sink, std::numeric_limits<std::uint64_t>::max(), {});
            QVERIFY(!result.complete);
            QCOMPARE(QString::fromStdString(result.stopReason), stopReason);
            QCOMPARE(delivered, std::size_t(blocksKept));
            // The cuts and changes in these rows lie behind the metadata frame, so the text must
            // survive and the caller can still show it.
            QVERIFY(!result.metadata.empty());
        }
        if (change == "cut header" || change == "trailing") {
            QVERIFY(!reader.loadTailIndex()); // no valid footer at the end
            // The budget check depends on the end of the file, so it refuses such a file even for
            // an unlimited budget.
            QVERIFY(!reader.fitsDecodedBudget(std::numeric_limits<std::uint64_t>::max()));
        }
    }

    void fastPathRefusesDamage_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("min index at count") << "min index";
        QTest::newRow("entry count differs from footer") << "footer count";
        QTest::newRow("entry frame offset at the tail index") << "entry offset";
        QTest::newRow("tail offset names the page") << "tail offset";
        QTest::newRow("tail index not one zstd frame") << "zstd";
        QTest::newRow("metadata frame of another type") << "metadata type";
        QTest::newRow("empty metadata") << "metadata empty";
        QTest::newRow("footer checksum") << "footer crc";
    }
    // Here the damage concerns the index path, and loadTailIndex must answer with an empty result
    // instead of throwing. Frame checksums are rebuilt in all rows but the last, so the content
    // checks have to find the damage.
    void fastPathRefusesDamage() {
        QFETCH(QString, change);
        const Bytes original = walk::readFile(QString::fromStdString(writtenRecording()));
        std::vector<Frame> frames = build::splitFrames(original);
        // Counts back from the end: the 33-byte footer, then the 9 framing bytes and the payload
        // of the tail index.
        const std::uint64_t tailOffset = original.size() - 33 - 9 - frames[2].payload.size();
        Bytes content = walk::zstdDecompress(frames[2].payload);
        const std::size_t firstEntry = content.size() - 3 * 107;
        auto setU = [](Bytes& bytes, std::size_t at, std::uint64_t v, int n) {
            for (int k = 0; k < n; ++k) bytes[at + k] = std::uint8_t(v >> (8 * k));
        };
        // The first entry describes 384 samples, so the valid indices are 0 to 383 and 384 is the
        // first one outside.
        if (change == "min index") setU(content, firstEntry + 71, 384, 4);
        if (change == "footer count") setU(frames[3].payload, 0, 2, 8);
        // A page must lie before the tail index, so an entry that names the index's own offset
        // cannot be right.
        if (change == "entry offset") setU(content, firstEntry + 2, tailOffset, 8);
        // The magic takes 8 bytes and the metadata frame 9 plus its payload, so this is the offset
        // of the page.
        if (change == "tail offset") setU(frames[3].payload, 16, 8 + 9 + frames[0].payload.size(), 8);
        if (change == "metadata type") frames[0].type = 5;
        if (change == "metadata empty") frames[0].payload.clear();
        // In the zstd row the last byte is dropped and the stream is incomplete. The other rows
        // compress the content again, changed or not.
        frames[2].payload = change == "zstd" ? Bytes(frames[2].payload.begin(), frames[2].payload.end() - 1)
                                             : build::zstd(content);
        Bytes bytes = build::fileBytes('7', frames);
        // This has to follow the build, which computes the checksums. The last byte of the file
        // belongs to the footer's checksum.
        if (change == "footer crc") bytes.back() ^= 1;
        RecordingReader reader(writeBytes(bytes));
        QVERIFY(!reader.loadTailIndex());

        // The same content unchanged gives the index.
        std::vector<Frame> good = build::splitFrames(original);
        // The index is unpacked and compressed again, just as in the rows above, which shows that
        // recompressing is not the reason for their refusals.
        good[2].payload = build::zstd(walk::zstdDecompress(good[2].payload));
        QVERIFY(RecordingReader(writeBytes(build::fileBytes('7', good))).loadTailIndex());
    }

    // The scan meets the tail index on its way through the frames and takes a zero offset as none
    // given. The fast path has nothing but this offset to find the index and so returns no result.
    void zeroTailOffsetIsAcceptedByTheScanOnly() {
        std::vector<Frame> frames = build::splitFrames(walk::readFile(QString::fromStdString(writtenRecording())));
        for (int k = 16; k < 24; ++k) frames[3].payload[k] = 0;
        RecordingReader reader(writeBytes(build::fileBytes('7', frames)));
        QVERIFY(reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {}).complete);
        QVERIFY(!reader.loadTailIndex());
    }

    // Metadata marks the line between failure and partial result. Without it the scan throws. With
    // it the scan returns the text, no blocks, and the reason it stopped.
    void onlyMagicOrMetadata() {
        RecordingReader magicOnly(writeBytes(build::fileBytes('7', {})));
        QCOMPARE(what([&] { magicOnly.scan({}, 1000, {}); }), std::string("Missing or corrupt recording metadata"));

        RecordingReader metadataOnly(writeBytes(build::fileBytes('7', {build::metadataFrame("{}")})));
        const RecordingScanResult result = metadataOnly.scan({}, 1000, {});
        QCOMPARE(result.metadata, std::string("{}"));
        QVERIFY(result.blocks.empty());
        QVERIFY(!result.complete);
        QCOMPARE(result.stopReason, std::string("Missing final footer or truncated frame"));
    }

    void decodedSizeBudget() {
        std::vector<SampleBlockPtr> pushed;
        const std::string path = writtenRecording(&pushed);
        RecordingReader reader(path);
        const RecordingScanResult all = reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {});
        std::uint64_t sum = 0;
        for (const auto& block : all.blocks) sum += estimateOf(*block);
        // The sum of the estimates is exactly enough, so the budget is an inclusive limit.
        QCOMPARE(reader.scan({}, sum, {}).blocks.size(), all.blocks.size());
        std::size_t delivered = 0;
        QCOMPARE(what([&] {
                     // The budget is charged block by block during the scan, so one byte too
                     // little fails only at the last block. A sink must expect an exception after
                     // it has received blocks.
                     reader.scan([&](const std::string&, const RecordingLocation&, SampleBlockPtr) { ++delivered; },
                                 sum - 1, {});
                 }),
                 std::string("Recording exceeds the decoded size budget"));
        QCOMPARE(delivered, all.blocks.size() - 1); // failed at the last block

        const std::uint64_t size = std::filesystem::file_size(path);
        QVERIFY(reader.fitsDecodedBudget(std::max(size, sum)));
        // The budget must cover the file size and the decoded size separately, not their sum. This
        // expression is one less than the larger of the two, whichever that is.
        QVERIFY(!reader.fitsDecodedBudget(sum - 1 < size ? size - 1 : sum - 1));
        QVERIFY(!reader.fitsDecodedBudget(size - 1)); // the file alone is too large
    }

    void cancellationAndProgress() {
        const std::string path = writtenRecording();
        const std::uint64_t size = std::filesystem::file_size(path);
        RecordingReader reader(path);
        std::vector<ScanProgress> reports;
        ScanControl control;
        control.progress = [&](const ScanProgress& progress) { reports.push_back(progress); };
        const RecordingScanResult complete = reader.scan({}, std::numeric_limits<std::uint64_t>::max(), control);
        QVERIFY(complete.complete);
        // Progress is reported once per frame, including the frames that deliver no blocks.
        QCOMPARE(reports.size(), std::size_t(4)); // metadata, page, tail index, footer
        for (std::size_t i = 0; i < reports.size(); ++i) {
            QCOMPARE(reports[i].bytesTotal, size);
            QVERIFY(i == 0 || reports[i].bytesDone > reports[i - 1].bytesDone);
        }
        QCOMPARE(reports.back().bytesDone, size);

        int polls = 0;
        // The scan asks before it reads a frame, so the first poll lets the metadata through and
        // the second stops in front of the page. Cancelling thus gives a partial result and no
        // exception.
        control.cancelled = [&] { return ++polls == 2; }; // after the metadata frame
        const RecordingScanResult cancelled = reader.scan({}, std::numeric_limits<std::uint64_t>::max(), control);
        QVERIFY(!cancelled.complete);
        QCOMPARE(cancelled.stopReason, std::string("Cancelled"));
        QVERIFY(cancelled.blocks.empty());
        QVERIFY(!cancelled.metadata.empty());

        control.cancelled = [] { return true; };
        // Cancelled at the first poll, the scan has no metadata to return, so the outcome is the
        // missing metadata error and not a result marked as cancelled.
        QCOMPARE(what([&] { reader.scan({}, 1, control); }), std::string("Missing or corrupt recording metadata"));
    }

    // Versions 1 to 4: single sample frames, footers of 8 and 16 bytes.
    void legacySingleFrames_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("kind");
        QTest::newRow("v1 kind 1") << 1 << 1;
        QTest::newRow("v2 kind 1") << 2 << 1;
        QTest::newRow("v3 kind 1") << 3 << 1;
        QTest::newRow("v4 kind 1") << 4 << 1;
        QTest::newRow("v4 kind 2") << 4 << 2;
    }
    void legacySingleFrames() {
        QFETCH(int, version);
        QFETCH(int, kind);
        auto codes = codeBlock("old/ch", 10, {100, 101, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, -5, 7});
        // Sixteen equal values and a signalling NaN: small enough packed for kind 2.
        std::vector<double> doubles(16, 0.25);
        doubles.push_back(std::bit_cast<double>(0x7FF0000000000001ULL));
        auto values = valueBlock("old/v", 0, doubles);
        // The timing fields came with the versions: none in version 1, anchor and device time from
        // version 2, the sample period from version 3. The block gets only what its version can
        // store, or the comparison after reading would fail.
        if (version >= 2) {
            auto anchored = std::make_shared<SampleBlock>(*codes);
            anchored->timeAnchor = 2.0;
            anchored->deviceTimeMs = 44;
            if (version >= 3) anchored->samplePeriod = 0.001;
            codes = anchored;
        }
        std::vector<Frame> frames{build::metadataFrame()};
        std::uint64_t decoded = 0;
        for (const auto& block : {codes, values}) {
            // Kind 1 stores the samples as plain little-endian values and kind 2 in groups packed
            // to a common bit width.
            const Bytes area = kind == 1 ? build::littleEndianArea(*block) : build::packedArea(*block);
            const Bytes payload = build::record(*block, std::uint32_t(version), area);
            frames.push_back({std::uint8_t(kind), payload});
            // Up to version 3 the footer counts the stored size, payload plus 9 framing bytes.
            // Version 4 counts the decoded estimate, because a packed payload no longer shows how
            // large its block becomes.
            decoded += version <= 3 ? payload.size() + 9 : estimateOf(*block);
        }
        frames.push_back(build::footerFrame(std::uint32_t(version), 2, decoded));
        const std::string path = writeBytes(build::fileBytes(char('0' + version), frames));
        RecordingReader reader(path);
        std::vector<RecordingLocation> locations;
        std::vector<SampleBlockPtr> blocks;
        const RecordingScanResult result = reader.scan(
            [&](const std::string&, const RecordingLocation& location, SampleBlockPtr block) {
                locations.push_back(location);
                blocks.push_back(block);
            },
            decoded, {});
        QVERIFY2(result.complete, result.stopReason.c_str());
        QCOMPARE(blocks.size(), std::size_t(2));
        QString why;
        QVERIFY2(walk::sameBlock(*blocks[0], *codes, &why), qPrintable(why));
        QVERIFY2(walk::sameBlock(*blocks[1], *values, &why), qPrintable(why));
        // The second sample frame starts behind the 8 magic bytes, the metadata frame and the
        // first sample frame, the two frames with 9 bytes of framing each.
        QCOMPARE(locations[1].frameOffset, std::uint64_t(8 + 9 + frames[0].payload.size() + 9 + frames[1].payload.size()));
        QVERIFY(walk::sameBlock(*reader.readBlockAt(locations[1]), *values));
        // A single sample frame holds one record, so the record offset has to be 0 and anything
        // else is refused.
        QCOMPARE(what([&] { reader.readBlockAt({locations[1].frameOffset, 5}); }),
                 std::string("Invalid recording block offset"));
        QVERIFY(!reader.loadTailIndex());
        QVERIFY(reader.fitsDecodedBudget(std::filesystem::file_size(path)));
        QCOMPARE(what([&] { reader.scan({}, decoded - 1, {}); }), std::string("Recording exceeds the decoded size budget"));
    }

    // A scan with a recycler fills blocks nobody holds again with later
    // records: every block must show only its own record, whatever the one
    // before it in the same storage held (longer samples, timing, another id),
    // and a block the sink keeps must stay as it was.
    void recycledBlocks_data() {
        QTest::addColumn<int>("keepEvery"); // 0: the sink keeps no block
        QTest::newRow("none kept") << 0;
        QTest::newRow("every third kept") << 3;
        QTest::newRow("all kept") << 1;
    }
    // Decodes one page of 40 deliberately uneven records through a recycler and compares each
    // block twice where it is kept: on delivery, and again after the whole scan.
    void recycledBlocks() {
        QFETCH(int, keepEvery);
        std::vector<SampleBlockPtr> records;
        for (int i = 0; i < 40; ++i) {
            // Counts shrink and grow, timing and flags come and go, and ids change length.
            const auto count = std::size_t(i % 5 == 0 ? 70 : 1 + i % 7);
            // The id switches between a long and a short form, so a reused string must shrink as
            // well as grow.
            const std::string id = i % 3 == 0 ? "instrument-with-a-long-name/bridge1" : "dev/v";
            std::shared_ptr<SampleBlock> block;
            // Codes and values alternate, so storage that is filled again may have to change its
            // sample type from one record to the next.
            if (i % 2 == 0) {
                std::vector<std::int32_t> codes(count);
                for (std::size_t k = 0; k < count; ++k) codes[k] = std::int32_t(k * 37) - i * 1000;
                block = std::make_shared<SampleBlock>(*codeBlock(id, std::uint64_t(i) * 100, codes));
            } else {
                std::vector<double> values(count);
                for (std::size_t k = 0; k < count; ++k) values[k] = double(k) / 8.0 - i;
                block = std::make_shared<SampleBlock>(*valueBlock(id, std::uint64_t(i) * 100, values));
            }
            // Records 0 and 1 of each four have timing, 2 and 3 have none. A decoder that sets the
            // fields but does not clear them would leave the old timing in a reused block.
            if (i % 4 < 2) {
                block->timeAnchor = 1.0 + i;
                block->deviceTimeMs = std::uint32_t(i);
                block->samplePeriod = 0.001;
            }
            block->flags = std::uint32_t(i % 3 == 1 ? SampleFlags::gap : 0);
            records.push_back(block);
        }
        Bytes page;
        std::uint64_t decoded = 0;
        for (const auto& block : records) {
            const Bytes rec = build::pageRecord(7, build::record(*block, 7, build::planeArea(*block, 7)));
            page.insert(page.end(), rec.begin(), rec.end());
            decoded += estimateOf(*block);
        }
        // The records share one page, so they are decoded back to back. There is no tail index in
        // this file, and the scan still has to end complete.
        const std::vector<Frame> frames{build::metadataFrame(), Frame{4, build::zstd(page)},
                                        build::footerFrame(7, records.size(), decoded)};
        RecordingReader reader(writeBytes(build::fileBytes('7', frames)));
        RecordBlockRecycler recycler;
        std::vector<std::pair<std::size_t, SampleBlockPtr>> kept;
        std::size_t delivered = 0;
        QString firstDifference;
        const RecordingScanResult result = reader.scan(
            [&](const std::string&, const RecordingLocation&, SampleBlockPtr block) {
                // The comparison must happen at delivery. Once the sink lets go of a block, its
                // storage may be filled with a later record.
                const std::size_t i = delivered++;
                QString why;
                if (!walk::sameBlock(*block, *records[i], &why) && firstDifference.isEmpty()) {
                    // The first difference is stored and checked after the scan, because a failed
                    // check macro inside the lambda would only return from the lambda.
                    firstDifference = QString("record %1 as delivered: %2").arg(i).arg(why);
                }
                // Keeping the pointer is what tells the recycler that the block is still in use.
                // When it is not kept, the last reference may end with this call.
                if (keepEvery != 0 && i % std::size_t(keepEvery) == 0) kept.emplace_back(i, std::move(block));
            },
            decoded, {}, &recycler);
        QVERIFY2(result.complete, result.stopReason.c_str());
        QCOMPARE(delivered, records.size());
        QVERIFY2(firstDifference.isEmpty(), qPrintable(firstDifference));
        // By now later records have been decoded, so a kept block that was wrongly reused would
        // show another record's content.
        for (const auto& [i, block] : kept) {
            QString why;
            QVERIFY2(walk::sameBlock(*block, *records[i], &why), qPrintable(QString("record %1: %2").arg(i).arg(why)));
        }
    }

    // Packed samples come in groups of up to 16. A group is one byte with the bit width, followed
    // by the zigzag coded differences at that width, filled up to whole bytes.
    void packedGroups() {
        // Width 0 repeats the previous sample for the whole group.
        auto flat = codeBlock("p", 0, std::vector<std::int32_t>(20, 0));
        Bytes area = build::packedArea(*flat);
        // Twenty samples need two groups. Their differences are zero, so both have width 0 and
        // consist of the width byte alone.
        QCOMPARE(area, (Bytes{0, 0}));
        auto block = decodeSampleFrame(build::record(*flat, 4, area).data(), build::record(*flat, 4, area).size(), 4, 2);
        QCOMPARE(std::get<0>(block->values), std::vector<std::int32_t>(20, 0));
        // 18 samples of 3: the first group holds one step (width 3), the
        // second group of two samples repeats it with width 0.
        auto steps = codeBlock("p", 0, std::vector<std::int32_t>(18, 3));
        area = build::packedArea(*steps);
        // The first difference 3 has the zigzag code 6, which needs 3 bits. Sixteen codes of 3
        // bits fill 6 bytes, of which only the first is not zero. With the width byte and the
        // second group's 0 that makes 8 bytes.
        QCOMPARE(area, (Bytes{3, 6, 0, 0, 0, 0, 0, 0}));
        const Bytes rec = build::record(*steps, 4, area);
        QCOMPARE(std::get<0>(decodeSampleFrame(rec.data(), rec.size(), 4, 2)->values), std::get<0>(steps->values));
        // f64 values whose first group needs all 64 bits; the second group repeats.
        std::vector<double> doubles{-1.0, std::bit_cast<double>(0xFFF0000000000123ULL)};
        doubles.resize(32, 3.0);
        auto values = valueBlock("v", 0, doubles);
        const Bytes packed = build::packedArea(*values);
        QCOMPARE(packed.front(), std::uint8_t(64));
        // One width byte and 16 differences of 8 bytes make the first group. The second group
        // repeats 3.0 and needs just its width byte, so 130 bytes in all.
        QCOMPARE(packed.size(), std::size_t(1 + 128 + 1));
        const Bytes wide = build::record(*values, 4, packed);
        QVERIFY(walk::sameBlock(*decodeSampleFrame(wide.data(), wide.size(), 4, 2), *values));
    }

    // Records longer than the one-pass form decode eight words a step and
    // then their tail: every code comes back, the running sum wrapping as
    // the writer's differences did.
    // Plane records of every length class: short ones gathered eight words
    // at a time where their timing lets the last plane's eight bytes run past
    // its end (a version-1 record has no timing after its planes), and long ones.
    void planeRecords_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("real");
        QTest::newRow("one word over the one-pass form") << 65 << 7 << false;
        QTest::newRow("whole steps") << 72 << 7 << false;
        // 1031 is 128 steps of eight words and seven left over, the longest tail possible.
        QTest::newRow("steps and a tail of seven") << 1031 << 7 << false;
        for (const bool real : {false, true}) {
            // The lengths lie around multiples of eight, so a record just short of a step, exactly
            // one step and one word more are tried for both sample types. 64 is the longest record
            // of the one-pass form.
            for (const int count : {1, 7, 8, 9, 15, 16, 64}) {
                for (const int version : {7, 1}) {
                    const QByteArray name = QByteArray(real ? "values " : "codes ") + QByteArray::number(count) +
                                            (version == 1 ? " without timing" : "");
                    QTest::newRow(name.constData()) << count << version << real;
                }
            }
        }
    }
    // The record is decoded directly, without a file or page around it. Version and kind are
    // separate arguments, so plane samples can also be placed in a version 1 record, which ends
    // with its last plane.
    void planeRecords() {
        QFETCH(int, count);
        QFETCH(int, version);
        QFETCH(bool, real);
        std::vector<std::int32_t> codes(static_cast<std::size_t>(count));
        std::vector<double> values(codes.size());
        std::uint32_t draw = 2463534242U;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // Three shifts and XORs form a small fixed generator. It gives the same codes on each
            // run, and its state cannot become zero because it does not start at zero.
            draw ^= draw << 13;
            draw ^= draw >> 17;
            draw ^= draw << 5;
            // Each fifth code is an extreme: index 0 the maximum, 5 the minimum, 10 the maximum
            // again. The differences to their neighbours can leave the int32 range, so encoder and
            // decoder must wrap alike.
            codes[i] = i % 5 == 0 ? (i % 2 == 0 ? std::numeric_limits<std::int32_t>::max()
                                                : std::numeric_limits<std::int32_t>::min())
                                  : static_cast<std::int32_t>(draw);
            // Every byte of the patterns varies, NaN payloads and signs among them.
            values[i] = std::bit_cast<double>((std::uint64_t(draw) << 32 | (draw * 2654435761U)) ^ (i << 56));
        }
        const auto block = real ? valueBlock("p", 0, values) : codeBlock("p", 0, codes);
        const Bytes rec = build::record(*block, std::uint32_t(version), build::planeArea(*block, kPageRecordKind));
        const SampleBlockPtr decoded = decodeSampleFrame(rec.data(), rec.size(), std::uint32_t(version), kPageRecordKind);
        QString why;
        QVERIFY2(walk::sameBlock(*decoded, *block, &why), qPrintable(why));
    }

    void packedGroupFailures_data() {
        QTest::addColumn<Bytes>("area");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("message");
        // The six bytes are fewer than the eight of two plain codes, so the length check passes
        // and the width of 33 is what gets refused.
        QTest::newRow("width above 32") << Bytes{33, 0, 0, 0, 0, 0} << 2 << 4 << "Invalid compressed sample group";
        // Two samples of 8 bits need two bytes behind the width byte, and none are there.
        QTest::newRow("group bytes missing") << Bytes{8} << 2 << 4 << "Invalid compressed sample group";
        // One sample of 4 bits uses the low half of the byte, here 2. The upper half is padding
        // and must be zero, so the F is refused.
        QTest::newRow("non-zero padding") << Bytes{4, 0xF2} << 1 << 4 << "Invalid compressed sample padding";
        // One sample is complete after its width byte of 0, so the second byte belongs to no
        // group.
        QTest::newRow("bytes after the groups") << Bytes{0, 0} << 1 << 4 << "Unexpected compressed sample bytes";
        // Seventeen samples need a second group, but the area ends after the width byte of the
        // first.
        QTest::newRow("no width byte left") << Bytes{0} << 17 << 4 << "Truncated block payload";
        // Four bytes are no less than the plain size of one int32 code, and the packed form is
        // only valid when it saves space.
        QTest::newRow("not smaller than unpacked") << Bytes{8, 1, 2, 3} << 1 << 4 << "Invalid sample payload length";
        QTest::newRow("kind 2 in version 3") << Bytes{0} << 1 << 3 << "Invalid sample payload length";
    }
    void packedGroupFailures() {
        QFETCH(Bytes, area);
        QFETCH(int, count);
        QFETCH(int, version);
        QFETCH(QString, message);
        // The block only supplies a matching header with the right sample count. Its zeros are not
        // stored, since the sample area comes from the row.
        auto block = codeBlock("p", 0, std::vector<std::int32_t>(std::size_t(count), 0));
        const Bytes rec = build::record(*block, std::uint32_t(version), area);
        QCOMPARE(QString::fromStdString(what([&] { decodeSampleFrame(rec.data(), rec.size(), std::uint32_t(version), 2); })),
                 message);
    }

    void recordFailures_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("one byte") << 7 << "one byte" << "Truncated block payload";
        QTest::newRow("id length 0") << 7 << "id 0" << "Invalid channel ID length";
        QTest::newRow("id length 257") << 7 << "id 257" << "Invalid channel ID length";
        QTest::newRow("id longer than record") << 7 << "id past end" << "Invalid channel ID length";
        QTest::newRow("cut in the rate") << 7 << "cut rate" << "Truncated block payload";
        QTest::newRow("zero rate") << 7 << "zero rate" << "Invalid sample rate";
        QTest::newRow("sample type 2") << 7 << "type 2" << "Invalid sample payload length";
        QTest::newRow("count 0") << 7 << "count 0" << "Invalid sample payload length";
        QTest::newRow("count above limit") << 7 << "count big" << "Invalid sample payload length";
        QTest::newRow("area one byte short") << 7 << "short area" << "Invalid sample payload length";
        // The same flag byte 4 means different things: version 2 has no such flag, while from
        // version 3 it announces a sample period, which is not valid without an anchor.
        QTest::newRow("v2 timing flags 4") << 2 << "flags 4" << "Invalid sample timing flags";
        QTest::newRow("v3 timing flags 4") << 3 << "flags 4" << "Sample period requires a time anchor";
        QTest::newRow("v7 timing flags 8") << 7 << "flags 8" << "Invalid sample timing flags";
        QTest::newRow("anchor without flag") << 7 << "stray anchor" << "Invalid sample timing flags";
        QTest::newRow("device time without flag") << 7 << "stray device time" << "Invalid sample timing flags";
        QTest::newRow("period without flag") << 7 << "stray period" << "Unexpected sample period";
        QTest::newRow("negative anchor") << 7 << "negative anchor" << "Invalid sample timestamp";
        QTest::newRow("zero period") << 7 << "zero period" << "Invalid sample period";
        QTest::newRow("negative zero anchor accepted") << 3 << "minus zero" << "";
    }
    // The offsets below follow the record layout: a 2-byte id length, the id "ch", 8 bytes of
    // first index, the rate from byte 12, the sample type at 32, the count at 33, the samples from
    // 37 and the timing fields at the end.
    void recordFailures() {
        QFETCH(int, version);
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto block = std::make_shared<SampleBlock>(*codeBlock("ch", 0, {1, 2, 3}));
        const std::uint8_t kind = version >= 5 ? 7 : 1;
        auto area = [&] { return kind == 7 ? build::planeArea(*block, 7) : build::littleEndianArea(*block); };
        Bytes rec = build::record(*block, std::uint32_t(version), area());
        // The timing fields are one flag byte, 8 bytes of anchor and 4 of device time, 13 in all
        // in version 2. Later versions add 8 bytes of period, which makes 21.
        const std::size_t tailAt = rec.size() - (version == 2 ? 13 : 21);
        auto setU64 = [&](std::size_t at, std::uint64_t v) {
            for (int k = 0; k < 8; ++k) rec[at + k] = std::uint8_t(v >> (8 * k));
        };
        if (change == "one byte") rec.resize(1);
        if (change == "id 0") rec[0] = 0;
        // The id length is little-endian, so the bytes 1, 1 give 1 + 256 = 257.
        if (change == "id 257") rec[0] = 1, rec[1] = 1;
        // The length field still says 2, but a single byte of the id is left.
        if (change == "id past end") rec.resize(3);
        // Ends the record after 16 bytes, four bytes into the rate.
        if (change == "cut rate") rec.resize(2 + 2 + 8 + 4);
        if (change == "zero rate") setU64(2 + 2 + 8, 0);
        if (change == "type 2") rec[2 + 2 + 28] = 2;
        if (change == "count 0") rec[2 + 2 + 29] = 0;
        // Sets the third byte of the count: 0x050003 is 327683, above the 0x40000 samples a record
        // may hold.
        if (change == "count big") rec[2 + 2 + 29 + 2] = 0x05;
        // Byte 40 lies within the 12 sample bytes that start at 37. Removing it shifts the rest,
        // so the length no longer fits a count of 3.
        if (change == "short area") rec.erase(rec.begin() + 40);
        if (change == "flags 4") rec[tailAt] = 4;
        if (change == "flags 8") rec[tailAt] = 8;
        // The flag byte stays 0 while the anchor field is filled. A field without its flag must be
        // zero, so a stray value is refused and not silently dropped.
        if (change == "stray anchor") setU64(tailAt + 1, std::bit_cast<std::uint64_t>(1.0));
        if (change == "stray device time") rec[tailAt + 9] = 1;
        if (change == "stray period") setU64(tailAt + 13, std::bit_cast<std::uint64_t>(0.5));
        if (change == "negative anchor") {
            rec[tailAt] = 1;
            setU64(tailAt + 1, std::bit_cast<std::uint64_t>(-1.0));
        }
        if (change == "zero period") {
            // 5 combines the anchor flag 1 with the period flag 4. The period bytes stay zero, so
            // the record announces a period of 0, which is invalid.
            rec[tailAt] = 5;
            setU64(tailAt + 1, std::bit_cast<std::uint64_t>(1.0));
        }
        // The bit pattern of -0.0 is not zero, but as a number it equals 0. The check for an
        // unused anchor must therefore compare numbers, or this record would be refused.
        if (change == "minus zero") setU64(tailAt + 1, std::bit_cast<std::uint64_t>(-0.0));
        const std::string text = what([&] { decodeSampleFrame(rec.data(), rec.size(), std::uint32_t(version), kind); });
        QCOMPARE(QString::fromStdString(text), message.isEmpty() ? QString("(no failure)") : message);
    }

    // Versions 5 and 6: pages with kind-5 records, kind 7 from version 6, and
    // compressed metadata from version 6.
    void legacyPages_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("recordKind");
        QTest::addColumn<int>("metadataType");
        QTest::addColumn<int>("extraFrame"); // -1: none
        QTest::addColumn<QString>("failure");
        QTest::newRow("v5 kind 5") << 5 << 5 << 0 << -1 << "";
        QTest::newRow("v6 kind 5") << 6 << 5 << 6 << -1 << "";
        QTest::newRow("v6 kind 7") << 6 << 7 << 6 << -1 << "";
        QTest::newRow("v7 kind 5") << 7 << 5 << 6 << -1 << "";
        // Kind 7 came with version 6, so a version 5 page that holds it is refused even though the
        // decoder knows the kind.
        QTest::newRow("v5 kind 7") << 5 << 7 << 0 << -1 << "Invalid sample frame in recording page";
        QTest::newRow("v5 compressed metadata") << 5 << 5 << 6 << -1 << "Unknown recording frame type";
        QTest::newRow("v5 single frame") << 5 << 5 << 0 << 1 << "Unknown recording frame type";
        QTest::newRow("v6 tail index") << 6 << 7 << 0 << 8 << "Unknown recording frame type";
        QTest::newRow("v4 page") << 4 << 5 << 0 << 3 << "Unknown recording frame type";
    }
    // Builds a page of two records and stores it twice, first compressed and then raw, so both
    // page types must deliver the same blocks. In the rows with a failure the scan has to throw,
    // and nothing further is checked.
    void legacyPages() {
        QFETCH(int, version);
        QFETCH(int, recordKind);
        QFETCH(int, metadataType);
        QFETCH(int, extraFrame);
        QFETCH(QString, failure);
        const double nan = std::bit_cast<double>(0xFFF8000000000042ULL);
        auto values = valueBlock("calc/x", 5, {1.0, 1.5, nan, -1e300, 0.0, -0.0, 2.5});
        auto anchoredValues = std::make_shared<SampleBlock>(*values);
        anchoredValues->timeAnchor = 0.5;
        auto codes = codeBlock("dev/raw", 0, {8388607, -8388608, 0, 1, -1});
        const auto kind = std::uint8_t(recordKind);
        Bytes page;
        for (const auto& block : std::vector<SampleBlockPtr>{anchoredValues, codes}) {
            const Bytes rec = build::pageRecord(kind, build::record(*block, std::uint32_t(version), build::planeArea(*block, kind)));
            page.insert(page.end(), rec.begin(), rec.end());
        }
        const std::string metadata(300, 'm');
        std::vector<Frame> frames;
        frames.push_back(metadataType == 6 ? Frame{6, build::zstd(Bytes(metadata.begin(), metadata.end()))}
                                           : build::metadataFrame(metadata));
        // The extra frame stands right behind the metadata, so the scan meets it before any page.
        // Its type alone has to cause the refusal.
        if (extraFrame >= 0) frames.push_back(Frame{std::uint8_t(extraFrame), Bytes{1, 2}});
        frames.push_back(Frame{4, build::zstd(page)});
        frames.push_back(Frame{3, page});
        // The anchor does not change the estimate, so the block without timing can stand in for
        // the anchored one. The factor 2 covers the two copies of the page.
        const std::uint64_t decoded = 2 * (estimateOf(*values) + estimateOf(*codes));
        frames.push_back(build::footerFrame(std::uint32_t(version), 4, decoded));
        RecordingReader reader(writeBytes(build::fileBytes(char('0' + version), frames)));
        std::vector<RecordingLocation> locations;
        std::vector<SampleBlockPtr> blocks;
        const ScanSink sink = [&](const std::string& text, const RecordingLocation& location, SampleBlockPtr block) {
            QCOMPARE(text, metadata);
            locations.push_back(location);
            blocks.push_back(std::move(block));
        };
        if (!failure.isEmpty()) {
            QCOMPARE(QString::fromStdString(what([&] { reader.scan(sink, decoded, {}); })), failure);
            return;
        }
        const RecordingScanResult result = reader.scan(sink, decoded, {});
        QVERIFY2(result.complete, result.stopReason.c_str());
        QCOMPARE(blocks.size(), std::size_t(4));
        for (std::size_t i = 0; i < 4; ++i) {
            QString why;
            // Each page holds the anchored values first and then the codes, so even positions are
            // values and odd ones codes.
            QVERIFY2(walk::sameBlock(*blocks[i], i % 2 == 0 ? *anchoredValues : *codes, &why), qPrintable(why));
            QVERIFY(walk::sameBlock(*reader.readBlockAt(locations[i]), *blocks[i]));
        }
        // The second record follows the 5-byte prefix and the first record. The timing fields take
        // their space whether or not they are set, so the record without an anchor has the same
        // length.
        QCOMPARE(locations[1].recordOffset, std::uint32_t(5 + build::record(*values, 7, build::planeArea(*values, kind)).size()));
        QCOMPARE(reader.fitsDecodedBudget(decoded + 1000), true);
        QCOMPARE(reader.fitsDecodedBudget(decoded - 1), false);
    }

    void tailIndexParsing_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << "" << "";
        QTest::newRow("min index at count") << "min index" << "Invalid tail index entry bounds";
        // The index of the minimum has no meaning without a finite sample, so it is not checked
        // against the count then. An otherwise equal entry with finite samples is refused in the
        // row above.
        QTest::newRow("min index at count, nothing finite") << "min index no finite" << "";
        QTest::newRow("finite above count") << "finite" << "Invalid tail index entry bounds";
        QTest::newRow("count 0") << "count 0" << "Invalid tail index entry bounds";
        QTest::newRow("channel reference") << "reference" << "Invalid tail index channel reference";
        QTest::newRow("entry flags 16") << "flags" << "Invalid tail index flags";
        QTest::newRow("channel count") << "channels" << "Invalid tail index channel count";
        QTest::newRow("channel id length") << "id" << "Invalid tail index channel ID";
        QTest::newRow("sample type") << "type" << "Invalid tail index sample type";
        QTest::newRow("entry count") << "entries" << "Invalid tail index entry count";
        QTest::newRow("entry missing") << "short" << "Truncated block payload";
        QTest::newRow("trailing byte") << "trailing" << "Unexpected trailing tail index bytes";
        QTest::newRow("zero rate") << "rate" << "Invalid sample rate";
    }
    // Builds a valid index with one channel and one entry, changes a few bytes and parses the
    // content directly, so neither compression nor a frame checksum stands in front of the checks.
    void tailIndexParsing() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        RecordedBlockInfo info;
        info.frameOffset = 8;
        info.count = 4;
        info.finiteCount = 4;
        auto content = *buildRecordingTailIndex({{"ch", {10, 1}, 0}}, {info});
        // The entry starts behind the 4-byte channel count, the channel's 2-byte id length, 2 id
        // bytes and 17 bytes of rate and type, and the 4-byte entry count: at byte 29.
        const std::size_t entry = 4 + 2 + 2 + 17 + 4;
        auto setU32 = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) content[at + k] = std::uint8_t(v >> (8 * k));
        };
        // The entry covers 4 samples, so 3 is the last valid index. The same limit lets
        // finiteCount, at byte 103 of the entry, reach 4 but not 5.
        if (change == "min index") setU32(entry + 71, 4);
        if (change == "min index no finite") setU32(entry + 71, 4), setU32(entry + 103, 0);
        if (change == "finite") setU32(entry + 103, 5);
        if (change == "count 0") setU32(entry + 22, 0);
        // The table has a single channel, so index 0 is the only valid reference.
        if (change == "reference") content[entry] = 1;
        if (change == "flags") content[entry + 30] = 16;
        if (change == "channels") setU32(0, 0x10000);
        if (change == "id") content[4] = 0;
        if (change == "type") content[4 + 2 + 2 + 16] = 2;
        if (change == "entries") setU32(entry - 4, 150001);
        // One byte short, the single entry no longer holds its 107 bytes, although the entry count
        // still announces it.
        if (change == "short") content.pop_back();
        if (change == "trailing") content.push_back(0);
        // The rate of 10/1 has its numerator in the first bytes, so clearing the lowest one turns
        // 10 into 0.
        if (change == "rate") content[4 + 2 + 2] = 0;
        const std::string text = what([&] { parseTailIndex(content.data(), content.size()); });
        QCOMPARE(QString::fromStdString(text), message.isEmpty() ? QString("(no failure)") : message);

    }
};

QTEST_GUILESS_MAIN(RecordingReaderTest)
#include "test_recording_reader.moc"
