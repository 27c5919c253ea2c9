// Reading and writing archive files: reads are bounded and never create the
// folder; a failed write leaves what was there.
#include "archive_channels.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "private_storage.h"
#include "tests/support/exception_text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;
using testsupport::messageOf;

namespace {

// A JSON object of exactly size bytes.
QByteArray objectOfSize(qsizetype size) {
    // The literal is 13 bytes long, so size must be at least 13. The rest is filled with spaces,
    // which JSON allows after the closing brace, so the text stays valid whatever its length.
    QByteArray text = R"({"format": 1})";
    return text + QByteArray(size - text.size(), ' ');
}

// Makes the parent folders first, so a test can write below a folder that init() has removed. A
// failed check returns from this helper and marks the test as failed, but the calling test runs
// on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The placeholder keeps a file that cannot be opened apart from an empty one, which would give an
// empty array.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Lets the enum travel in a QVariant, which addColumn and QFETCH need. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(tovrin::desktop::CalibrationFileKind)

class CalibrationFilesTest : public QObject {
    Q_OBJECT

    testsupport::PrivateStorage storage_;
    // Set again by init(). It does not exist on disk when a test starts, and the checks for
    // missing files rely on that.
    QString folder_;

private slots:
    void initTestCase() { QVERIFY(storage_.isValid()); }
    // Qt Test runs this before each test and each data row. Pointing the archive at folder_ again
    // matters because aFolderBlockedByAFileIsRefused redirects it to a blocked path.
    void init() {
        folder_ = storage_.archiveFolder();
        storage_.useArchive(folder_);
        QDir(folder_).removeRecursively();
    }

    void refusalsNameTheFile_data() {
        QTest::addColumn<CalibrationFileKind>("kind");
        QTest::addColumn<QString>("refusal"); // empty: the file reads as absent
        QTest::newRow("nameplate") << CalibrationFileKind::nameplate << "无法读取电压传感器铭牌参数";
        QTest::newRow("local archive") << CalibrationFileKind::localArchive << "无法读取本机标定档案，或档案过大";
        QTest::newRow("voltage-input curve") << CalibrationFileKind::voltageCalibration << "无法读取电压输入标定档";
        // Multipoint settings are the lenient case: an oversized or unreadable file gives an empty
        // object, where the other three kinds throw.
        QTest::newRow("multipoint settings") << CalibrationFileKind::multipointSettings << QString();
    }
    // Takes one path through four states: missing, exactly at the size limit, one byte over, and a
    // folder. The missing case has to come first, because writeBytes creates the folder whose
    // absence is checked.
    void refusalsNameTheFile() {
        QFETCH(CalibrationFileKind, kind);
        QFETCH(QString, refusal);
        const QString path = folder_ + "/file.json";

        // Missing: empty, and the folder is not created by looking.
        QVERIFY(readCalibrationDocument(path, kind).isEmpty());
        QVERIFY(!QFileInfo::exists(folder_));

        // The limit is inclusive: a file of exactly kMaxCalibrationFileBytes is still parsed, and
        // one more byte is refused.
        writeBytes(path, objectOfSize(kMaxCalibrationFileBytes));
        QCOMPARE(readCalibrationDocument(path, kind).value("format").toInt(), 1);

        writeBytes(path, objectOfSize(kMaxCalibrationFileBytes + 1));
        // Wrapped in a lambda so that the read happens inside messageOf, which needs to see the
        // exception.
        const auto read = [&] { return readCalibrationDocument(path, kind); };
        if (refusal.isEmpty()) {
            QVERIFY(read().isEmpty());
        } else {
            QCOMPARE(messageOf<std::runtime_error>([&] { read(); }), refusal);
        }

        // Something that cannot be read as a file.
        QVERIFY(QFile::remove(path));
        // A folder at the file's own path exists but cannot be opened for reading. The file had to
        // be removed first, since mkpath cannot make a folder where a file stands.
        QVERIFY(QDir().mkpath(path));
        if (refusal.isEmpty()) {
            QVERIFY(read().isEmpty());
        } else {
            QCOMPARE(messageOf<std::runtime_error>([&] { read(); }), refusal);
        }
    }

    void textsThatAreNoObjectReadAsEmpty_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("array") << QByteArray("[1, 2]");
        QTest::newRow("broken") << QByteArray(R"({"format": )");
        // Valid JSON with no members. It shows that the voltage-input kind refuses an object
        // without content, not just text that fails to parse.
        QTest::newRow("empty object") << QByteArray("{}");
    }
    void textsThatAreNoObjectReadAsEmpty() {
        QFETCH(QByteArray, text);
        const QString path = folder_ + "/file.json";
        writeBytes(path, text);
        QVERIFY(readCalibrationDocument(path, CalibrationFileKind::nameplate).isEmpty());
        QVERIFY(readCalibrationDocument(path, CalibrationFileKind::localArchive).isEmpty());
        QVERIFY(readCalibrationDocument(path, CalibrationFileKind::multipointSettings).isEmpty());
        // A voltage-input curve file that is there must hold a curve.
        QCOMPARE(messageOf<std::runtime_error>(
                     [&] { readCalibrationDocument(path, CalibrationFileKind::voltageCalibration); }),
                 QStringLiteral("无法读取电压输入标定档"));
    }

    void voltageCurveFileIsTheChannelsCalibrationFile() {
        const ChannelDescriptor channel = testsupport::voltageInput(InputKind::iepe, 5.0);
        // Nothing has been written yet, so this is the missing-file case. The write below goes to
        // calibrationFilePath(channel) and the read takes the channel, so the two agree only if
        // both use the same path.
        QVERIFY(readVoltageCalibrationFile(channel).isEmpty());
        writeCalibrationFile(calibrationFilePath(channel), QJsonObject{{"method", "iepe-ac-rms"}});
        QCOMPARE(readVoltageCalibrationFile(channel).value("method").toString(), QStringLiteral("iepe-ac-rms"));
        // Both arguments of voltageInput show in the name: 5.0 as "5v" and the input kind as
        // "iepe".
        QVERIFY(calibrationFilePath(channel).endsWith(".5v.iepe-points.json"));
    }

    void writingCreatesTheFolderAndReplacesTheFileWhole() {
        const QString path = folder_ + "/nested/deeper/curve.json";
        writeCalibrationFile(path, QJsonObject{{"format", 1}, {"points", QJsonArray{1, 2, 3}}});
        const QByteArray first = contentOf(path);
        // The line feed and four spaces are what QJsonDocument writes in its indented format;
        // compact output would fail here.
        QVERIFY(first.contains("\n    \"format\": 1")); // indented
        QCOMPARE(readCalibrationDocument(path, CalibrationFileKind::localArchive).value("format").toInt(), 1);

        // The second object is shorter than the first. Leftover bytes would break the parse below,
        // and merging would leave "points" in the result.
        writeCalibrationFile(path, QJsonObject{{"format", 2}});
        QCOMPARE(QJsonDocument::fromJson(contentOf(path)).object(), (QJsonObject{{"format", 2}}));
        // Nothing but the file is left in the folder.
        QCOMPARE(QDir(folder_ + "/nested/deeper").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"curve.json"});
    }

    void aFolderBlockedByAFileIsRefused() {
        // A plain file now stands where a parent folder is needed, so the folder for the
        // calibration file cannot be made.
        writeBytes(storage_.path() + "/blocked", "not a folder");
        storage_.useArchive(storage_.path() + "/blocked/calibrations");
        const QString path = calibrationFilePath(testsupport::bridgeChannel());
        QCOMPARE(messageOf<std::runtime_error>([&] { writeCalibrationFile(path, QJsonObject{{"format", 1}}); }),
                 QStringLiteral("无法创建标定文件夹"));
        // The refused write must not have replaced or emptied the file that is in the way.
        QCOMPARE(contentOf(storage_.path() + "/blocked"), QByteArray("not a folder"));
    }

    void aFailedSaveLeavesWhatWasThere() {
        // The target is a folder with content: the save-file cannot replace it.
        const QString path = folder_ + "/curve.json";
        // Writing "inside" below the path turns curve.json itself into a folder that is not empty.
        writeBytes(path + "/inside", "kept");
        QCOMPARE(messageOf<std::runtime_error>([&] { writeCalibrationFile(path, QJsonObject{{"format", 1}}); }),
                 QStringLiteral("标定文件保存失败"));
        QCOMPARE(contentOf(path + "/inside"), QByteArray("kept"));
        // The single entry is the folder named curve.json. Folders and hidden files are included
        // so that any remains of the failed save would be seen.
        QCOMPARE(QDir(folder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"curve.json"});
    }
};

QTEST_GUILESS_MAIN(CalibrationFilesTest)
#include "test_calibration_files.moc"
