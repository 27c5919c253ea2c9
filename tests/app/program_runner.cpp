/*
 * Starts the program in a temporary home and reads back what it leaves: its streams, exit code,
 * session logs and recordings. Each launch builds its environment anew from the home's settings,
 * so a change made on the home counts for later launches only. The waiting functions poll the
 * files on disk and the process state together, so a program that ends early stops the wait
 * instead of using up the limit.
 */
#include "program_runner.h"

#include "recording/recording_reader.h"
#include "tests/support/async_wait.h"
#include "tests/support/file_mode_powers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace testsupport {

namespace {

// Generous: a sanitizer build starts slowly on a busy machine. A program
// that waits for a click instead of ending runs into it and fails the test.
constexpr int kRunLimitMs = 120000;

} // namespace

QJsonObject readJsonFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList programLines(const QByteArray& stream) {
    QStringList lines;
    for (const QString& line : QString::fromLocal8Bit(stream).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("TovrinMeasurement: "))) {
            lines.append(line);
        }
    }
    return lines;
}

QList<QJsonObject> sessionLogLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<QJsonObject> lines;
    // The piece after the last newline is empty and skipped. A line only half written does not
    // parse and stays in the list as an empty object, whose event reads as an empty string.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            lines.append(QJsonDocument::fromJson(line).object());
        }
    }
    return lines;
}

QStringList sessionLogEvents(const QString& path) {
    QStringList events;
    for (const QJsonObject& line : sessionLogLines(path)) {
        events.append(line.value(QStringLiteral("event")).toString());
    }
    return events;
}

QStringList ProgramHome::sessionLogs() const {
    QStringList logs;
    for (const QString& name : QDir(logsFolder()).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        logs.append(logsFolder() + QLatin1Char('/') + name);
    }
    return logs;
}

ProgramHome::ProgramHome() {
    for (const QString& folder : {configFolder(), dataFolder(), runtimeFolder()}) {
        QDir().mkpath(folder);
    }
    // The XDG rules want the runtime folder open to its owner alone, and Qt checks this; mkpath
    // leaves the mode to the umask.
    QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void ProgramHome::useInThisProcess() const {
    const QProcessEnvironment own = environment();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(name, own.value(QString::fromLatin1(name)).toUtf8());
    }
}

QProcessEnvironment ProgramHome::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Leaks of the libraries the program uses, not of its own (a leak
    // checker only reads this in a sanitizer build).
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                        QStringLiteral("suppressions=") + QStringLiteral(TOVRIN_LSAN_SUPPRESSIONS));
    // The order decides: removals take out inherited values and the defaults above, then the set
    // variables go in, so a name both removed and set ends up set. useX11Display() needs the
    // removal to come after the offscreen default.
    for (const QString& name : removed_) {
        environment.remove(name);
    }
    environment.insert(set_);
    return environment;
}

void ProgramHome::start(QProcess& process, const QStringList& arguments) const {
    start(process, QStringLiteral(TOVRIN_PROGRAM_PATH), arguments);
}

void ProgramHome::start(QProcess& process, const QString& executable, const QStringList& arguments) const {
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(path());
    if (powerless_) {
        // Runs in the child between fork and exec, so the test process keeps its own powers.
        process.setChildProcessModifier(&dropPowerOverFileModesInChild);
    }
    process.start(executable, arguments);
}

ProgramRun ProgramHome::run(const QStringList& arguments) const {
    QProcess process;
    start(process, arguments);
    ProgramRun result;
    // A crash ends the wait but not normally, so finished is false for it as for a timeout. The
    // exit code means something only when finished is true.
    result.finished = process.waitForFinished(kRunLimitMs) && process.exitStatus() == QProcess::NormalExit;
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

void startWithLatin1Name(const ProgramHome& home, QProcess& process, const QStringList& options,
                         const QString& errorTerminal) {
    process.setProcessEnvironment(home.environment());
    process.setWorkingDirectory(home.path());
    // The shell's printf turns octal 351 into the single byte 0xE9. exec puts the program in the
    // shell's place, so the process's id and the signals sent to it are the program's own.
    const QString script = errorTerminal.isEmpty() ? QStringLiteral(R"sh(exec "$@" "$(printf 'caf\351.tov')")sh")
                                                   : QStringLiteral(R"sh(exec "$@" "$(printf 'caf\351.tov')" 2>"%1")sh")
                                                         .arg(errorTerminal);
    process.start(QStringLiteral("/bin/sh"),
                  QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"), QStringLiteral(TOVRIN_PROGRAM_PATH)} +
                      options);
}

QString onlyLog(const ProgramHome& home) {
    const QStringList logs = home.sessionLogs();
    // Two or more logs give an empty path just as none does, and waitForEvent() then sees no
    // events.
    return logs.size() == 1 ? logs.front() : QString();
}

bool waitForEvent(const ProgramHome& home, QProcess& process, const QString& event) {
    const auto logged = [&] { return sessionLogEvents(onlyLog(home)).contains(event); };
    static_cast<void>(QTest::qWaitFor([&] { return logged() || process.state() == QProcess::NotRunning; },
                                      tovrin::test::kAsyncLimitMs));
    // Looks once more, since the wait also stops when the program ends: an event logged just
    // before that end still counts.
    return logged();
}

void endProcess(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

bool waitForRecordedBlocks(QProcess& process, const QString& path) {
    const auto holdsBlocks = [&path] {
        try {
            return !tovrin::readRecording(path.toStdString()).blocks.empty();
        } catch (const std::exception&) {
            return false; // not yet past its metadata, or a page half written
        }
    };
    static_cast<void>(QTest::qWaitFor([&] { return holdsBlocks() || process.state() == QProcess::NotRunning; },
                                      tovrin::test::kAsyncLimitMs));
    // Unlike waitForEvent(), this needs the program still running, so a caller can go on to signal
    // it.
    return process.state() == QProcess::Running && holdsBlocks();
}

bool finishedWithBlocks(const QString& path) {
    try {
        tovrin::RecordingReader reader(path.toStdString());
        const tovrin::RecordingScanResult scan = tovrin::readRecording(path.toStdString());
        // A tail index alone does not show that the blocks read back, so the whole file is scanned
        // as well.
        return reader.loadTailIndex().has_value() && scan.complete && !scan.blocks.empty();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace testsupport
