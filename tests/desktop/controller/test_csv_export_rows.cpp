// The rows of the CSV export, written straight from blocks: the unit of a
// channel without a valid scale, the quality bits, the record time before
// the origin and the wall-clock texts across a daylight-saving change.
#include "desktop/controller/csv_export_rows.h"
#include "recording_metadata_channels.h"

#include "core/sample_flags.h"

#include <QTimeZone>
#include <QtTest>

#include <ctime>
#include <limits>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace testsupport;

namespace {

// The timing members that are not set here, timeAnchor and samplePeriod, keep their defaults; a
// test that needs them fills them in afterwards. The values go in as doubles, where codesOf puts
// 32-bit codes into the same member.
SampleBlock blockOf(const ChannelDescriptor& channel, std::uint64_t first, std::vector<double> values,
                    std::uint32_t flags = 0) {
    SampleBlock block;
    block.channelId = channel.id;
    block.firstIndex = first;
    block.rate = channel.rate;
    block.flags = flags;
    block.values = std::move(values);
    return block;
}

// Raw codes, as the bridge records them. The first index keeps its default, so the tests that use
// this read only the unit and quality columns.
SampleBlock codesOf(const ChannelDescriptor& channel, std::vector<std::int32_t> codes, std::uint32_t flags = 0) {
    SampleBlock block;
    block.channelId = channel.id;
    block.rate = channel.rate;
    block.flags = flags;
    block.values = std::move(codes);
    return block;
}

// The fields of every row the context holds.
QList<QStringList> rowsOf(const CsvExportContext& context) {
    QList<QStringList> rows;
    // Skipping empty parts drops the piece after the last line break, so the size of the list is
    // the number of rows.
    for (const QString& line : QString::fromStdString(context.buffer).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A plain split that knows nothing of quoting: quoted texts keep their quotes, empty
        // fields keep their place, and a comma inside a text would shift the columns after it.
        rows.append(line.split(QLatin1Char(',')));
    }
    return rows;
}

CsvExportContext contextFor(const ChannelDescriptor& channel) {
    CsvExportContext context;
    // The export's view of the channel is derived here, so a test changes the scale or rate of its
    // descriptor before this call. Time origin and timestamps are set on the returned context
    // instead.
    context.channels.emplace(channel.id, csvExportChannel(channel));
    return context;
}

enum class Fixture { ratiometricBridge, voltageCurve, mathChannel };

ChannelDescriptor channelOf(Fixture fixture) {
    switch (fixture) {
    case Fixture::ratiometricBridge:
        return ratiometricBridge();
    case Fixture::voltageCurve:
        return voltageInputWithCurve();
    case Fixture::mathChannel:
        // Leaves the switch for the return below it, so that the function ends in a return for
        // whatever value comes in.
        break;
    }
    return mathChannel();
}

// Sets the process's time zone for the life of a test.
class TimeZoneOverride {
public:
    // Whether TZ was set is kept apart from its value, because qgetenv returns an empty array for
    // an unset variable too. The call to tzset makes the C library take up the new zone.
    explicit TimeZoneOverride(const QByteArray& zone) : old_(qgetenv("TZ")), hadOld_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneOverride() {
        if (hadOld_) {
            qputenv("TZ", old_);
        } else {
            // Without the variable the C library falls back to the system's zone; an empty TZ
            // would not mean the same.
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray old_;
    bool hadOld_;
};

} // namespace

// Needed for a test data column of this type, and placed here because the macro must stand outside
// any namespace.
Q_DECLARE_METATYPE(Fixture)

class CsvExportRowsTest : public QObject {
    Q_OBJECT

private slots:
    void unitColumn_data() {
        QTest::addColumn<bool>("scaleValid");
        QTest::addColumn<QString>("unit");
        QTest::newRow("valid scale: the sensor unit") << true << "\"kN\"";
        QTest::newRow("invalid scale: count") << false << "\"count\"";
    }
    void unitColumn() {
        QFETCH(bool, scaleValid);
        QFETCH(QString, unit);
        ChannelDescriptor channel = ratiometricBridge();
        channel.scale.valid = scaleValid;
        CsvExportContext context = contextFor(channel);
        writeCsvRows(context, codesOf(channel, {100}));
        // Fields count from 0: 6 is the unit and 7, in the quality test, the quality.
        QCOMPARE(rowsOf(context).at(0).at(6), unit);
    }

    // The bridge's input range ends at code 64 × 8388608 × 3.9 / 1000 ≈ 2093797;
    // its ratiometric scale has no points, the voltage curve has.
    void quality_data() {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<double>("sample");
        QTest::addColumn<int>("blockFlags");
        QTest::addColumn<int>("quality");
        QTest::newRow("bridge in range") << Fixture::ratiometricBridge << 1000.0 << 0 << 0;
        QTest::newRow("bridge code beyond the input range, block unflagged")
            << Fixture::ratiometricBridge << 2100000.0 << 0 << 8;
        QTest::newRow("negative code beyond the input range") << Fixture::ratiometricBridge << -2100000.0 << 0 << 8;
        QTest::newRow("no points: the block flag alone gives 8")
            << Fixture::ratiometricBridge << 1000.0 << int(SampleFlags::overRange) << 8;
        // With points the sample itself is judged: 1.0 lies within the limit, so the flag is
        // dropped, while 10.5 in the next row gives 8 without any flag.
        QTest::newRow("points: the block flag alone gives no 8 in range")
            << Fixture::voltageCurve << 1.0 << int(SampleFlags::overRange) << 0;
        QTest::newRow("voltage beyond its limit") << Fixture::voltageCurve << 10.5 << 0 << 8;
        QTest::newRow("device invalid, gap and simulated copied")
            << Fixture::ratiometricBridge << 1000.0
            << int(SampleFlags::deviceInvalid | SampleFlags::gap | SampleFlags::simulated)
            << int(SampleFlags::deviceInvalid | SampleFlags::gap | SampleFlags::simulated);
        QTest::newRow("NaN of a calculated channel") << Fixture::mathChannel << std::numeric_limits<double>::quiet_NaN()
                                                     << 0 << int(SampleFlags::invalidValue);
        QTest::newRow("infinity of a calculated channel")
            << Fixture::mathChannel << std::numeric_limits<double>::infinity() << 0 << int(SampleFlags::invalidValue);
    }
    void quality() {
        QFETCH(Fixture, fixture);
        QFETCH(double, sample);
        QFETCH(int, blockFlags);
        QFETCH(int, quality);
        const ChannelDescriptor channel = channelOf(fixture);
        CsvExportContext context = contextFor(channel);
        // The sample column is a double for all fixtures; the bridge takes it as a raw code, the
        // other two as a finished value.
        if (fixture == Fixture::ratiometricBridge) {
            writeCsvRows(context, codesOf(channel, {static_cast<std::int32_t>(sample)}, std::uint32_t(blockFlags)));
        } else {
            writeCsvRows(context, blockOf(channel, 0, {sample}, std::uint32_t(blockFlags)));
        }
        QCOMPARE(rowsOf(context).at(0).at(7), QString::number(quality));
    }

    void recordTimeNeverBelowTheOrigin() {
        const ChannelDescriptor channel = voltageInputWithCurve();
        CsvExportContext context = contextFor(channel);
        // Sample 0 lies at 9.5, half a second before the origin, and is written as 0 instead of
        // -0.5. Sample 1 lies at 10.5 and gives 0.5, so the limit applies to each row and does not
        // move the later ones.
        context.timeOrigin = 10.0;
        SampleBlock early = blockOf(channel, 0, {1.0, 2.0});
        early.timeAnchor = 9.5;
        early.samplePeriod = 1.0;
        writeCsvRows(context, early);
        const QList<QStringList> rows = rowsOf(context);
        QCOMPARE(rows.at(0).at(2), QStringLiteral("0"));
        QCOMPARE(rows.at(1).at(2), QStringLiteral("0.5"));
        QCOMPARE(rows.at(0).at(3), QString()); // no start time: empty timestamps
    }

    // Every row's text equals QDateTime's own, formatted row by row, also
    // where the local clock jumps (Central European summer time began at
    // 2024-03-31 01:00 UTC and ended at 2024-10-27 01:00 UTC).
    void timestampsAcrossDaylightSaving_data() {
        QTest::addColumn<QDateTime>("startUtc");
        QTest::newRow("spring forward") << QDateTime(QDate(2024, 3, 31), QTime(0, 59, 58, 700), QTimeZone::utc());
        QTest::newRow("fall back") << QDateTime(QDate(2024, 10, 27), QTime(0, 59, 58, 700), QTimeZone::utc());
        QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 58, 300), QTimeZone::utc());
    }
    void timestampsAcrossDaylightSaving() {
        QFETCH(QDateTime, startUtc);
        // Must come before toLocalTime, which converts with the zone in force at that moment.
        const TimeZoneOverride zone("Europe/Berlin");
        ChannelDescriptor channel = voltageInputWithCurve();
        channel.rate = {4, 1}; // a row every 250 ms
        CsvExportContext context = contextFor(channel);
        const QDateTime start = startUtc.toLocalTime();
        context.timestamps = CsvTimestampText(start);
        // The 16 rows reach 3.75 s past the start. In both 2024 cases row 6, at 1.5 s, is the
        // first after the change: 01:59:59.950 is followed by 03:00:00.200 in spring, 02:59:59.950
        // by 02:00:00.200 in autumn. In the 1969 case row 7, at 1.75 s, is the first past the
        // epoch.
        writeCsvRows(context, blockOf(channel, 0, std::vector<double>(16, 1.0)));
        const QList<QStringList> rows = rowsOf(context);
        QCOMPARE(rows.size(), 16);
        for (int i = 0; i < rows.size(); ++i) {
            // addMSecs adds elapsed time, not wall-clock time, so the expected text makes the same
            // jump.
            const QString expected = start.addMSecs(250 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            QCOMPARE(rows.at(i).at(3), expected);
        }
    }
};

QTEST_GUILESS_MAIN(CsvExportRowsTest)
#include "test_csv_export_rows.moc"
