#pragma once

// The lines the program leaves on the terminal: as it ends, why it ends with
// a non-zero code (standard error) or what a passing self-test wrote
// (standard output), and a notice on how the launch runs (standard error).
// Each line starts with the program's name, as the command-line errors do,
// so that a script's log shows who said it.

#include <QByteArray>
#include <QString>

namespace tovrin::desktop {

// "TovrinMeasurement: <text>" and a line feed.
QByteArray terminalLine(const QString& text);

// The reason on standard error.
void sayWhyItEnds(const QString& reason);

// That the self-test passed and the files it wrote, on standard output.
void sayWhatWasWritten(const QString& written);

// A notice on standard error that does not end the launch.
void sayNotice(const QString& notice);

} // namespace tovrin::desktop
