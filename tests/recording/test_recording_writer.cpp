// The recording writer: refusals, queue budget, states, reuse, and that every
// accepted block reaches the file bit-exact and in order.
#include "tests/support/async_wait.h"
#include "tests/support/file_mode_powers.h"
#include "tests/support/refusing_disk.h"
#include "recording/exclusive_file_output.h"
#include "recording/recording_file_error.h"
#include "recording/recording_writer.h"
#include "recording_file_walk.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace tovrin;
using State = RecordingWriter::State;

namespace {

// Drives a RecordingWriter from start through push to stop or fail and then join, and checks both
// the status it reports and the file it leaves. The blocks come from a generator whose samples
// follow from their index, so a test can rebuild what it pushed and compare it with the records
// that walk::walkRecording parses out of the file. Disk errors are produced by a RefusingDisk
// handed to the writer as its write function. Blocks are written on the writer's own thread, so a
// recording is read back after join, waitUntilClosed or the destructor.
constexpr std::uint64_t kEngineBudget = 80 * 1024 * 1024;

// Sample values depend on the absolute index, not on the place within the block. Two adjacent
// blocks therefore hold the same samples as one block over both ranges, and a test can call this
// again with the same arguments to get the expected content.
SampleBlockPtr codes(const std::string& id, std::uint64_t first, std::size_t count, std::uint32_t flags = 0) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->flags = flags;
    std::vector<std::int32_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The remainder is taken in 64 bits before the cast, so a large first index cannot
        // overflow the 32-bit code. Index 0 gives -400000, index 976 gives 576000, and index 977
        // starts again at -400000.
        samples[i] = static_cast<std::int32_t>((first + i) % 977) * 1000 - 400000;
    }
    block->values = std::move(samples);
    return block;
}

// Reads the file as raw bytes. A file that cannot be opened yields an empty string, so comparing
// with a non-empty text also proves that the file is there.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One recording of fixed content through the disk: the clock stands still,
// so that its pages are the same on every run.
RecordingWriter::Status recordThrough(const std::string& file, const FileWrite& write) {
    // A page is also written when its deadline passes on this clock. With a fixed time that cannot
    // happen, so how fast the writer thread takes the blocks has no influence on the bytes.
    const auto still = std::chrono::steady_clock::time_point{};
    RecordingWriter writer(kEngineBudget, [still] { return still; }, write);
    writer.start(file, "{\"schema\":1}");
    // Twenty adjacent blocks of 500 samples cover the indexes 0 to 9999 of one channel, which puts
    // the middle of the file inside the page data.
    for (std::uint64_t i = 0; i < 20; ++i) {
        writer.push(codes("dev/ch01", i * 500, 500));
    }
    // When the disk has refused a write, the recording has already failed or is about to, and this
    // stop does not turn the failure into a finished file.
    writer.stop();
    // The status is final once the writer thread has ended; read earlier, it could still show a
    // recording that is being closed.
    writer.join();
    return writer.status();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. The tests share one object and so one temporary folder. A failed QVERIFY,
// QCOMPARE or QFAIL returns from the slot at once, so the lines after it do not run.
class RecordingWriterTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The folder is shared by all tests and start refuses a path that exists, so each recording
    // needs a file name of its own. Tests with rows build the row's value into the name for this
    // reason.
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }

private slots:
    void existingPathsAreRefusedAndKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty file") << "file";
        QTest::newRow("directory") << "directory";
        QTest::newRow("link to a file") << "link";
        QTest::newRow("dangling link") << "dangling";
    }
    // Puts an entry of the given kind at the path, then expects start to throw, the writer to stay
    // idle and the entry to be left as it was.
    void existingPathsAreRefusedAndKept() {
        QFETCH(QString, kind);
        // The target is created for the "link" row alone. In the "dangling" row the name stays
        // free, so a file appearing there would show that the link had been followed.
        const std::string target = path(qPrintable("target-" + kind));
        const std::string at = path(qPrintable("existing-" + kind));
        if (kind == "file") {
            std::ofstream(at, std::ios::binary);
        } else if (kind == "directory") {
            std::filesystem::create_directory(at);
        } else {
            if (kind == "link") {
                std::ofstream(target, std::ios::binary) << "keep me";
            }
            std::filesystem::create_symlink(target, at);
        }
        RecordingWriter writer(kEngineBudget);
        try {
            writer.start(at, "{}");
            // QFAIL returns from the slot instead of throwing, so the catch below cannot swallow
            // it.
            QFAIL("an existing entry must be refused");
        } catch (const RecordingFileError& error) {
            QCOMPARE(std::string(error.what()), std::string("Recording file already exists"));
            QCOMPARE(error.path(), at);
        }
        // A refused start leaves no trace in the state: the writer is not Failed, and no thread
        // has to be joined.
        QCOMPARE(writer.status().state, State::Idle);
        if (kind == "file") {
            // The size is asked for instead of reading the text, because readText gives the same
            // empty string for a missing file as for an empty one.
            QCOMPARE(std::filesystem::file_size(at), std::uintmax_t(0));
        } else if (kind == "link") {
            QCOMPARE(readText(target), std::string("keep me"));
        } else if (kind == "dangling") {
            QVERIFY(!std::filesystem::exists(target)); // the link was not followed
        }
    }

    // Tests the output class directly, without a writer: a link at the path, a missing parent
    // folder, and then a normal create, write and close.
    void outputFileIsCreatedOnceAndNeverThroughALink() {
        // The writer thread writes through the handle made here; a link planted
        // at the path is refused by the create itself, not by an earlier check.
        const std::string target = path("victim");
        std::ofstream(target, std::ios::binary) << "precious";
        const std::string planted = path("planted.tov");
        std::filesystem::create_symlink(target, planted);
        try {
            ExclusiveFileOutput output(planted);
            QFAIL("a link must be refused");
        } catch (const std::runtime_error& error) {
            QCOMPARE(std::string(error.what()), std::string("Recording file already exists"));
        }
        // Had the link been opened for writing, the target would have been truncated or
        // overwritten, so its unchanged text shows that the refusal came before any change.
        QCOMPARE(readText(target), std::string("precious"));
        try {
            ExclusiveFileOutput output(path("missing-folder/x.tov"));
            QFAIL("a missing folder must be refused");
        } catch (const RecordingFileError& error) {
            // The writer's own English text; the path and the reason are data
            // for the one who shows it.
            QCOMPARE(std::string(error.what()), std::string("Cannot create recording file"));
            // The error carries the path as it was passed in, and the system's error number apart
            // from the text, so the text is the same for each reason.
            QCOMPARE(error.path(), path("missing-folder/x.tov"));
            QCOMPARE(error.systemError(), ENOENT);
        }

        // The path is new, so the same constructor succeeds here. The position of 8 after the
        // write shows that the stream started at the beginning of the file.
        ExclusiveFileOutput output(path("fresh.tov"));
        output.stream().write("KRXDEV07", 8);
        QCOMPARE(static_cast<long long>(output.stream().tellp()), 8LL);
        QVERIFY(output.stream().good());
        // The result of close is checked before the file is read, since buffered bytes may reach
        // the file only at that point and a late write error would show up here.
        QVERIFY(output.close());
        QCOMPARE(readText(path("fresh.tov")), std::string("KRXDEV07"));
    }

    // A disk that fills up or fails while the file is written: the failure
    // carries the system's reason beside the writer's text, and what was
    // written stays in the file, exactly as a complete file begins. The
    // refusal comes in the magic, the metadata, the page or the footer.
    void aRefusedWriteKeepsTheSystemsReasonAndTheBytesWritten_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("where");
        // Two errors at four places give eight rows, for example "ENOSPC in the magic" and "EIO in
        // the footer".
        for (const int error : {ENOSPC, EIO}) {
            for (const char* where : {"magic", "metadata", "page", "footer"}) {
                QTest::addRow("%s in the %s", error == ENOSPC ? "ENOSPC" : "EIO", where) << error << QString(where);
            }
        }
    }
    // Records the same content twice, first through a disk that accepts everything and then
    // through one that refuses from a given offset. The first file tells what the second must
    // begin with.
    void aRefusedWriteKeepsTheSystemsReasonAndTheBytesWritten() {
        QFETCH(int, error);
        QFETCH(QString, where);
        const std::string complete = path(qPrintable("complete-" + where + QString::number(error) + ".tov"));
        // The complete run also goes through a RefusingDisk, with no limit set, so both files take
        // the same write path and differ in the refusal alone.
        QCOMPARE(recordThrough(complete, tovrin::test::RefusingDisk(error).write()).state, State::Finished);
        const std::string whole = readText(complete);
        // The magic takes bytes 0 to 7, so offset 3 cuts it in the middle. The metadata frame
        // follows at 8 with 9 bytes of framing and 12 of text, so offset 12 lies inside it. Half
        // the size falls in the page, and the last byte of the file belongs to the footer.
        const std::map<QString, std::uint64_t> offsets = {
            {"magic", 3}, {"metadata", 12}, {"page", whole.size() / 2}, {"footer", whole.size() - 1}};
        const std::uint64_t refusedFrom = offsets.at(where);

        tovrin::test::RefusingDisk disk(error);
        disk.refuseFrom(refusedFrom);
        const std::string file = path(qPrintable("refused-" + where + QString::number(error) + ".tov"));
        const RecordingWriter::Status status = recordThrough(file, disk.write());
        QCOMPARE(status.state, State::Failed);
        QCOMPARE(status.error, std::string("Recording write failed"));
        QCOMPARE(status.systemError, error);
        QCOMPARE(status.path, file);
        // A refusal at offset 12 must leave exactly the first 12 bytes: nothing accepted is lost,
        // and nothing is written after the refused place. The comparison holds because the fixed
        // clock makes both runs produce equal bytes.
        QCOMPARE(readText(file), whole.substr(0, refusedFrom));
    }

    // A file that no longer has its name when the recording ends is lost
    // when the writer closes it (or the name is another file's): never
    // called finished. A file that kept its name, whatever befell others
    // beside it, is. The next recording starts without the last one's loss.
    void aFileThatLostItsNameIsNotFinished_data() {
        QTest::addColumn<QString>("befalls");
        QTest::addColumn<bool>("finished");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("another file of the folder removed") << "neighbour removed" << true;
        QTest::newRow("the file removed") << "file removed" << false;
        QTest::newRow("its folder removed") << "folder removed" << false;
        QTest::newRow("another file put at its path") << "replaced" << false;
        QTest::newRow("renamed") << "renamed" << false;
    }
    // Changes the folder while the recording is open, then checks how the writer judges the file
    // on closing. On POSIX systems an open file can still be written after its name is gone, so
    // the writes themselves succeed and give no hint of the loss.
    void aFileThatLostItsNameIsNotFinished() {
        QFETCH(QString, befalls);
        QFETCH(bool, finished);
        // Each row works in a folder of its own, so removing or renaming things there cannot
        // disturb another row.
        const QString folder = dir_.filePath(befalls);
        QVERIFY(QDir().mkpath(folder));
        const std::string file = (folder + QStringLiteral("/run.tov")).toStdString();
        const std::string neighbour = (folder + QStringLiteral("/other")).toStdString();
        std::ofstream(neighbour) << "x";
        RecordingWriter writer(kEngineBudget);
        writer.start(file, "{\"schema\":1}");
        writer.push(codes("dev/ch01", 0, 500));
        if (befalls == u"neighbour removed") {
            QVERIFY(std::filesystem::remove(neighbour));
        } else if (befalls == u"file removed") {
            QVERIFY(std::filesystem::remove(file));
        } else if (befalls == u"folder removed") {
            QVERIFY(QDir(folder).removeRecursively());
        } else if (befalls == u"replaced") {
            // The rename replaces the recording's name with the other file. Something still exists
            // at the path, so a plain check for existence would wrongly pass; the file found there
            // has to be the one being written.
            std::filesystem::rename(neighbour, file);
        } else if (befalls == u"renamed") {
            // The recording's data survives under the other name, but the path reported to the
            // caller no longer leads to it, so this counts as lost too.
            std::filesystem::rename(file, neighbour);
        }
        // This block comes after the change, so the writer has more to write to a file whose name
        // may already be gone.
        writer.push(codes("dev/ch01", 500, 500));
        writer.stop();
        writer.join();
        const RecordingWriter::Status status = writer.status();
        QCOMPARE(status.state, finished ? State::Finished : State::Failed);
        QCOMPARE(status.fileRemoved, !finished);
        // No system call refused a write, so the loss is told by fileRemoved and its text, with a
        // system error of zero.
        QCOMPARE(status.systemError, 0);
        if (!finished) {
            QCOMPARE(status.error, std::string(kRecordingFileRemoved));
        }

        // The next file goes into the shared folder, because the row's own folder may have been
        // removed. The cleared flag is checked after a complete run, so neither start nor closing
        // may bring the old loss back.
        writer.start(path(qPrintable("after-" + befalls + ".tov")), "{}");
        writer.stop();
        writer.join();
        QCOMPARE(writer.status().state, State::Finished);
        QVERIFY(!writer.status().fileRemoved);
    }

    // A failure that is not the disk's has no system reason, and the next
    // recording of the same writer starts without the last one's.
    void onlyTheDisksRefusalHasASystemReason() {
        tovrin::test::RefusingDisk disk(ENOSPC);
        // The 8 bytes of the magic are accepted and the first byte of the metadata frame is
        // refused, so the recording fails with no block pushed.
        disk.refuseFrom(8);
        RecordingWriter writer(kEngineBudget, {}, disk.write());
        writer.start(path("disk-refused.tov"), "{}");
        // No stop is needed here: a failed recording ends by itself, and join returns once the
        // writer thread has finished with it.
        writer.join();
        QCOMPARE(writer.status().systemError, ENOSPC);
        // Moving the limit to the largest offset lets the same disk accept the second recording,
        // so the failure that follows comes from fail alone.
        disk.refuseFrom(std::numeric_limits<std::uint64_t>::max());
        writer.start(path("then-interrupted.tov"), "{}");
        writer.fail("Acquisition interrupted: cable");
        writer.join();
        QCOMPARE(writer.status().state, State::Failed);
        QCOMPARE(writer.status().systemError, 0);
    }

    // A path the system cannot follow to its end is refused as the create
    // refuses it, with the writer's text and the system's reason, never
    // with a file-system query's own exception; nothing is created.
    void anUnreachablePathIsRefusedWithTheSystemsReason_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("folder that may not be entered") << "locked" << EACCES;
        QTest::newRow("256-byte name") << "long name" << ENAMETOOLONG;
        QTest::newRow("path over PATH_MAX") << "long path" << ENAMETOOLONG;
        QTest::newRow("loop of links") << "loop" << ELOOP;
    }
    // Builds one path per row that the create cannot follow, and expects the row's error number
    // from start.
    void anUnreachablePathIsRefusedWithTheSystemsReason() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QTemporaryDir folder;
        const std::string base = folder.path().toStdString();
        std::string at;
        if (kind == "locked") {
            std::filesystem::create_directory(base + "/locked");
            ::chmod((base + "/locked").c_str(), 0);
            at = base + "/locked/x.tov";
        } else if (kind == "long name") {
            // The name has 252 letters plus the 4 characters of ".tov", 256 bytes in all, one more
            // than the usual limit of 255 for a single name.
            at = base + "/" + std::string(252, 'n') + ".tov";
        } else if (kind == "long path") {
            std::string deep;
            // Every part of this path is a single letter, so no name is too long by itself and the
            // refusal comes from the total length. The folders need not exist for that.
            while (deep.size() <= PATH_MAX) {
                deep += "/d";
            }
            at = base + deep + "/x.tov";
        } else {
            // The link's target is relative to the folder that holds it, so "loop" points to
            // itself and following it does not end.
            std::filesystem::create_directory_symlink("loop", base + "/loop");
            at = base + "/loop/x.tov";
        }
        RecordingWriter writer(kEngineBudget);
        try {
            // Root would pass the locked folder's mode bits.
            const testsupport::WithoutPowerOverFileModes powerless;
            // Checked before start, because with the power still held the locked row would get
            // past the mode bits and report something other than EACCES.
            QVERIFY(powerless.ready());
            writer.start(at, "{}");
            QFAIL("an unreachable path must be refused");
        } catch (const RecordingFileError& refusal) {
            QCOMPARE(std::string(refusal.what()), std::string("Cannot create recording file"));
            QCOMPARE(refusal.path(), at);
            QCOMPARE(refusal.systemError(), error);
        }
        QCOMPARE(writer.status().state, State::Idle);
        ::chmod((base + "/locked").c_str(), 0700);
        // The error_code form is used because these paths make the query itself fail, and the
        // other form would throw. A status that could not be determined does not count as
        // existing. The locked folder is opened again first, so that the look inside it is a real
        // one.
        std::error_code ignored;
        QVERIFY(!std::filesystem::exists(std::filesystem::symlink_status(at, ignored)));
    }

    // The accepted sizes run from 1 to 0x100000, which is 1048576 bytes; the rows test both ends
    // of the range and the first value outside each.
    void metadataSize_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("0x100000") << 0x100000 << true;
        QTest::newRow("0x100001") << 0x100001 << false;
    }
    void metadataSize() {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        const std::string file = path(qPrintable(QStringLiteral("metadata-%1.tov").arg(size)));
        // Incompressible text exercises the raw form at the largest size.
        std::string metadata(static_cast<std::size_t>(size), 'x');
        // Seeding with the size gives each row the same text on every run, so a failure can be
        // repeated.
        std::mt19937 random(size);
        for (char& c : metadata) {
            c = static_cast<char>('a' + random() % 26);
        }
        RecordingWriter writer(kEngineBudget);
        if (!accepted) {
            // The size is checked before the file is created: a refusal leaves neither an empty
            // file nor a changed state.
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, writer.start(file, metadata));
            QVERIFY(!std::filesystem::exists(file));
            QCOMPARE(writer.status().state, State::Idle);
            return;
        }
        writer.start(file, metadata);
        writer.stop();
        writer.join();
        QCOMPARE(writer.status().state, State::Finished);
        const walk::Recording recording = walk::walkRecording(walk::readFile(QString::fromStdString(file)));
        // With no blocks there is no page and no tail index, so the metadata and the footer are
        // the two frames.
        QCOMPARE(recording.frames.size(), std::size_t(2));
        const auto& frame = recording.frames[0];
        QCOMPARE(std::string(frame.decoded.begin(), frame.decoded.end()), metadata);
    }

    void emptyRecording() {
        const std::string file = path("empty.tov");
        RecordingWriter writer(kEngineBudget);
        writer.start(file, "{\"schema\":1}");
        QCOMPARE(writer.status().state, State::Recording);
        // A second start during a recording is a caller's error and throws. It must not disturb
        // the open recording, as the path and the Finished state below show.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, writer.start(path("other.tov"), "{}"));
        writer.stop();
        writer.join();
        const auto status = writer.status();
        QCOMPARE(status.state, State::Finished);
        QCOMPARE(status.path, file);
        QCOMPARE(status.blocksWritten, std::uint64_t(0));
        const auto bytes = walk::readFile(QString::fromStdString(file));
        const walk::Recording recording = walk::walkRecording(bytes);
        QCOMPARE(recording.magic, std::string("KRXDEV07"));
        QCOMPARE(recording.frames.size(), std::size_t(2));
        QCOMPARE(recording.frames[0].offset, std::uint64_t(8));
        QCOMPARE(recording.frames[0].type, std::uint8_t(0));
        QCOMPARE(recording.frames[1].type, std::uint8_t(255));
        // With no records the footer's payload is 24 zero bytes, including the tail offset, as
        // there is no tail index to point to.
        QCOMPARE(recording.frames[1].payload, std::vector<std::uint8_t>(24, 0));
        // The sum is 8 bytes of magic, 9 of framing plus 12 of metadata text, and 33 for the
        // footer, which is 9 of framing plus its 24-byte payload: 62 bytes.
        QCOMPARE(bytes.size(), std::size_t(8 + 9 + 12 + 33));
        for (const auto& frame : recording.frames) {
            QVERIFY(frame.checksumOk);
        }
    }

    void overflowFailsAndKeepsQueuedBlocks() {
        // id length 8 and 100 samples cost 952: exactly the budget.
        const std::string file = path("overflow.tov");
        // A cost equal to the budget is accepted. One more sample adds 8, so the next block costs
        // 960 and cannot fit even if the writer thread has already taken the first. The result
        // therefore does not depend on timing.
        RecordingWriter writer(952);
        writer.start(file, "{}");
        writer.push(codes("dev/ch01", 0, 100));
        writer.push(codes("dev/ch01", 100, 101)); // 960 alone is over any remaining budget
        // Checked before join: push itself sets the failure, so the caller can see it as soon as
        // push returns.
        QCOMPARE(writer.status().state, State::Failed);
        QCOMPARE(writer.status().error, std::string("Recording queue overflow; file is incomplete"));
        writer.push(codes("dev/ch01", 201, 1)); // dropped silently
        writer.stop();                          // ignored
        writer.join();
        const auto status = writer.status();
        QCOMPARE(status.state, State::Failed);
        // The failure closes the queue to new blocks but does not empty it; the block accepted
        // earlier is still written.
        QCOMPARE(status.blocksWritten, std::uint64_t(1));
        const walk::Recording recording = walk::walkRecording(walk::readFile(QString::fromStdString(file)));
        QCOMPARE(recording.records.size(), std::size_t(1));
        QVERIFY(walk::sameBlock(recording.records[0].block, *codes("dev/ch01", 0, 100)));
        QCOMPARE(recording.frames.back().type, std::uint8_t(4)); // the page, no tail index, no footer
        QVERIFY(!recording.footerBlockCount);
    }

    // A block that can never become a record fails the recording with its
    // text; the records taken before it are in the file, there is no footer.
    void invalidBlockKeepsEarlierRecords_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("no samples") << "empty" << "Invalid sample block dimensions";
        QTest::newRow("300-byte id") << "long id" << "Invalid sample block dimensions";
        QTest::newRow("0/0 rate") << "zero rate" << "Invalid sample rate";
        QTest::newRow("NaN time anchor") << "nan anchor" << "Invalid sample timestamp";
    }
    void invalidBlockKeepsEarlierRecords() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        // A valid block is copied and one field is then spoiled, so each row has a single reason
        // to be refused.
        auto bad = std::make_shared<SampleBlock>(*codes("a", 100, 10));
        if (kind == "empty") {
            bad->values = RawSamples{};
        } else if (kind == "long id") {
            bad->channelId = std::string(300, 'x');
        } else if (kind == "zero rate") {
            bad->rate = SampleRate{0, 0};
        } else {
            bad->timeAnchor = std::nan("");
        }
        const std::string file = path(qPrintable("invalid-" + kind + ".tov"));
        RecordingWriter writer(kEngineBudget);
        writer.start(file, "{}");
        // The two good blocks are on different channels so that they stay two records; adjacent
        // blocks of one channel could be merged into one.
        writer.push(codes("a", 0, 100));
        writer.push(codes("b", 0, 50));
        writer.push(bad);
        // This block continues channel "a" at index 100. If it were still accepted it would be
        // written as well, and the record and sample checks below would fail.
        writer.push(codes("a", 100, 100));
        writer.stop();
        writer.join();
        const auto status = writer.status();
        QCOMPARE(status.state, State::Failed);
        QCOMPARE(QString::fromStdString(status.error), error);
        QCOMPARE(status.blocksWritten, std::uint64_t(2));
        const walk::Recording recording = walk::walkRecording(walk::readFile(QString::fromStdString(file)));
        QCOMPARE(recording.records.size(), std::size_t(2));
        QVERIFY(walk::sameBlock(recording.records[0].block, *codes("a", 0, 100)));
        QVERIFY(walk::sameBlock(recording.records[1].block, *codes("b", 0, 50)));
        QVERIFY(!recording.footerBlockCount);
        // The file lacks a footer, yet it ends at a frame boundary, so what is there can be read
        // to its end.
        QVERIFY(!recording.truncatedTail);
    }

    // Checks that fail keeps the first text and the queued block, and that the same writer then
    // records again without anything left over from the failure.
    void failKeepsQueuedBlocksAndReuse() {
        RecordingWriter writer(kEngineBudget);
        writer.start(path("failed.tov"), "{}");
        writer.push(codes("a", 0, 50));
        writer.fail("Acquisition interrupted: cable");
        writer.fail("second text is ignored");
        writer.join();
        auto status = writer.status();
        QCOMPARE(status.state, State::Failed);
        QCOMPARE(status.error, std::string("Acquisition interrupted: cable"));
        const walk::Recording failed = walk::walkRecording(walk::readFile(QString::fromStdString(path("failed.tov"))));
        QCOMPARE(failed.records.size(), std::size_t(1));
        QVERIFY(!failed.footerBlockCount);

        // The same writer records again; fail while stopping changes nothing.
        writer.start(path("reused.tov"), "{}");
        // The status is read right after start: the error text and the block count of the failed
        // run must be gone before any block of the new one arrives.
        status = writer.status();
        QCOMPARE(status.state, State::Recording);
        QVERIFY(status.error.empty());
        QCOMPARE(status.blocksWritten, std::uint64_t(0));
        writer.push(codes("a", 0, 50));
        writer.stop();
        // After stop the outcome is settled, whether the writer thread is still closing the file
        // or has already finished. Neither this call nor the push after it may change the result.
        writer.fail("too late");
        writer.push(codes("a", 50, 50)); // not recording any more
        writer.join();
        status = writer.status();
        QCOMPARE(status.state, State::Finished);
        QCOMPARE(status.blocksWritten, std::uint64_t(1));
        const walk::Recording reused = walk::walkRecording(walk::readFile(QString::fromStdString(path("reused.tov"))));
        QCOMPARE(reused.records.size(), std::size_t(1));
        // The file holds 50 samples; had the late block been taken, it would have continued the
        // run and made 100.
        QCOMPARE(reused.records[0].block.sampleCount(), std::uint64_t(50));
        QCOMPARE(*reused.footerBlockCount, std::uint64_t(1));
    }

    // Waiting for a closing file returns at once while nothing is open or
    // the writer records, and once the file is complete after a stop or a
    // failure; it never waits for the next recording, which another thread
    // may start as soon as the closing one is finished.
    void waitUntilClosedWaitsOnlyForTheClosingFile() {
        RecordingWriter writer(kEngineBudget);
        // Nothing has been started, so there is no file to wait for; a wait for some later
        // recording would hang the test here.
        writer.waitUntilClosed();
        writer.start(path("closing-1.tov"), "{}");
        writer.push(codes("a", 0, 50));
        // The writer is recording and no stop has been asked for, so waiting for the end would
        // block for good. The state below shows that the call did not end the recording either.
        writer.waitUntilClosed();
        QCOMPARE(writer.status().state, State::Recording);
        writer.stop();
        writer.waitUntilClosed();
        QCOMPARE(writer.status().state, State::Finished);
        // The file is read without a join, so waitUntilClosed alone must guarantee that the footer
        // is on its way no longer but in the file.
        const walk::Recording stopped =
            walk::walkRecording(walk::readFile(QString::fromStdString(path("closing-1.tov"))));
        QCOMPARE(*stopped.footerBlockCount, std::uint64_t(1));

        writer.start(path("closing-2.tov"), "{}");
        writer.push(codes("a", 0, 50));
        writer.fail("Acquisition interrupted: cable");
        writer.waitUntilClosed();
        QCOMPARE(writer.status().state, State::Failed);
        const walk::Recording failed =
            walk::walkRecording(walk::readFile(QString::fromStdString(path("closing-2.tov"))));
        QCOMPARE(failed.records.size(), std::size_t(1));
        QVERIFY(!failed.footerBlockCount);

        writer.start(path("closing-3.tov"), "{}");
        writer.stop();
        // The thread starts the next recording as soon as it sees Finished, perhaps before the
        // waiting thread wakes. The waiter then finds the state at Recording again and must still
        // return, because the file it waited for is closed.
        std::thread next([&] {
            while (writer.status().state != State::Finished) {
                std::this_thread::yield();
            }
            writer.start(path("closing-4.tov"), "{}");
        });
        writer.waitUntilClosed();
        // Joining first makes sure that the new recording has been started before its state and
        // path are checked.
        next.join();
        QCOMPARE(writer.status().state, State::Recording);
        QCOMPARE(writer.status().path, path("closing-4.tov"));
        writer.stop();
        writer.join();
    }

    // Leaves the scope without stop or join. The destructor must write the queued block and end
    // the file like a stop does, with a tail index and a footer.
    void destructorCompletesTheFile() {
        const std::string file = path("destroyed.tov");
        {
            RecordingWriter writer(kEngineBudget);
            writer.start(file, "{}");
            writer.push(codes("a", 0, 10));
        }
        const walk::Recording recording = walk::walkRecording(walk::readFile(QString::fromStdString(file)));
        QCOMPARE(*recording.footerBlockCount, std::uint64_t(1));
        QVERIFY(*recording.footerTailOffset > 0);
        // The tail index is the frame just before the footer, which is the last one.
        QCOMPARE(recording.frames.at(recording.frames.size() - 2).type, std::uint8_t(8));
    }

    void everyAcceptedBlockArrivesInOrder() {
        // Several channels of raw codes and values pushed from another thread,
        // contiguous runs broken by gaps; the file must hold exactly the samples.
        const std::string file = path("many.tov");
        RecordingWriter writer(kEngineBudget);
        writer.start(file, "{\"channels\":3}");
        std::vector<SampleBlockPtr> pushed;
        // The fixed seed makes the 3000 blocks the same on every run.
        std::mt19937 random(11);
        std::uint64_t next[3] = {0, 0, 0};
        for (int i = 0; i < 3000; ++i) {
            const int channel = static_cast<int>(random() % 3);
            const std::size_t count = 1 + random() % 200;
            const std::uint32_t flags = random() % 50 == 0 ? SampleFlags::gap : 0;
            SampleBlockPtr block;
            if (channel == 2) {
                auto real = std::make_shared<SampleBlock>();
                real->channelId = "math/x";
                real->firstIndex = next[2];
                real->flags = flags;
                std::vector<double> values(count);
                for (double& v : values) {
                    // Any 64-bit pattern may come up, NaNs included. Those would compare unequal
                    // as doubles, so the check below compares bits.
                    v = std::bit_cast<double>((std::uint64_t(random()) << 32) | random());
                }
                real->values = std::move(values);
                block = real;
            } else {
                block = codes(channel == 0 ? "dev/bridge" : "dev/digital", next[channel], count, flags);
            }
            // About one block in 40 is followed by a skipped index, a gap in the numbering without
            // a flag; the flag above marks others without a skip. Both ways to break a run are
            // thus covered.
            next[channel] += count + (random() % 40 == 0 ? 1 : 0);
            pushed.push_back(block);
        }
        std::thread producer([&] {
            for (const auto& block : pushed) {
                writer.push(block);
            }
        });
        // The producer must be done before stop, because blocks pushed after stop are dropped and
        // would be missing from the file.
        producer.join();
        writer.stop();
        writer.join();
        QCOMPARE(writer.status().state, State::Finished);

        const walk::Recording recording = walk::walkRecording(walk::readFile(QString::fromStdString(file)));
        // Per channel, the concatenation of the records equals that of the pushed blocks.
        for (const std::string id : {"dev/bridge", "dev/digital", "math/x"}) {
            std::vector<std::uint64_t> expected;
            std::vector<std::uint64_t> written;
            // Turns samples into bit patterns so that both kinds go through one comparison: a code
            // is widened from its 32 unsigned bits, a double keeps its 64.
            auto collect = [](const SampleBlock& block, std::vector<std::uint64_t>& out) {
                if (block.holdsRawCodes()) {
                    for (std::int32_t code : std::get<0>(block.values)) out.push_back(std::uint32_t(code));
                } else {
                    for (double value : std::get<1>(block.values)) out.push_back(std::bit_cast<std::uint64_t>(value));
                }
            };
            for (const auto& block : pushed) {
                if (block->channelId == id) collect(*block, expected);
            }
            for (const auto& record : recording.records) {
                if (record.block.channelId == id) collect(record.block, written);
            }
            // Records may join several pushed blocks, so their number and borders are not compared
            // with the pushes, just the samples of each channel in their order.
            QCOMPARE(written.size(), expected.size());
            QVERIFY(written == expected);
        }
        std::uint64_t decoded = 0;
        for (const auto& record : recording.records) {
            // A record's decoded size is its id length, plus 4 bytes per code or 8 per value, plus
            // 65. Ten values of "math/x" would give 6 + 80 + 65 = 151.
            decoded += record.block.channelId.size() + record.block.sampleCount() * (record.block.holdsRawCodes() ? 4 : 8) + 65;
        }
        QCOMPARE(*recording.footerBlockCount, std::uint64_t(recording.records.size()));
        QCOMPARE(*recording.footerDecodedSize, decoded);
        // blocksWritten counts records in the file, not calls of push, so it agrees with the
        // footer even after merging.
        QCOMPARE(writer.status().blocksWritten, std::uint64_t(recording.records.size()));
        for (const auto& frame : recording.frames) {
            QVERIFY(frame.checksumOk);
        }
    }

    void tooManyRecordsDropTheTailIndex() {
        const std::string file = path("records.tov");
        // A budget of 4 GiB keeps the queue limit out of this test, however far the writer thread
        // falls behind.
        RecordingWriter writer(std::uint64_t(1) << 32);
        writer.start(file, "{}");
        // With this many records the tail index is left out, and the recording still counts as
        // finished.
        const std::size_t records = 150001;
        for (std::size_t i = 0; i < records; ++i) {
            // The gap flag keeps every block a record of its own.
            writer.push(codes("c", 2 * i, 1, SampleFlags::gap));
        }
        writer.stop();
        writer.join();
        QCOMPARE(writer.status().state, State::Finished);
        const walk::Recording recording = walk::walkRecording(walk::readFile(QString::fromStdString(file)));
        QCOMPARE(recording.records.size(), records);
        QCOMPARE(*recording.footerBlockCount, std::uint64_t(records));
        // Each record has an id of 1 byte, one 4-byte code and the fixed 65, so 70 bytes; 150001
        // of them make 10500070.
        QCOMPARE(*recording.footerDecodedSize, std::uint64_t(records * (1 + 4 + 65)));
        // An offset of zero stands for a missing tail index. No real index can be there, since the
        // file begins with the magic.
        QCOMPARE(*recording.footerTailOffset, std::uint64_t(0));
        for (const auto& frame : recording.frames) {
            QVERIFY(frame.type != 8);
        }
    }

    void tailIndexOfAFinishedFile() {
        const std::string file = path("tail.tov");
        RecordingWriter writer(kEngineBudget);
        writer.start(file, "{}");
        writer.push(codes("A", 0, 4));
        writer.push(codes("B", 0, 4));
        // This block continues the first one at index 4 although a block of "B" came between them,
        // so three pushes give two entries.
        writer.push(codes("A", 4, 4));
        writer.stop();
        writer.join();
        const walk::Recording recording = walk::walkRecording(walk::readFile(QString::fromStdString(file)));
        const auto& tail = recording.frames.at(recording.frames.size() - 2);
        QCOMPARE(tail.type, std::uint8_t(8));
        // The footer points to the start of the tail index frame, so a reader can go there without
        // walking the pages.
        QCOMPARE(*recording.footerTailOffset, tail.offset);
        // K=2, "A" and "B" with rate and type, E=2, two entries.
        QCOMPARE(tail.decoded.size(), std::size_t(4 + 2 * 20 + 4 + 2 * 107));
        // The first entry starts at byte 48, after the 4-byte channel count, two channel parts of
        // 20 bytes and the 4-byte entry count.
        const std::uint8_t* entry = tail.decoded.data() + 4 + 40 + 4;
        QCOMPARE(entry[0], std::uint8_t(0));
        QCOMPARE(entry[22], std::uint8_t(8)); // A1 and A2 merged: 8 samples
    }

    void idleDeadlineWritesThePage() {
        // With a clock the test moves, the page is due when that clock passes
        // its deadline, without another block arriving.
        std::atomic<std::int64_t> nowMs{1000};
        // The writer thread calls this clock while the test moves it, hence the atomic. The
        // counter is declared before the writer and so is destroyed after it, when the thread that
        // reads it has ended.
        RecordingWriter writer(kEngineBudget, [&] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load()));
        });
        writer.start(path("deadline.tov"), "{}");
        writer.push(codes("a", 0, 10));
        // The block may be taken at any moment, so the clock moves a second at
        // every look until the page has been written.
        TOVRIN_TRY_VERIFY((nowMs += 1000, writer.status().blocksWritten == 1));
        // The count reached 1 before this stop, so the deadline wrote the page and not the closing
        // of the file.
        writer.stop();
        writer.join();
        QCOMPARE(writer.status().state, State::Finished);
    }
};

// The guiless main sets up a core application without a window system, so the tests run on
// machines that have no display.
QTEST_GUILESS_MAIN(RecordingWriterTest)
#include "test_recording_writer.moc"
