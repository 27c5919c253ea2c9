// The repository's own commands run as a user runs them, each on a small
// tree of its own: scripts/run.sh from another folder and what it says of
// its build, the layer check, and the package's script that has udev apply
// the instrument's rule.
#include "program_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// This checkout's root: the tests set TOVRIN_TEST_DATA to tests/app.
QString sourceRoot() {
    const QString testData = qEnvironmentVariable("TOVRIN_TEST_DATA");
    return testData.isEmpty() ? QString() : QDir(testData + QStringLiteral("/../..")).canonicalPath();
}

bool writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return false;
    }
    file.close();
    if (executable) {
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    return true;
}

bool copyScript(const QString& name, const QString& tree) {
    QFile source(sourceRoot() + QStringLiteral("/scripts/") + name);
    return source.open(QIODevice::ReadOnly) && writeFile(tree + QStringLiteral("/scripts/") + name, source.readAll(), true);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ScriptRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

ScriptRun runScript(const QString& script, const QStringList& arguments, const QString& folder,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(script, arguments);
    ScriptRun run;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// A checkout with run.sh, a package installer that only notes its call, and
// a build whose program is the script given. As in the project, the build
// globs its sources (ninja checks the folder on every build), and it has one
// step, step.sh, run again when that file changes.
bool makeRunTree(const QString& tree, const QByteArray& program) {
    return copyScript(QStringLiteral("run.sh"), tree) &&
           writeFile(tree + QStringLiteral("/scripts/install-deps.sh"),
                     "#!/bin/sh\necho \"installed$*\" >> \"$(dirname \"$0\")/../calls.log\"\n", true) &&
           writeFile(tree + QStringLiteral("/program"), program) &&
           writeFile(tree + QStringLiteral("/step.sh"), "exit 0\n") &&
           writeFile(tree + QStringLiteral("/CMakePresets.json"), R"({
  "version": 6,
  "configurePresets": [
    {"name": "relwithdebinfo", "generator": "Ninja", "binaryDir": "${sourceDir}/build/relwithdebinfo"}
  ],
  "buildPresets": [{"name": "relwithdebinfo", "configurePreset": "relwithdebinfo"}]
}
)") &&
           writeFile(tree + QStringLiteral("/CMakeLists.txt"), R"(cmake_minimum_required(VERSION 3.25)
project(RunTree LANGUAGES NONE)
file(APPEND "${CMAKE_SOURCE_DIR}/calls.log" "configured\n")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/app")
file(COPY_FILE "${CMAKE_SOURCE_DIR}/program" "${CMAKE_BINARY_DIR}/app/TovrinMeasurement")
file(CHMOD "${CMAKE_BINARY_DIR}/app/TovrinMeasurement" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(GLOB steps CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/step*.sh")
add_custom_command(OUTPUT step.stamp COMMAND sh "${CMAKE_SOURCE_DIR}/step.sh" COMMAND "${CMAKE_COMMAND}" -E touch step.stamp
                   DEPENDS ${steps} COMMENT "Running the build step")
add_custom_target(TovrinMeasurement DEPENDS step.stamp)
)");
}

// A program that prints the folder it runs in and its arguments.
const QByteArray kEchoProgram = "#!/bin/sh\npwd\nfor argument in \"$@\"; do echo \"$argument\"; done\n";

// A layer tree: four layers, and files whose includes go down the order
// unless a row puts one against it.
bool makeLayerTree(const QString& tree, bool violations) {
    QByteArray many;
    for (int i = 0; i < 400; ++i) {
        many += "#include \"core/a.h\"\n#include <vector>\n";
    }
    return writeFile(tree + QStringLiteral("/CMakeLists.txt"),
                     "project(Layers)\nset(TOVRIN_LAYERS\n  core\n  sources/vmt620\n  sources\n  app)\n") &&
           copyScript(QStringLiteral("check-layers.sh"), tree) &&
           writeFile(tree + QStringLiteral("/core/a.h"),
                     violations ? "#pragma once\n  #  include \"app/b.h\"\n" : "#pragma once\n#include <string>\n") &&
           writeFile(tree + QStringLiteral("/sources/vmt620/x.h"),
                     violations ? "#include \"sources/y.h\" // above\n" : "#include \"core/a.h\"\n") &&
           writeFile(tree + QStringLiteral("/sources/y.h"), "#include \"sources/vmt620/x.h\"\n#include \"y_part.h\"\n") &&
           writeFile(tree + QStringLiteral("/app/b.h"), "#include <QtWidgets>\n#include \"sources/y.h\"\n") &&
           writeFile(tree + QStringLiteral("/app/c.cpp"), many) &&
           // Not a layer's file: tests may include anything.
           writeFile(tree + QStringLiteral("/tests/t.cpp"), "#include \"app/b.h\"\n");
}

// The test entries that run one program with a share of its rows each, as
// ctest lists them: per program, the environments of its entries.
QMap<QString, QList<QStringList>> sharedTestEntries() {
    QProcess ctest;
    ctest.start(QStringLiteral("ctest"), {QStringLiteral("--test-dir"), QStringLiteral(TOVRIN_BUILD_DIR),
                                          QStringLiteral("--show-only=json-v1")});
    QMap<QString, QList<QStringList>> entries;
    if (!ctest.waitForFinished(60000)) {
        return entries;
    }
    const QJsonArray tests = QJsonDocument::fromJson(ctest.readAllStandardOutput())[QLatin1String("tests")].toArray();
    for (const QJsonValue& test : tests) {
        for (const QJsonValue& property : test[QLatin1String("properties")].toArray()) {
            if (property[QLatin1String("name")] != QLatin1String("ENVIRONMENT")) {
                continue;
            }
            QStringList environment;
            for (const QJsonValue& variable : property[QLatin1String("value")].toArray()) {
                environment << variable.toString();
            }
            if (!environment.filter(QStringLiteral("TOVRIN_TEST_ROW_SHARE=")).isEmpty()) {
                entries[test[QLatin1String("command")][0].toString()] << environment;
            }
        }
    }
    return entries;
}

// The rows a Qt Test program runs in the environment, one "class function
// row" line each.
QStringList listedRows(const QString& program, const QStringList& environment) {
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.remove(QStringLiteral("TOVRIN_TEST_ROW_SHARE"));
    for (const QString& variable : environment) {
        variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    }
    process.setProcessEnvironment(variables);
    process.start(program, {QStringLiteral("-datatags")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class ScriptsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(!sourceRoot().isEmpty(), "TOVRIN_TEST_DATA names this tests folder");
        if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("ninja")).isEmpty()) {
            QSKIP("cmake and ninja build the project: scripts/install-deps.sh installs them");
        }
    }

    // Relative paths name the caller's files; the package check and the
    // configure run the first time and again only when what they depend on
    // changed.
    void runScriptWorksFromTheCallersFolder() {
        QTemporaryDir tree;
        QTemporaryDir caller;
        QVERIFY(makeRunTree(tree.path(), kEchoProgram));
        const QString script = tree.path() + QStringLiteral("/scripts/run.sh");
        const QString log = tree.path() + QStringLiteral("/calls.log");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QStringList arguments{QStringLiteral("--record-demo"), QStringLiteral("out.tov"),
                                    QStringLiteral("two words.tov")};

        ScriptRun first = runScript(script, arguments, caller.path(), environment);
        QVERIFY2(first.exitCode == 0, first.errors.constData());
        const QByteArray expected = QDir(caller.path()).canonicalPath().toUtf8() + "\n--record-demo\nout.tov\ntwo words.tov\n";
        QCOMPARE(first.output, expected);
        QCOMPARE(readFile(log), QByteArray("installed\nconfigured\n"));

        ScriptRun again = runScript(script, arguments, caller.path(), environment);
        QVERIFY2(again.exitCode == 0, again.errors.constData());
        QCOMPARE(again.output, expected);
        QCOMPARE(readFile(log), QByteArray("installed\nconfigured\n")); // the build was current

        // A changed package list is installed and configured for.
        QFile packages(tree.path() + QStringLiteral("/scripts/install-deps.sh"));
        QVERIFY(packages.open(QIODevice::ReadWrite));
        QVERIFY(packages.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        packages.close();
        ScriptRun changed = runScript(script, arguments, caller.path(), environment);
        QVERIFY2(changed.exitCode == 0, changed.errors.constData());
        QCOMPARE(readFile(log), QByteArray("installed\nconfigured\ninstalled\nconfigured\n"));
    }

    // Called through a symbolic link in another folder (a ~/bin, say), run.sh
    // still builds and starts its own checkout's program.
    void runScriptWorksThroughALink() {
        QTemporaryDir tree;
        QTemporaryDir bin;
        QVERIFY(makeRunTree(tree.path(), kEchoProgram));
        const QString link = bin.path() + QStringLiteral("/tovrin");
        QVERIFY(QFile::link(tree.path() + QStringLiteral("/scripts/run.sh"), link));

        const ScriptRun run = runScript(link, {QStringLiteral("--version")}, bin.path());

        QVERIFY2(run.exitCode == 0, run.errors.constData());
        QCOMPARE(run.output, QDir(bin.path()).canonicalPath().toUtf8() + "\n--version\n");
        QCOMPARE(readFile(tree.path() + QStringLiteral("/calls.log")), QByteArray("installed\nconfigured\n"));
    }

    // Without a display run.sh starts the program as it is, which chooses:
    // a self-test runs offscreen, a window launch ends with 16 instead of
    // running unseen.
    void runScriptLeavesTheDisplayToTheProgram_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");
        QTest::newRow("window") << QStringList{} << 16
                                << QStringLiteral("TovrinMeasurement: 没有显示器（DISPLAY 和 WAYLAND_DISPLAY 均为空），无法显示窗口");
        QTest::newRow("self-test") << QStringList{QStringLiteral("--record-demo"), QStringLiteral("demo.tov")} << 0
                                   << QStringLiteral("TovrinMeasurement: 自检通过，已写入 demo.tov");
    }
    void runScriptLeavesTheDisplayToTheProgram() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        QTemporaryDir tree;
        QVERIFY(makeRunTree(tree.path(), "#!/bin/sh\nexec '" TOVRIN_PROGRAM_PATH "' \"$@\"\n"));
        testsupport::ProgramHome home;
        home.removeVariables({QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                              QStringLiteral("QT_QPA_PLATFORM")});

        const ScriptRun run =
            runScript(tree.path() + QStringLiteral("/scripts/run.sh"), arguments, home.path(), home.environment());

        QCOMPARE(run.exitCode, exitCode);
        const QStringList said = testsupport::programLines(exitCode == 0 ? run.output : run.errors);
        QVERIFY2(said.size() == 1 && said.front().startsWith(line), run.errors.constData());
    }

    // A start with nothing to build says nothing of the build; one that
    // builds shows it, and a build that fails says why and starts nothing.
    void runScriptSpeaksOfTheBuildOnlyWhenItBuilds_data() {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("nothing to build") << QByteArray() << 0 << QByteArray();
        QTest::newRow("a changed step") << QByteArray("echo step done\n") << 0 << QByteArray("step done\n");
        QTest::newRow("a failing step") << QByteArray("echo 'step: no room left' >&2\nexit 1\n") << 1
                                        << QByteArray("step: no room left\n");
    }
    void runScriptSpeaksOfTheBuildOnlyWhenItBuilds() {
        QFETCH(QByteArray, step);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        QTemporaryDir tree;
        QTemporaryDir caller;
        QVERIFY(makeRunTree(tree.path(), kEchoProgram));
        const QString script = tree.path() + QStringLiteral("/scripts/run.sh");
        const ScriptRun first = runScript(script, {QStringLiteral("--version")}, caller.path());
        QVERIFY2(first.exitCode == 0, first.errors.constData());
        QVERIFY2(first.errors.contains("Running the build step"), first.errors.constData());
        if (!step.isEmpty()) {
            QVERIFY(writeFile(tree.path() + QStringLiteral("/step.sh"), step));
        }

        const ScriptRun again = runScript(script, {QStringLiteral("--version")}, caller.path());

        QCOMPARE(again.exitCode, exitCode);
        if (said.isEmpty()) {
            QCOMPARE(again.errors, QByteArray());
        } else {
            QVERIFY2(again.errors.contains("Running the build step") && again.errors.contains(said),
                     again.errors.constData());
        }
        // The program starts after a build that succeeded, and only then.
        QCOMPARE(again.output.isEmpty(), exitCode != 0);
    }

    // A long table split into several test entries, so that the test
    // command spreads it over the cores, still runs each of its rows: every
    // row the program runs on its own runs in one entry, or in every entry
    // where the check's rows are not shared out, and each entry runs fewer.
    void testEntriesShareOutEveryRowOnce_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QList<QStringList>>("entries");
        const QMap<QString, QList<QStringList>> shared = sharedTestEntries();
        for (auto program = shared.cbegin(); program != shared.cend(); ++program) {
            QTest::newRow(qPrintable(QFileInfo(program.key()).fileName())) << program.key() << program.value();
        }
        if (shared.isEmpty()) {
            QTest::newRow("none listed") << QString() << QList<QStringList>();
        }
    }
    void testEntriesShareOutEveryRowOnce() {
        QFETCH(QString, program);
        QFETCH(QList<QStringList>, entries);
        QVERIFY2(!program.isEmpty(), "ctest lists no test entry that runs a share of its program's rows");
        if (!QFileInfo(program).isExecutable()) {
            QSKIP(qPrintable(program + QStringLiteral(" is not built")));
        }
        QStringList ownEnvironment = entries.front();
        ownEnvironment.removeIf([](const QString& variable) { return variable.startsWith(u"TOVRIN_TEST_ROW_SHARE="); });
        const QStringList whole = listedRows(program, ownEnvironment);
        QVERIFY2(!whole.isEmpty(), qPrintable(program));
        QMap<QString, int> runs;
        for (const QStringList& environment : entries) {
            const QStringList share = listedRows(program, environment);
            QVERIFY2(!share.isEmpty() && share.size() < whole.size(), qPrintable(environment.join(u' ')));
            for (const QString& row : share) {
                ++runs[row];
            }
        }
        QStringList faults;
        for (const QString& row : whole) {
            if (runs.value(row) != 1 && runs.value(row) != entries.size()) {
                faults << QStringLiteral("%1 runs in %2 of %3 entries").arg(row).arg(runs.value(row)).arg(entries.size());
            }
            runs.remove(row);
        }
        faults << runs.keys();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void layerCheckReadsEveryFileInOnePass_data() {
        QTest::addColumn<bool>("violations");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("includes go down the order")
            << false << 0 << QByteArray("check-layers: 4 layers, every include goes down the order\n");
        QTest::newRow("includes against the order")
            << true << 1
            << QByteArray("core/a.h: includes app/b.h, from layer app above core\n"
                          "sources/vmt620/x.h: includes sources/y.h, from layer sources above sources/vmt620\n"
                          "check-layers: 2 include(s) against the layer order\n");
    }
    void layerCheckReadsEveryFileInOnePass() {
        QFETCH(bool, violations);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QTemporaryDir tree;
        QTemporaryDir tools;
        QVERIFY(makeLayerTree(tree.path(), violations));
        // A dirname that counts its calls: a process per include line made
        // the check take minutes on a busy machine.
        const QString dirname = QStandardPaths::findExecutable(QStringLiteral("dirname"));
        QVERIFY(!dirname.isEmpty());
        const QString calls = tools.path() + QStringLiteral("/dirname.calls");
        QVERIFY(writeFile(tools.path() + QStringLiteral("/dirname"),
                          "#!/bin/sh\necho call >> '" + calls.toUtf8() + "'\nexec '" + dirname.toUtf8() + "' \"$@\"\n",
                          true));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), tools.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));

        const ScriptRun run =
            runScript(tree.path() + QStringLiteral("/scripts/check-layers.sh"), {}, tools.path(), environment);
        QCOMPARE(run.output, output);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(readFile(calls).count('\n') <= 1, readFile(calls).constData());
    }

    // After installing, udev reads the rule again and applies it to a plugged
    // instrument, when udev runs; nothing happens on other calls.
    void packageHasUdevApplyTheRule_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("udevRuns");
        QTest::addColumn<QByteArray>("calls");
        const QByteArray ping("control --ping\n");
        QTest::newRow("installed") << "configure" << true
                                   << ping + "control --reload-rules\n"
                                             "trigger --action=change --subsystem-match=tty --subsystem-match=usb\n";
        QTest::newRow("installed without a running udev") << "configure" << false << ping;
        QTest::newRow("an upgrade given up") << "abort-upgrade" << true << QByteArray();
    }
    void packageHasUdevApplyTheRule() {
        QFETCH(QString, step);
        QFETCH(bool, udevRuns);
        QFETCH(QByteArray, calls);
        QTemporaryDir tools;
        const QString log = tools.path() + QStringLiteral("/udevadm.calls");
        QVERIFY(writeFile(tools.path() + QStringLiteral("/udevadm"),
                          "#!/bin/sh\necho \"$*\" >> '" + log.toUtf8() + "'\n" +
                              (udevRuns ? QByteArray("exit 0\n") : QByteArray("[ \"$2\" != --ping ]\n")),
                          true));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), tools.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        const ScriptRun run =
            runScript(sourceRoot() + QStringLiteral("/packaging/deb/postinst"), {step}, tools.path(), environment);
        QVERIFY2(run.exitCode == 0, run.errors.constData());
        QCOMPARE(readFile(log), calls);
    }
};

QTEST_MAIN(ScriptsTest)
#include "test_scripts.moc"
