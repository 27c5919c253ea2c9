#pragma once

// The Waveform's tool buttons and sliders. A live plot repaints many times a
// second and its controls are painted again over it each time, through the
// style sheet, though they look the same; these keep their last paint
// (KeptControlPaint) and put it back while their look, where they land and
// what lies beneath are unchanged. Any event but a paint may change how a
// control looks without its style option showing it (a hover over a
// slider's handle, a style change), so each one drops the kept paint.

#include "desktop/displays/whole_pixel_picture.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QSlider>
#include <QString>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <optional>

class QEvent;
class QPaintEvent;

namespace tovrin::desktop {

// What every style option gives the style, whatever the control.
struct StyleOptionLook {
    QStyle::State state;
    QRect rect;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    QFont font;
    qint64 palette = 0;
    bool operator==(const StyleOptionLook&) const = default;

    static StyleOptionLook of(const QStyleOption& option, const QFont& font);
};

// What a control's style option gives the style, per kind of control.
template <typename Control>
struct ControlLook;

template <>
struct ControlLook<QToolButton> {
    using Option = QStyleOptionToolButton;
    StyleOptionLook base;
    QString text;
    qint64 icon = 0;
    QSize iconSize;
    Qt::ToolButtonStyle style = Qt::ToolButtonIconOnly;
    Qt::ArrowType arrow = Qt::NoArrow;
    QStyleOptionToolButton::ToolButtonFeatures features;
    QStyle::SubControls subControls;
    QStyle::SubControls activeSubControls;
    bool operator==(const ControlLook&) const = default;

    static ControlLook of(const Option& option, const QFont& font);
};

// (the hovered or pressed part, which the paint adds to the option, changes
// only with pointer events)
template <>
struct ControlLook<QSlider> {
    using Option = QStyleOptionSlider;
    StyleOptionLook base;
    Qt::Orientation orientation = Qt::Horizontal;
    int minimum = 0;
    int maximum = 0;
    int position = 0;
    int value = 0;
    int singleStep = 0;
    int pageStep = 0;
    QSlider::TickPosition ticks = QSlider::NoTicks;
    int tickInterval = 0;
    bool upsideDown = false;
    bool operator==(const ControlLook&) const = default;

    static ControlLook of(const Option& option, const QFont& font);
};

// A control that puts its last paint back while its look is unchanged.
template <typename Control>
class KeptPaintControl : public Control {
public:
    using Control::Control;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KeptControlPaint kept_;
    std::optional<ControlLook<Control>> keptLook_;
};

extern template class KeptPaintControl<QToolButton>;
extern template class KeptPaintControl<QSlider>;

using WaveformToolButton = KeptPaintControl<QToolButton>;
using WaveformSlider = KeptPaintControl<QSlider>;

} // namespace tovrin::desktop
