#pragma once

// The options that Qt itself takes from the command line of every Qt
// program (-platform, -style, -reverse, -session from a session manager
// restoring the program, ...). The program reads its command line before
// the application object exists, so it must know them to let them through
// to Qt; --help-all lists them.

#include <QCommandLineOption>
#include <QList>

namespace tovrin::desktop {

// Each with its value name and an English help text, hidden from --help.
QList<QCommandLineOption> qtStandardOptions();

// Whether name (without dashes) is one of them that takes a value.
bool isQtOptionWithValue(const QString& name);

} // namespace tovrin::desktop
