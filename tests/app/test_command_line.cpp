// The command line through the built program, as a user or a script runs
// it: every exit code, the validation order and the texts on standard
// output and standard error.
#include "tests/support/async_wait.h"
#include "program_runner.h"

#include "app/instance_handoff.h"
#include "tests/desktop/controller/replay_recordings.h"

#include <QDirIterator>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;

namespace {

// Launches the built program in a ProgramHome made anew for each data row, so rows share no files
// or settings. Runs that end by themselves go through home.run and are judged by exit code and
// output. The handoff test works the other way round: this process plays the instance already
// running, so it has to enter the home, listen, and only then start the program without blocking
// its own event loop.
const QByteArray kVersionLine = "TovrinMeasurement 1.6.2\n";
const QByteArray kConflictLine = "Opening a recording cannot be combined with acquisition/workspace options.";
const QByteArray kLanguageLine = "Unsupported interface language";
const QByteArray kThemeLine = "Unsupported interface theme (expected light or dark)";

// Collects files at every depth. Hidden is needed so that files whose names begin with a dot count
// too; directories by themselves are not listed.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    return files;
}

// An empty expected line means the row expects nothing in particular, so it passes whatever the
// text is. Otherwise a whole line must match: "Unsupported interface language: fr" would not
// satisfy kLanguageLine.
bool hasLine(const QByteArray& text, const QByteArray& line) {
    return line.isEmpty() || text.split('\n').contains(line);
}

// The file goes directly into the home's folder, so that the rows can name it by its bare name.
void writeRecordingIn(const ProgramHome& home, const QString& name) {
    writeRecording(home.path() + QLatin1Char('/') + name, {ratiometricBridge()}, {rampBlock(0, 200)});
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void loneVersionRequestTouchesNothing_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("-v") << QStringLiteral("-v");
        QTest::newRow("--version") << QStringLiteral("--version");
    }
    void loneVersionRequestTouchesNothing() {
        QFETCH(QString, option);
        ProgramHome home;
        const ProgramRun run = home.run({option});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, kVersionLine);
        QCOMPARE(run.standardError, QByteArray());
        // This relies on ProgramHome leaving no file of its own in the folder: anything found here
        // was written by the launch.
        QCOMPARE(filesUnder(home.path()), QStringList());
    }

    void launchEndsWithItsExitCode_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // Looked for anywhere in standard output, while errorLine must be a full line. With both
        // empty, a row checks the exit code alone.
        QTest::addColumn<QByteArray>("outputText");
        QTest::addColumn<QByteArray>("errorLine");
        const QByteArray none;
        QTest::newRow("version with a recording") << QStringList{"-v", "rec.tov"} << 0 << kVersionLine << none;
        // The expected text spans a line break, so the row also pins where the help wraps and how
        // far it indents.
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << QByteArray("serial port\n                                     (/dev/ttyACM*)\n") << none;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 1 << none
                                        << QByteArray("TovrinMeasurement: Unknown option 'frobnicate'.");
        QTest::newRow("missing value") << QStringList{"--theme"} << 1 << none
                                       << QByteArray("TovrinMeasurement: Missing value after '--theme'.");
        // The usage text is expected on standard output even though the launch fails with 1.
        QTest::newRow("two recordings") << QStringList{"rec.tov", "other.tov"} << 1
                                        << QByteArray(" [options] [recording.tov]\n") << none;

        // Each entry is an option followed by its value, if it takes one; the first element also
        // names the row.
        const QList<QStringList> acquisitionOrWorkspace = {
            {"--connect-vmt620"},         {"--record-hardware", "hw.tov"}, {"--verify-sensor-settings", "report.json"},
            {"--simulate-multi"},         {"--record-demo", "demo.tov"},   {"--screenshot", "shot.png"},
            {"--config-screenshot", "c.png"}, {"--configure"},             {"--calibration"}};
        for (const QStringList& option : acquisitionOrWorkspace) {
            QTest::addRow("recording with %s", qPrintable(option.front()))
                << (QStringList{"rec.tov"} + option) << 13 << none << kConflictLine;
        }
        // "EN" alone ends with 14, as the next row shows, so 13 here proves that the conflict is
        // checked before the language.
        QTest::newRow("conflict before a bad language") << QStringList{"--language", "EN", "--configure", "rec.tov"}
                                                        << 13 << none << kConflictLine;
        QTest::newRow("language in capitals") << QStringList{"--language", "EN"} << 14 << none << kLanguageLine;
        QTest::newRow("language with blanks") << QStringList{"--language", " en"} << 14 << none << kLanguageLine;
        QTest::newRow("unknown theme") << QStringList{"--theme", "purple"} << 15 << none << kThemeLine;
        // Both values are bad; 14 rather than 15 shows that the language is checked first.
        QTest::newRow("bad language before bad theme") << QStringList{"--language", "fr", "--theme", "purple"} << 14
                                                       << none << kLanguageLine;
        // Trying /dev/null as the port would end with 5, as in the "instrument not connected" row,
        // so 4 shows that the combination is refused earlier.
        QTest::newRow("hardware with the simulator, before any port")
            << QStringList{"--connect-vmt620", "--simulate-multi", "--vmt620-port", "/dev/null"} << 4 << none << none;
        QTest::newRow("hardware recording with the demo")
            << QStringList{"--record-hardware", "hw.tov", "--record-demo", "demo.tov"} << 4 << none << none;
        QTest::newRow("instrument not connected") << QStringList{"--connect-vmt620", "--vmt620-port", "/dev/null"} << 5
                                                  << none << none;
        // The test writes only rec.tov and rec.tov.bak, so missing.tov does not exist. A dialog
        // waiting for an answer would keep the run from finishing.
        QTest::newRow("unreadable recording, unattended, no dialog")
            << QStringList{"--startup-screenshot", "shot.png", "missing.tov"} << 13 << none << none;
        // A recording is known by its first bytes, whatever its name.
        QTest::newRow("recording with a suffix after .tov, unattended")
            << QStringList{"--startup-screenshot", "shot.png", "rec.tov.bak"} << 0 << none << none;
    }
    void launchEndsWithItsExitCode() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, outputText);
        QFETCH(QByteArray, errorLine);
        ProgramHome home;
        writeRecordingIn(home, QStringLiteral("rec.tov"));
        writeRecordingIn(home, QStringLiteral("rec.tov.bak"));
        const ProgramRun run = home.run(arguments);
        // Checked before the exit code, which means nothing for a run that did not end.
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.standardOutput.contains(outputText), run.standardOutput.constData());
        QVERIFY2(hasLine(run.standardError, errorLine), run.standardError.constData());
    }

    // Launches that pass every check reach the user's running instance,
    // which takes their recording, and end there.
    void acceptedLaunchesHandTheirRecordingOver_data() {
        QTest::addColumn<QStringList>("options");
        // An invalid QVariant means that no settings file is written at all.
        QTest::addColumn<QVariant>("savedLanguage");
        // A theme may carry blanks and capitals, whereas the language " en" is refused with 14.
        QTest::newRow("theme with blanks and capitals") << QStringList{"--theme", " Dark "} << QVariant();
        QTest::newRow("light theme") << QStringList{"--theme", "LIGHT"} << QVariant();
        QTest::newRow("each language") << QStringList{"--language", "zh_TW"} << QVariant();
        // A saved "fr" must not stop the launch, although "fr" given with --language ends with 14.
        QTest::newRow("saved language unknown: simplified Chinese") << QStringList{} << QVariant(QStringLiteral("fr"));
        QTest::newRow("options a recording allows")
            << QStringList{"--no-auto-connect", "--language", "en", "--vmt620-port", "/dev/null"} << QVariant();
    }
    void acceptedLaunchesHandTheirRecordingOver() {
        QFETCH(QStringList, options);
        QFETCH(QVariant, savedLanguage);
        ProgramHome home;
        // Comes before the server is created, so that this process and the launched program look
        // for the running instance in the same home.
        home.useInThisProcess();
        writeRecordingIn(home, QStringLiteral("rec.tov"));
        // The block ends the life of the QSettings object, whose destructor writes the value to
        // disk before the program starts and reads it.
        if (savedLanguage.isValid()) {
            QSettings settings(home.configFolder() + QStringLiteral("/TOVRIN/TovrinMeasurement.conf"),
                               QSettings::IniFormat);
            settings.setValue(QStringLiteral("ui/language"), savedLanguage);
        }
        // Declared before the server, whose handler holds a reference to it, and so destroyed
        // after it.
        QStringList received;
        tovrin::desktop::InstanceHandoffServer running(
            [&](const QString& path) {
                received.append(path);
                return std::optional<int>(0);
            },
            nullptr);
        QVERIFY(running.listen());

        QProcess process;
        // Connected before the start, so that even a very quick exit is counted.
        QSignalSpy finished(&process, &QProcess::finished);
        home.start(process, options + QStringList{QStringLiteral("rec.tov")});
        // Waits up to two minutes while running the event loop, which lets the server in this same
        // thread answer the launch. A blocking wait would hold up both sides.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 120000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The argument was the bare name, yet the full path must arrive, and exactly once. The
        // comparison is retried because the handler's call and the process's end are separate
        // events.
        TOVRIN_TRY_COMPARE(received, QStringList{home.path() + QStringLiteral("/rec.tov")});
    }
};

QTEST_MAIN(CommandLineTest)
#include "test_command_line.moc"
