// Runs the built program as a user would, offscreen, with its settings,
// data, configuration and runtime folders in a temporary home of the test.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

struct ProgramRun {
    int exitCode = -1;
    bool finished = false; // false: it did not end in time (and was killed), or crashed
    QByteArray standardOutput;
    QByteArray standardError;
};

// The JSON object a file holds; empty when it cannot be read.
QJsonObject readJsonFile(const QString& path);

// The lines of a stream that the program itself wrote (each starts with its
// name), without what the framework or a sanitizer may add.
QStringList programLines(const QByteArray& stream);

// The lines of a session log, in order; empty when the file cannot be read.
QList<QJsonObject> sessionLogLines(const QString& path);
// The "event" of each line.
QStringList sessionLogEvents(const QString& path);

class ProgramHome {
public:
    ProgramHome();
    QString path() const { return home_.path(); }
    QString configFolder() const { return home_.path() + QStringLiteral("/config"); }
    QString dataFolder() const { return home_.path() + QStringLiteral("/data"); }
    QString runtimeFolder() const { return home_.path() + QStringLiteral("/runtime"); }
    // The session logs the program's launches left.
    QString logsFolder() const { return dataFolder() + QStringLiteral("/TOVRIN/TovrinMeasurement/logs"); }
    QStringList sessionLogs() const;
    // A file directly in the home, where the self-tests are told to write.
    QString file(const QString& name) const { return home_.path() + QLatin1Char('/') + name; }
    // Points this process's own folders at the same home, so that it meets
    // the program on the same instance socket.
    void useInThisProcess() const;

    // The program's environment: the home's folders, the offscreen platform,
    // less the variables removed.
    QProcessEnvironment environment() const;
    // Later launches run without these variables, as on a system that does
    // not set them.
    void removeVariables(const QStringList& names) { removed_ += names; }
    // Later launches run with the variable set so.
    void setVariable(const QString& name, const QString& value) { set_.insert(name, value); }
    // Later launches show their windows on the X display named, and on no
    // other.
    void useX11Display(const QString& display) {
        removeVariables({QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")});
        setVariable(QStringLiteral("DISPLAY"), display);
    }
    // Later launches run without root's power to pass mode bits, so that a
    // folder closed to the user is closed to the program whoever runs the
    // tests.
    void withoutPowerOverFileModes() { powerless_ = true; }
    // Starts the program with arguments in this home; the caller waits.
    void start(QProcess& process, const QStringList& arguments) const;
    // Starts another executable in this home as the program is started.
    void start(QProcess& process, const QString& executable, const QStringList& arguments) const;
    // Runs the program to its end.
    ProgramRun run(const QStringList& arguments) const;

private:
    QTemporaryDir home_;
    QStringList removed_;
    QProcessEnvironment set_;
    bool powerless_ = false;
};

// Starts the program with the options and a file name in Latin-1
// ("caf\xE9.tov"), as a shell passes its bytes (a QProcess argument is
// text); its standard error goes to the terminal named, or to the
// process's pipe.
void startWithLatin1Name(const ProgramHome& home, QProcess& process, const QStringList& options,
                         const QString& errorTerminal);

// The one session log of a launch in the home; empty until the program made
// it.
QString onlyLog(const ProgramHome& home);

// Until the program's log shows the event, or the program has ended.
bool waitForEvent(const ProgramHome& home, QProcess& process, const QString& event);

// Until the recording the program writes holds blocks on disk (its writer
// puts a page there about once a second), or the program has ended. A signal
// sent at the log's "recording_started" may come before any sample reached
// the recording, which then rightly ends empty.
bool waitForRecordedBlocks(QProcess& process, const QString& path);

// Kills the program if it still runs.
void endProcess(QProcess& process);

// The recording is finished: its footer and tail index are there, and it
// holds blocks.
bool finishedWithBlocks(const QString& path);

} // namespace testsupport
