#pragma once

// Pointer gestures on a painted Waveform, placed by time, and a log of every
// signal the Waveform emits, in order, with its argument.

#include "desktop/displays/waveform.h"
#include "tests/support/manual_clock.h"

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <memory>
#include <vector>

namespace fixture {

// Every Waveform signal as "name" or "name(argument)"; times with one decimal.
class EverySignal : public QObject {
public:
    explicit EverySignal(tovrin::desktop::Waveform& waveform);
    QStringList names;
    void clear() { names.clear(); }
};

// The x of time t in the last paint (rounded to the pixel).
int xAt(const tovrin::desktop::Waveform& waveform, double t);
// A pixel inside the plot: the x of time t, the plot's vertical middle.
QPoint plotPoint(const tovrin::desktop::Waveform& waveform, double t);

// One step of a gesture: a press, move or release at time t (plus dx
// pixels), or on the axis title toggle.
struct PointerStep {
    enum Kind { Press, Move, Release };
    Kind kind = Press;
    Qt::MouseButton button = Qt::LeftButton;
    double t = 0.0;
    int dx = 0;
    bool onAxisToggle = false;
};
using Gesture = std::vector<PointerStep>;

// A click (press and release) at time t.
Gesture click(double t, Qt::MouseButton button = Qt::LeftButton);
// A left drag from time a to time b in one move.
Gesture drag(double a, double b);

void perform(tovrin::desktop::Waveform& waveform, const Gesture& gesture);

// One curve "AI1" with a point every 0.05 s over [from, to], value 0.
tovrin::desktop::WaveformSeries flatCurve(double from, double to);

// A replay Waveform of 612 × 300 over [0, 10] s with one flat curve, painted.
struct ReplayWaveform {
    std::shared_ptr<testsupport::ManualClock> clock = testsupport::makeManualClock();
    tovrin::desktop::Waveform waveform{nullptr, clock};
    ReplayWaveform();
    void paint();
    // Drags a selection [a, b] and forgets the drag's signals.
    void select(double a, double b);
};

} // namespace fixture
