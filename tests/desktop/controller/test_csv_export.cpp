// The CSV export of recorded channels: the number and field forms, the rows
// of a recording read in one pass, that a recording still being written
// exports what was opened, and that a failed export leaves the target as it
// was.
#include "tests/support/async_wait.h"
#include "tests/support/signal_texts.h"
#include "controller_rig.h"
#include "desktop/controller/csv_number_format.h"
#include "loader_gate_clock.h"
#include "replay_recordings.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <bit>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <limits>
#include <thread>

#include <locale.h>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace testsupport;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string numberText(double x) {
    std::string out;
    appendCsvNumber(out, x);
    return out;
}

// Splitting keeps the empty text after the last line feed, so a file with a header and n rows
// gives n + 2 entries. This is where the 2 in the size checks comes from. A file that cannot be
// opened gives an empty list.
QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// A file that cannot be opened reads as empty, so a missing file and an empty one compare equal
// here.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class CsvExportTest : public QObject {
    Q_OBJECT

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    // The folder is shared by the test functions of this object, so each file needs a name of its
    // own. Tests that need a folder to themselves create another one.
    QTemporaryDir dir_;

private slots:
    void numbers_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        // Seventeen significant digits are enough to read any double back exactly, at the price of
        // showing that 0.1 has no exact binary form.
        QTest::newRow("0.1") << 0.1 << "0.10000000000000001";
        QTest::newRow("1e-05") << 1e-05 << "1.0000000000000001e-05";
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("smallest subnormal") << 5e-324 << "4.9406564584124654e-324";
        QTest::newRow("minus zero") << -0.0 << "-0";
        QTest::newRow("NaN") << kNaN << "nan";
        // The sign of a NaN is dropped. printf may write it as "-nan", so the form is pinned here,
        // and the comparison with printf leaves NaN out.
        QTest::newRow("negative NaN") << -kNaN << "nan";
        QTest::newRow("inf") << kInf << "inf";
        QTest::newRow("-inf") << -kInf << "-inf";
        QTest::newRow("largest raw code") << 8388607.0 << "8388607";
    }
    void numbers() {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(numberText(x)), text);
    }

    void numbersMatchPrintf() {
        // The file's numbers are the C locale's whatever the user's locale is
        // (the application has taken the environment's, a decimal comma
        // under a German one): the reference is printf in the C locale.
        const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
        // A null locale means that newlocale() failed; it must not reach uselocale(), which would
        // then only query the current locale and leave it in force.
        QVERIFY(cLocale != locale_t{});
        // uselocale() switches the calling thread only and returns the former locale, which the
        // guard needs to put back.
        const locale_t userLocale = uselocale(cLocale);
        // The guard also runs when QFAIL returns early. The thread must leave the C locale before
        // it is freed, so the two calls cannot change places.
        const auto restore = qScopeGuard([&] {
            uselocale(userLocale);
            freelocale(cLocale);
        });
        // The fixed seed makes each run test the same numbers, so a failure can be repeated.
        QRandomGenerator random(20260214);
        // The longest "%.17g" text, such as -1.2345678901234567e-308, has 24 characters, so 64
        // leave ample room.
        char expected[64];
        for (int i = 0; i < 1000000; ++i) {
            // Random bit patterns cover every exponent; some as moderate magnitudes.
            double x = std::bit_cast<double>(random.generate64());
            // Random bits seldom give everyday magnitudes, so each odd round draws from -0.5 to
            // 0.5 and scales by a power of ten from -30 to 29; the upper bound of bounded() is
            // exclusive.
            if (i % 2 == 1) {
                x = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-30, 30));
            }
            if (std::isnan(x)) {
                continue;
            }
            std::snprintf(expected, sizeof expected, "%.17g", x);
            if (numberText(x) != expected) {
                QFAIL(qPrintable(QStringLiteral("%1 differs from %2").arg(QString::fromStdString(numberText(x)), expected)));
            }
        }
    }

    void quotedFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain id") << "vmt620/A1/ch1" << "\"vmt620/A1/ch1\"";
        QTest::newRow("quote inside") << "a\"b" << "\"a\"\"b\"";
        QTest::newRow("unit") << "µV" << "\"µV\"";
        QTest::newRow("empty") << "" << "\"\"";
        // A text starting with =, +, -, @, tab or carriage return gets an apostrophe inside the
        // quotes, so that a spreadsheet takes it as text and not as a formula.
        QTest::newRow("formula =") << "=cmd()" << "\"'=cmd()\"";
        QTest::newRow("formula +") << "+1" << "\"'+1\"";
        QTest::newRow("formula -") << "-1+2" << "\"'-1+2\"";
        QTest::newRow("formula @") << "@SUM(A1)" << "\"'@SUM(A1)\"";
        QTest::newRow("tab") << "\tx" << "\"'\tx\"";
        QTest::newRow("carriage return") << "\rx" << "\"'\rx\"";
        // Both rules at once: the apostrophe goes in front and each inner quote is doubled.
        QTest::newRow("quote and formula") << "=\"x\"" << "\"'=\"\"x\"\"\"";
    }
    void quotedFields() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(quoteCsvField(text), field);
    }

    void rowsOfAOnePassRecording() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("rows.tov"));
        const std::string math = mathChannel().id;
        // Five samples in three blocks. The bridge skips from index 1 to 5, and the export must
        // not fill that gap with rows.
        writeRecording(path, {ratiometricBridge(), mathChannel()},
                       {codeBlock(bridgeId(), 0, {5, -7}), valueBlock(math, 0, {1.5, kNaN}, SampleFlags::invalidValue),
                        codeBlock(bridgeId(), 5, {9})});
        QVERIFY(c.openRecording(path));
        const QString target = pathOf(QStringLiteral("rows.csv"));
        // The math channel is named twice and ahead of the bridge, to show that neither the order
        // of the request nor a repeated id shapes the rows.
        const std::vector<std::string> ids{math, bridgeId(), math};
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(c.exportCsv(target, ids));
        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("所选通道的完整原生采样数据已导出：") + QDir::toNativeSeparators(target)});

        const QStringList lines = linesOf(target);
        QCOMPARE(lines.size(), 7); // header, five rows, the empty text after the last line feed
        QCOMPARE(lines[0], QStringLiteral("channel_id,sample_index,record_time_s,timestamp,raw_value,value,unit,quality"));
        QCOMPARE(lines[6], QString());
        const QDateTime start = c.replayStartTime().toLocalTime();
        const SampleRate rate = ratiometricBridge().rate;
        // Builds the expected local time of sample n: its distance from the start at the bridge's
        // rate, rounded to whole milliseconds.
        const auto stamp = [&](std::uint64_t n) {
            return start.addMSecs(std::llround(samplesToSeconds(rate, n) * 1000.0))
                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        };
        // The first two fields, id and sample index, identify a row. Cutting at commas works
        // because no id here contains one.
        const QStringList rowOrder{lines[1].section(QLatin1Char(','), 0, 1), lines[2].section(QLatin1Char(','), 0, 1),
                                   lines[3].section(QLatin1Char(','), 0, 1), lines[4].section(QLatin1Char(','), 0, 1),
                                   lines[5].section(QLatin1Char(','), 0, 1)};
        const QString bridge = QStringLiteral("\"%1\"").arg(QString::fromStdString(bridgeId()));
        const QString calc = QStringLiteral("\"%1\"").arg(QString::fromStdString(math));
        // File block order, channels interleaved, the math channel once.
        QCOMPARE(rowOrder, (QStringList{bridge + ",0", bridge + ",1", calc + ",0", calc + ",1", bridge + ",5"}));
        // Fields 3 and 4 are the timestamp and the raw value. The raw -7 stands bare: the
        // apostrophe for a leading minus belongs to quoted text, not to numbers.
        QCOMPARE(lines[2].section(QLatin1Char(','), 3, 4), stamp(1) + QStringLiteral(",-7"));
        QCOMPARE(lines[5].section(QLatin1Char(','), 3, 3), stamp(5));
        // The NaN of the calculated channel: value nan, quality 16.
        QCOMPARE(lines[4].section(QLatin1Char(','), 4, 5), QStringLiteral("nan,nan"));
        QCOMPARE(lines[4].section(QLatin1Char(','), 7, 7), QStringLiteral("16"));
    }

    void refusedRequests_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("no channel") << QStringList{};
        QTest::newRow("a channel not in the recording") << QStringList{QStringLiteral("vmt620/A1/ch9")};
    }
    void refusedRequests() {
        QFETCH(QStringList, ids);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("refused.tov"));
        writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 3)});
        QVERIFY(c.openRecording(path));
        std::vector<std::string> request;
        for (const QString& id : ids) {
            request.push_back(id.toStdString());
        }
        QSignalSpy messages(&c, &Controller::message);
        const QString target = pathOf(QStringLiteral("refused.csv"));
        QVERIFY(!c.exportCsv(target, request));
        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("请选择记录中的通道")});
        // A refused request must not even create the target.
        QVERIFY(!QFile::exists(target));
    }

    void refusedWhileTheBackgroundLoadRuns() {
        PrivateHome home;
        // The loader reads the clock once before the first block and once per
        // block; its first batch of 32 blocks is published after 34 readings.
        auto gate = std::make_shared<LoaderGateClock>(makeManualClock(false), 36);
        RigOptions options;
        // The loader reads this clock too, so the gate can hold it at a known point. The limit of
        // 36 lies just past the 34 readings, so the first batch is out while the rest of the 60
        // blocks is still to come.
        options.controllerClock = gate;
        ControllerRig rig(options);
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("loading.tov"));
        std::vector<SampleBlockPtr> blocks;
        for (std::uint64_t i = 0; i < 60; ++i) {
            blocks.push_back(rampBlock(i * 100, 10)); // apart, so that each is a record of its own
        }
        writeRecording(path, {ratiometricBridge()}, blocks);
        cutEnd(path, 3); // no tail index: loads in the background

        QVERIFY(c.openRecording(path));
        // Waiting for the loader to stop at the gate removes the race: without it the load could
        // be finished, or hardly begun, when the export is tried.
        QVERIFY(gate->waitUntilLoaderWaits());
        QVERIFY(c.replayLoadProgress().loading);
        QSignalSpy messages(&c, &Controller::message);
        const QString target = pathOf(QStringLiteral("loading.csv"));
        const QString logBefore = QString::fromUtf8(contentOf(c.sessionLogPath()));
        QVERIFY(!c.exportChannelCsv(target, bridgeId()));
        QCOMPARE(messagesOf(messages),
                 QStringList{QStringLiteral("正在后台加载剩余数据，请等待加载完成后再导出完整 CSV")});
        QVERIFY(!QFile::exists(target));
        // This refusal is reported to the user but adds nothing to the session log.
        QCOMPARE(QString::fromUtf8(contentOf(c.sessionLogPath())), logBefore);

        gate->open();
        // The loader finishes on its own time once the gate is open, so the state is polled and
        // not checked once.
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);
        QVERIFY(c.exportChannelCsv(target, bridgeId()));
        // 60 blocks of 10 samples give 600 rows, and with the header and the final empty text 602
        // entries.
        QCOMPARE(linesOf(target).size(), 2 + 60 * 10);
    }

    // A recording still being written, opened, then exported after it has
    // grown by a page: the export holds what was opened, as the replay does.
    void aGrowingRecordingExportsWhatWasOpened() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("growing.tov"));
        // The writer's pages close when this clock has moved a second past their first block.
        auto pageTime = std::make_shared<std::atomic<std::int64_t>>(0);
        // The callback holds its own share of the page time, so the value lives as long as the
        // writer may ask for it. It is atomic because the writer can read it while the test moves
        // it on.
        RecordingWriter writer(std::uint64_t(1) << 30, [pageTime] {
            return std::chrono::steady_clock::time_point(std::chrono::seconds(pageTime->load()));
        });
        writer.start(path.toStdString(), metadataOf({ratiometricBridge()}).toStdString());
        std::uint64_t pushed = 0;
        // The count of pushed blocks lives outside the lambda, so a second call continues where
        // the first ended: block 10 starts at sample 1000.
        const auto writePage = [&](std::uint64_t blocks) {
            for (std::uint64_t i = 0; i < blocks; ++i, ++pushed) {
                writer.push(rampBlock(pushed * 100, 50));
            }
            // The writer may take the blocks after a step: the clock moves on
            // until their page is out.
            while (writer.status().blocksWritten < pushed) {
                *pageTime += 2;
                // Each round has moved the clock by two seconds, more than a page may last, so the
                // loop ends once the writer has taken the blocks and closed their page.
                std::this_thread::yield();
            }
        };
        writePage(10);
        QVERIFY(c.openRecording(path));
        QVERIFY(c.replayArchive() != nullptr);
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);
        // The writer has not been stopped, so the replay knows that the recording has no proper
        // end yet.
        QVERIFY(!c.replayComplete());

        writePage(10);
        const QString target = work.filePath(QStringLiteral("growing.csv"));
        // The result is kept and checked later because a failing QVERIFY returns at once, and the
        // writer has to be stopped and joined first.
        const bool exported = c.exportChannelCsv(target, bridgeId());
        writer.stop();
        writer.join();

        QVERIFY(exported);
        // The file holds 20 blocks by now, but only the 10 present at opening count: 500 rows, 502
        // entries.
        QCOMPARE(linesOf(target).size(), 2 + 10 * 50); // header and final empty line
        QCOMPARE(c.replayPoints(bridgeId()).size(), std::size_t(10 * 50));
    }

    void recordingReplacedAfterOpeningLeavesTheTarget() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        // A folder of its own lets the last check compare the complete file list.
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("replaced.tov"));
        std::vector<SampleBlockPtr> blocks;
        for (std::uint64_t i = 0; i < 10; ++i) {
            blocks.push_back(rampBlock(i * 100, 50));
        }
        writeRecording(path, {ratiometricBridge()}, blocks);
        cutEnd(path, 3); // opens through the background archive
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(c.openRecording(path));
        // A non-null archive proves that the background path was taken, which is the one under
        // test here.
        QVERIFY(c.replayArchive() != nullptr);
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);

        // The same blocks are written to the same path with one more channel described, so the
        // samples asked for are still there and the refusal must come from noticing the changed
        // file.
        writeRecording(path, {ratiometricBridge(), mathChannel()}, blocks);
        const QString target = work.filePath(QStringLiteral("old.csv"));
        {
            // The inner scope closes the file, and so flushes the old content, before the export
            // runs.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content\n");
        }
        // Drops whatever the opening reported, so that only the message of the export is compared.
        messages.clear();
        QVERIFY(!c.exportChannelCsv(target, bridgeId()));
        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("Recording changed after opening")});
        QCOMPARE(contentOf(target), QByteArray("old content\n"));
        // The listing also shows that no partial file is left beside the target. entryList() sorts
        // by name by default, so the order is fixed.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), (QStringList{QStringLiteral("old.csv"), QStringLiteral("replaced.tov")}));
    }
};

QTEST_GUILESS_MAIN(CsvExportTest)
#include "test_csv_export.moc"
