#include "frequency_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using tovrin::AmplitudeSpectrum;
using tovrin::AmplitudeSpectrumPtr;

namespace fixture {

namespace {

constexpr int kComboBoxSettles = 60; // ms, well past the combo box's timer

} // namespace

AmplitudeSpectrumPtr spectrum(std::uint64_t windowSize, double binWidthHz, const std::map<std::size_t, double>& peaks,
                              double floor) {
    auto result = std::make_shared<AmplitudeSpectrum>();
    result->windowSize = windowSize;
    result->binWidthHz = binWidthHz;
    result->amplitudes.assign(windowSize / 2 + 1, floor);
    for (const auto& [bin, amplitude] : peaks) {
        result->amplitudes.at(bin) = amplitude;
    }
    return result;
}

AmplitudeSpectrumPtr kiloHertzSpectrum(const std::map<std::size_t, double>& peaks, double floor) {
    return spectrum(256, 1000.0 / 256.0, peaks, floor);
}

tovrin::ChannelDescriptor channel(const std::string& id, const std::string& name, std::uint64_t rateHz,
                                  const std::string& unit, bool scaled) {
    tovrin::ChannelDescriptor descriptor;
    descriptor.id = id;
    descriptor.name = name;
    descriptor.rate = {rateHz, 1};
    descriptor.sensor.unit = unit;
    descriptor.scale.valid = scaled;
    return descriptor;
}

QPoint binPoint(const tovrin::desktop::SpectrumPlot& plot, const AmplitudeSpectrum& spectrum, double maxFrequencyHz,
                std::size_t bin) {
    // The value axis tops out 10 % above the largest bin drawn.
    const auto drawn = static_cast<std::size_t>(std::ceil(maxFrequencyHz / spectrum.binWidthHz));
    const auto end = spectrum.amplitudes.begin() +
                     static_cast<long>(std::min(drawn, spectrum.amplitudes.size() - 1)) + 1;
    const double top = 1.1 * *std::max_element(spectrum.amplitudes.begin(), end);
    const QRectF rect = plot.plotRect();
    const double x = rect.left() + static_cast<double>(bin) * spectrum.binWidthHz / maxFrequencyHz * rect.width();
    const double y = rect.bottom() - spectrum.amplitudes.at(bin) / top * rect.height();
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

void sendMouse(QWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), widget.mapToGlobal(QPointF(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void click(QWidget& widget, QPoint pos, Qt::MouseButton button) {
    sendMouse(widget, QEvent::MouseButtonPress, pos, button);
    sendMouse(widget, QEvent::MouseButtonRelease, pos, button);
}

PaintCounter::PaintCounter(QWidget& root) {
    // A combo box sized to its contents adjusts to new items on a timer of
    // its own (20 ms in Qt), then lays out and repaints; on a loaded machine
    // that comes after the test's own events. Its items were set before
    // counting starts, so let it settle first: no signal or clock of ours
    // can stand in for Qt's timer.
    QTest::qWait(kComboBoxSettles);
    flushPaints();
    root.installEventFilter(this);
    for (QWidget* child : root.findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

bool PaintCounter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        ++paints;
    }
    return false;
}

void flushPaints() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace fixture
