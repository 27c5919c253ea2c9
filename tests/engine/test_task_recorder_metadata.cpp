// What a task recorder reads from and writes into the metadata text: the
// creation time of a triggered file, and whether the metadata carries a
// device electrical table.
#include "engine/device_electrical_metadata.h"
#include "engine/task_recorder_created_at.h"

#include <QtTest>
#include <chrono>
#include <limits>

using namespace tovrin;
using std::chrono::milliseconds;
using std::chrono::system_clock;

// Checks four helper functions that take a value and return a result, so no recorder, file or
// clock is involved. Three belong to the creation time of a triggered file: one moves the present
// time back to the start of the window, one writes a time as UTC text, and one puts that text into
// the metadata. The fourth decides whether the metadata holds a device electrical table. Each test
// slot makes a single call and takes its cases from the matching _data slot.
class TaskRecorderMetadataTest : public QObject {
    Q_OBJECT

private slots:
    // Only the value changes; everything around it must come back byte for byte. Where no complete
    // string value follows the key, the text is returned as it was.
    void replacesTheFirstCreationTime_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("plain") << QByteArray("{\"createdAt\":\"old\",\"x\":1}")
                               << QByteArray("{\"createdAt\":\"NEW\",\"x\":1}");
        // The first key holds a number, so the search has to go on to the next one instead of
        // giving up.
        QTest::newRow("key without a string value, then a valid one")
            << QByteArray("{\"a\":{\"createdAt\":12},\"createdAt\":\"old\"}")
            << QByteArray("{\"a\":{\"createdAt\":12},\"createdAt\":\"NEW\"}");
        // Here the first "createdAt" is itself a value, recognisable by the comma after it where a
        // key would have a colon.
        QTest::newRow("key as a value, then the key")
            << QByteArray("{\"note\":\"createdAt\",\"createdAt\":\"old\"}")
            << QByteArray("{\"note\":\"createdAt\",\"createdAt\":\"NEW\"}");
        QTest::newRow("escaped quotes in the value")
            << QByteArray("{\"createdAt\":\"a\\\"b\\\\\",\"z\":\"q\"}")
            << QByteArray("{\"createdAt\":\"NEW\",\"z\":\"q\"}");
        QTest::newRow("white space around the colon")
            << QByteArray("{\"createdAt\" \n:\t \"old\"}") << QByteArray("{\"createdAt\" \n:\t \"NEW\"}");
        QTest::newRow("only the first") << QByteArray("{\"createdAt\":\"a\",\"createdAt\":\"b\"}")
                                        << QByteArray("{\"createdAt\":\"NEW\",\"createdAt\":\"b\"}");
        QTest::newRow("empty value") << QByteArray("{\"createdAt\":\"\"}")
                                     << QByteArray("{\"createdAt\":\"NEW\"}");
        QTest::newRow("no key at all")
            << QByteArray("{\"created\":\"old\"}") << QByteArray("{\"created\":\"old\"}");
        // The last quote is escaped, so the string never ends and nothing may be replaced.
        QTest::newRow("value never closed")
            << QByteArray("{\"createdAt\":\"old\\\"") << QByteArray("{\"createdAt\":\"old\\\"");
        QTest::newRow("key at the very end") << QByteArray("{\"createdAt\"") << QByteArray("{\"createdAt\"");
    }
    void replacesTheFirstCreationTime() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(QByteArray::fromStdString(replaceCreatedAt(text.toStdString(), "NEW")), expected);
    }

    void formatsUtcWithMilliseconds_data() {
        QTest::addColumn<qint64>("msSinceEpoch");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << qint64(0) << "1970-01-01T00:00:00.000Z";
        QTest::newRow("leap day") << qint64(1709251199999) << "2024-02-29T23:59:59.999Z";
        QTest::newRow("new year") << qint64(1704067200007) << "2024-01-01T00:00:00.007Z";
        // One millisecond before the epoch belongs to the previous second as .999. Cutting towards
        // zero would give second 0 and a negative remainder.
        QTest::newRow("before the epoch") << qint64(-1) << "1969-12-31T23:59:59.999Z";
    }
    void formatsUtcWithMilliseconds() {
        QFETCH(qint64, msSinceEpoch);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(
                     formatUtcMilliseconds(system_clock::time_point(milliseconds(msSinceEpoch)))),
                 text);
    }

    void movesBackToTheWindowStart_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("shiftMs");
        // 1.2345 s are 1234.5 ms, which round up to 1235; cutting off would give 1234.
        QTest::newRow("rounded to milliseconds") << 1.2345 << qint64(1235);
        QTest::newRow("whole seconds") << 3.0 << qint64(3000);
        // A negative or NaN time leaves the moment unchanged, so the creation time can never move
        // into the future.
        QTest::newRow("negative counts as none") << -2.0 << qint64(0);
        QTest::newRow("NaN counts as none") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    }
    void movesBackToTheWindowStart() {
        QFETCH(double, seconds);
        QFETCH(qint64, shiftMs);
        const system_clock::time_point now{milliseconds(1704067200000)};
        // The difference is positive when the result lies earlier than now. Dividing by one
        // millisecond turns it into a plain whole number.
        QCOMPARE((now - wallTimeBefore(now, seconds)) / milliseconds(1), shiftMs);
    }

    // Every channel object has the key, null without a table: only an object counts.
    void findsDeviceElectricalTables_data() {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<bool>("hasTable");
        QTest::newRow("every table null") << QByteArray("{\"channels\":[{\"deviceElectrical\":null,\"id\":"
                                                        "\"a\"},{\"deviceElectrical\":null,\"id\":\"b\"}]}")
                                          << false;
        QTest::newRow("one table object")
            << QByteArray(
                   "{\"channels\":[{\"deviceElectrical\":null},{\"deviceElectrical\":{\"sequence\":\"7\"}}]}")
            << true;
        // Being an object is what counts, not having anything in it.
        QTest::newRow("empty object") << QByteArray("{\"channels\":[{\"deviceElectrical\":{}}]}") << true;
        QTest::newRow("other kinds of value")
            << QByteArray("{\"channels\":[{\"deviceElectrical\":[]},{\"deviceElectrical\":\"x\"},{"
                          "\"deviceElectrical\":1}]}")
            << false;
        QTest::newRow("key outside the channels")
            << QByteArray("{\"deviceElectrical\":{},\"channels\":[]}") << false;
        // The key and a brace appear only inside a quoted note. A plain text search would take
        // them for a table, so the structure has to be looked at.
        QTest::newRow("key only in a text")
            << QByteArray("{\"note\":\"\\\"deviceElectrical\\\":{}\",\"channels\":[]}") << false;
        QTest::newRow("no channels") << QByteArray("{\"createdAt\":\"x\"}") << false;
        // The table object is there, but the closing brackets are missing: text that is not valid
        // JSON counts as having no table, and so does empty text.
        QTest::newRow("not JSON") << QByteArray("{\"channels\":[{\"deviceElectrical\":{}") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void findsDeviceElectricalTables() {
        QFETCH(QByteArray, metadata);
        QFETCH(bool, hasTable);
        QCOMPARE(metadataHasDeviceElectrical(metadata.toStdString()), hasTable);
    }
};

QTEST_GUILESS_MAIN(TaskRecorderMetadataTest)
#include "test_task_recorder_metadata.moc"
