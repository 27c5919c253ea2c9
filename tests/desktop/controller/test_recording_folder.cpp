// The folder recordings start in: the user's documents folder as the
// desktop names it, made when missing, and never a folder of another name.
#include "desktop/controller/recording_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tovrin::desktop;

class RecordingFolderTest : public QObject {
    Q_OBJECT

private slots:
    // The documents folder as user-dirs.dirs names it, in the bytes of its
    // name. One whose name is not UTF-8 would be read with U+FFFD in it:
    // making that would make a twin and leave the user's folder empty, so
    // the home folder is offered, with the reason.
    void theDocumentsFolderOrTheHomeWithItsReason_data() {
        QTest::addColumn<QByteArray>("name");  // under the home
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("used");
        QTest::newRow("UTF-8, present") << QByteArray("Dokumente \xC3\xA9") << true << true;
        QTest::newRow("UTF-8, missing: made") << QByteArray("Dokumente") << false << true;
        QTest::newRow("Latin-1, present") << QByteArray("Dokumente \xE9") << true << false;
        QTest::newRow("Latin-1, missing") << QByteArray("Dokumente \xE9") << false << false;
    }
    void theDocumentsFolderOrTheHomeWithItsReason() {
        QFETCH(QByteArray, name);
        QFETCH(bool, present);
        QFETCH(bool, used);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray homeBytes = QFile::encodeName(home.path());
        const QByteArray folderBytes = homeBytes + '/' + name;
        if (present) {
            QVERIFY(::mkdir(folderBytes.constData(), 0700) == 0);
        }
        QFile dirs(home.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/" + name + "\"\n");
        dirs.close();
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", homeBytes);
        qputenv("XDG_CONFIG_HOME", homeBytes);
        QString why = QStringLiteral("(not set)");
        const QString folder = defaultRecordingFolder(&why);
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);

        QCOMPARE(QFile::encodeName(folder), used ? folderBytes : homeBytes);
        QCOMPARE(why, used ? QString() : QStringLiteral("文档文件夹的名称不是 UTF-8 编码，无法按原样使用；从主文件夹开始。"));
        // Nothing of another name was made beside the user's folder.
        const QStringList made = QDir(home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : made) {
            QVERIFY2(!entry.contains(QChar::ReplacementCharacter), qPrintable(entry));
        }
        QCOMPARE(::access(folderBytes.constData(), F_OK) == 0, present || used);
    }
};

QTEST_MAIN(RecordingFolderTest)
#include "test_recording_folder.moc"
