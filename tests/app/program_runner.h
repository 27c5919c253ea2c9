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

class ProgramHome {
public:
    ProgramHome();
    QString path() const { return home_.path(); }
    QString configFolder() const { return home_.path() + QStringLiteral("/config"); }
    QString dataFolder() const { return home_.path() + QStringLiteral("/data"); }
    QString runtimeFolder() const { return home_.path() + QStringLiteral("/runtime"); }
    // A file directly in the home, where the self-tests are told to write.
    QString file(const QString& name) const { return home_.path() + QLatin1Char('/') + name; }
    // Points this process's own folders at the same home, so that it meets
    // the program on the same instance socket.
    void useInThisProcess() const;

    QProcessEnvironment environment() const;
    // Starts the program with arguments in this home; the caller waits.
    void start(QProcess& process, const QStringList& arguments) const;
    // Runs the program to its end.
    ProgramRun run(const QStringList& arguments) const;

private:
    QTemporaryDir home_;
};

} // namespace testsupport
