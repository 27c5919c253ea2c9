/*
 * Turns gestures written in signal time into mouse events on a Waveform, and records what the
 * Waveform emits in reply. A gesture is a list of steps; perform() places each one through
 * plotPoint() and xAt(), which read the geometry of the last paint, so the Waveform must be
 * painted before a gesture is played. EverySignal logs the emissions as text in the order they
 * arrive, and ReplayWaveform supplies a Waveform that is already filled and painted.
 */
#include "gesture_fixture.h"

#include "waveform_fixture.h"

#include <QtTest>
#include <cmath>

using tovrin::desktop::Waveform;
using tovrin::desktop::WaveformSeries;

namespace fixture {

namespace {

// Fixed notation with one decimal keeps the log comparable as text: 3.04 is logged as "3.0", which
// hides small errors from placing times on whole pixels.
QString oneDecimal(double t) {
    return QString::number(t, 'f', 1);
}

} // namespace

EverySignal::EverySignal(Waveform& waveform) {
    // The inner lambda keeps only the pointer to the name, so pass string literals, which outlive
    // the connections.
    const auto plain = [this](const char* name) {
        return [this, name] { names.append(QLatin1String(name)); };
    };
    // With this as the context object, each connection ends when the log is destroyed, even if the
    // Waveform lives on.
    connect(&waveform, &Waveform::headerChanged, this, plain("headerChanged"));
    connect(&waveform, &Waveform::channelActivated, this,
            [this](const QString& id) { names.append(QStringLiteral("channelActivated(%1)").arg(id)); });
    connect(&waveform, &Waveform::replayWindowChanged, this, plain("replayWindowChanged"));
    connect(&waveform, &Waveform::replayCursorRequested, this, [this](double t) {
        names.append(QStringLiteral("replayCursorRequested(%1)").arg(oneDecimal(t)));
    });
    connect(&waveform, &Waveform::replayCursorCleared, this, plain("replayCursorCleared"));
    connect(&waveform, &Waveform::replaySelectionChanged, this, plain("replaySelectionChanged"));
    connect(&waveform, &Waveform::replayInteractionStarted, this, plain("replayInteractionStarted"));
    connect(&waveform, &Waveform::wallClockAxisToggled, this, [this](bool on) {
        names.append(QStringLiteral("wallClockAxisToggled(%1)").arg(on ? "true" : "false"));
    });
    connect(&waveform, &Waveform::displaySecondsChanged, this, [this](double s) {
        names.append(QStringLiteral("displaySecondsChanged(%1)").arg(oneDecimal(s)));
    });
    connect(&waveform, &Waveform::displayControlsChanged, this, plain("displayControlsChanged"));
}

int xAt(const Waveform& waveform, double t) {
    const QRectF plot = waveform.plotRect();
    const auto [from, to] = waveform.paintedTimeRange();
    // Maps t linearly from the painted range onto the plot: with a plot at x 50, 500 wide, over
    // [0, 10], t = 2.5 gives 50 + 0.25 * 500 = 175. The range must have a length, as it is the
    // divisor. A time outside it gives an x outside the plot.
    return static_cast<int>(std::lround(plot.x() + (t - from) / (to - from) * plot.width()));
}

QPoint plotPoint(const Waveform& waveform, double t) {
    return {xAt(waveform, t), static_cast<int>(waveform.plotRect().center().y())};
}

Gesture click(double t, Qt::MouseButton button) {
    return {{PointerStep::Press, button, t}, {PointerStep::Release, button, t}};
}

Gesture drag(double a, double b) {
    return {{PointerStep::Press, Qt::LeftButton, a},
            {PointerStep::Move, Qt::LeftButton, b},
            {PointerStep::Release, Qt::LeftButton, b}};
}

// Works out each position just before its event is sent, so a step that changes the painted range
// moves the steps after it. A toggle step ignores t and dx, and a move ignores the step's button.
void perform(Waveform& waveform, const Gesture& gesture) {
    for (const PointerStep& step : gesture) {
        // The toggle is found through the paint: the middle of the axis title.
        const QPoint at = step.onAxisToggle ? QPoint(static_cast<int>(waveform.plotRect().center().x()),
                                                     waveform.height() - 17)
                                            : plotPoint(waveform, step.t) + QPoint(step.dx, 0);
        switch (step.kind) {
        case PointerStep::Press:
            QTest::mousePress(&waveform, step.button, {}, at);
            break;
        case PointerStep::Move:
            QTest::mouseMove(&waveform, at);
            break;
        case PointerStep::Release:
            QTest::mouseRelease(&waveform, step.button, {}, at);
            break;
        }
    }
}

WaveformSeries flatCurve(double from, double to) {
    std::vector<tovrin::SeriesPoint> points;
    // Multiplying i by the step avoids adding up rounding errors, and the 1e-9 keeps the end point
    // if the product lands just above to. [0, 10] gives i = 0 to 200, so 201 points; to below from
    // gives none.
    for (int i = 0; from + i * 0.05 <= to + 1e-9; ++i) {
        points.push_back(point(from + i * 0.05, 0.0));
    }
    return curve(QStringLiteral("AI1"), std::move(points));
}

ReplayWaveform::ReplayWaveform() {
    waveform.resize(612, 300);
    waveform.setReplayRange(0.0, 10.0);
    std::vector<WaveformSeries> curves;
    curves.push_back(flatCurve(0.0, 10.0));
    waveform.setSeries(std::move(curves), false, false, std::nullopt, 0.0, 0.0);
    // Painting comes last, so that xAt() and plotPoint() find this range and curve already laid
    // out.
    paint();
}

void ReplayWaveform::paint() {
    testsupport::renderWidget(waveform);
}

void ReplayWaveform::select(double a, double b) {
    perform(waveform, drag(a, b));
}

} // namespace fixture
