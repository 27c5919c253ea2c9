// Which launches switch the automatic instrument discovery on.
#include "app/launch/command_line.h"

#include <QtTest>

using namespace tovrin::desktop;

// Parses command lines in memory and checks two results: the yes or no on automatic discovery, and
// the text of the help. Both tests register the options on a fresh parser first, since parsing and
// help text depend on that. No window or instrument is set up here. The discovery test is driven
// by a table whose rows pair arguments with the expected answer.
class LaunchRulesTest : public QObject {
    Q_OBJECT

private slots:
    void automaticDiscovery_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("fileOpenWaited");
        QTest::addColumn<bool>("discovers");
        QTest::newRow("plain launch") << QStringList{} << false << true;
        // Same empty arguments as the plain launch, so the waiting request alone must turn
        // discovery off.
        QTest::newRow("desktop request waiting at start") << QStringList{} << true << false;
        QTest::newRow("recording named") << QStringList{"a.tov"} << false << false;
        QTest::newRow("workspace options") << QStringList{"--configure", "--calibration"} << false << true;
        QTest::newRow("startup check") << QStringList{"--startup-screenshot", "s.png"} << false << true;
        QTest::newRow("theme and language") << QStringList{"--theme", "dark", "--language", "en"} << false << true;
        // Each of these options must turn discovery off by itself. Those that take a value carry
        // one, because parsing fails on a missing value. The option also names its row.
        for (const QStringList& option :
             QList<QStringList>{{"--no-auto-connect"},
                                {"--simulate-multi"},
                                {"--record-demo", "d.tov"},
                                {"--screenshot", "s.png"},
                                {"--config-screenshot", "c.png"},
                                {"--connect-vmt620"},
                                {"--record-hardware", "h.tov"},
                                {"--verify-sensor-settings", "r.json"}}) {
            QTest::addRow("%s", qPrintable(option.front())) << option << false << false;
        }
    }
    void automaticDiscovery() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, fileOpenWaited);
        QFETCH(bool, discovers);
        QCommandLineParser parser;
        const CommandLineOptions options;
        addCommandLineOptions(parser, options);
        // The first list entry is taken as the program name and skipped, so without it the row's
        // first argument would be lost. An unknown option makes parse return false instead of
        // ending the process.
        QVERIFY(parser.parse(QStringList{QStringLiteral("TovrinMeasurement")} + arguments));
        QCOMPARE(wantsAutoConnect(readLaunchRequest(parser, options), fileOpenWaited), discovers);
    }

    void helpListsTheOptionsInOrder() {
        QCommandLineParser parser;
        const CommandLineOptions options;
        addCommandLineOptions(parser, options);
        const QString help = parser.helpText();
        QStringList order;
        for (const char* name :
             {"-h, --help", "-v, --version", "--language <code>", "--theme <mode>", "--simulate-multi",
              "--no-auto-connect", "--configure", "--calibration", "--screenshot <path>", "--startup-screenshot <path>",
              "--config-screenshot <path>", "--record-demo <path>", "--connect-vmt620", "--vmt620-port <port>",
              "--verify-sensor-settings <report>", "--record-hardware <path>",
              "Open a .tov recording in replay analysis"}) {
            // Presence is checked first because indexOf gives -1 for a missing text, which would
            // pass as coming before its successor below.
            QVERIFY2(help.contains(QLatin1String(name)), name);
            order.append(QLatin1String(name));
        }
        for (qsizetype i = 1; i < order.size(); ++i) {
            QVERIFY2(help.indexOf(order[i - 1]) < help.indexOf(order[i]), qPrintable(order[i]));
        }
        QVERIFY(help.contains(QLatin1String("[options] [recording.tov]")));
    }
};

QTEST_MAIN(LaunchRulesTest)
#include "test_launch_rules.moc"
