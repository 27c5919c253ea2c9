#pragma once

// A launch from a file manager or a desktop menu has no terminal: what it
// writes on standard error goes to a journal nobody reads. A refusal of such
// a launch is also shown where the user looks: by the user's running window,
// or else in a box of the launch's own on the display.

#include <QString>

namespace tovrin::desktop {

class MainWindow;
struct ActivationTokens;

// Whether a person at a terminal reads the launch's standard error.
bool standardErrorIsATerminal();

// For a launch without a terminal that a person started (no self-test):
// hands the refusal to the user's running window, or shows it in a box on
// the display when one answers, until the user closes it. Does nothing
// where no display answers.
void showRefusalWithoutTerminal(char* programName, const QString& refusal);

// In the running window: a box with the refusal, left open, and the window
// comes to the front with the launch's tokens.
void showRefusalInWindow(MainWindow& window, const QString& refusal, const ActivationTokens& tokens);

} // namespace tovrin::desktop
