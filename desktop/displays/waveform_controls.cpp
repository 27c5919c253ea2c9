#include "desktop/displays/waveform_controls.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionSlider>

namespace tovrin::desktop {

namespace {

// Puts a control's kept paint back when it stands for a fresh one (the
// painter ends before the control paints afresh with its own).
bool paintedFromKept(QWidget& control, KeptControlPaint& kept, bool sameLook) {
    QPainter painter(&control);
    return kept.paintFromKept(painter, control.size(), sameLook);
}

} // namespace

bool WaveformToolButton::event(QEvent* event) {
    if (event->type() != QEvent::Paint) {
        kept_.forget();
    }
    return QToolButton::event(event);
}

void WaveformToolButton::paintEvent(QPaintEvent* event) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const Look look{option.state,
                    option.rect,
                    option.direction,
                    font(),
                    option.palette.cacheKey(),
                    option.text,
                    option.icon.cacheKey(),
                    option.iconSize,
                    option.toolButtonStyle,
                    option.arrowType,
                    option.features,
                    option.subControls,
                    option.activeSubControls};
    if (paintedFromKept(*this, kept_, keptLook_ == look)) {
        return;
    }
    QToolButton::paintEvent(event);
    kept_.keep();
    keptLook_ = look;
}

bool WaveformSlider::event(QEvent* event) {
    if (event->type() != QEvent::Paint) {
        kept_.forget();
    }
    return QSlider::event(event);
}

// (the hovered or pressed part, which the paint adds to the option, changes
// only with pointer events)
void WaveformSlider::paintEvent(QPaintEvent* event) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const Look look{option.state,
                    option.rect,
                    option.direction,
                    font(),
                    option.palette.cacheKey(),
                    option.orientation,
                    option.minimum,
                    option.maximum,
                    option.sliderPosition,
                    option.sliderValue,
                    option.singleStep,
                    option.pageStep,
                    option.tickPosition,
                    option.tickInterval,
                    option.upsideDown};
    if (paintedFromKept(*this, kept_, keptLook_ == look)) {
        return;
    }
    QSlider::paintEvent(event);
    kept_.keep();
    keptLook_ = look;
}

} // namespace tovrin::desktop
