// The Waveform's widget tree, the placement of its controls and the time
// slider that slides in while the pointer is near the zoom buttons.
#include "desktop/displays/waveform.h"

#include "core/translation.h"
#include "desktop/displays/control_style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/value_label_width_group.h"
#include "desktop/displays/waveform_controls.h"

#include <QCursor>
#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

constexpr int kToolButtonSize = 24;

Theme currentTheme() {
    return isDarkTheme() ? Theme::Dark : Theme::Light;
}

} // namespace

// The controls must exist before the event filter and the connections use their pointers. Their
// starting values are also set before anything is connected, so building them does not run the
// slider handlers.
Waveform::Waveform(QWidget* parent, SteadyClockPtr clock) : QWidget(parent), clock_(std::move(clock)) {
    displayTypeLabel_ = desktop::tr("实时值");
    buildControls();

    setMinimumSize(240, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setStyleSheet(waveformSliderStyleSheet(currentTheme()));
    setAccessibleName(desktop::tr("时域波形"));
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The pointer over a child is reported to that child, not to the plot, so each is watched, and
    // tracked so that moves arrive without a pressed button.
    for (QWidget* watched : {static_cast<QWidget*>(this), zoomControls_, static_cast<QWidget*>(zoomInButton_),
                             static_cast<QWidget*>(zoomOutButton_), static_cast<QWidget*>(timeSlider_)}) {
        watched->installEventFilter(this);
        watched->setMouseTracking(true);
    }

    connect(this, &Waveform::headerChanged, this, &Waveform::updateHoverTimer);
    connect(hoverExpiry_, &QTimer::timeout, this, &Waveform::expireHover);
    connect(timeSliderReveal_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { onRevealAnimation(value.toDouble()); });
    // Emitted only when the animation runs to its end. A stopped animation leaves its mask behind,
    // which is why the hiding paths clear it themselves.
    connect(timeSliderReveal_, &QVariantAnimation::finished, timeSlider_, &QWidget::clearMask);
    connect(timeSliderHideDelay_, &QTimer::timeout, this, &Waveform::onHideDelayElapsed);
    connect(timeSlider_, &QSlider::valueChanged, this, &Waveform::onTimeSliderValueChanged);
    connect(timeSlider_, &QSlider::sliderPressed, this, &Waveform::onTimeSliderPressed);
    connect(timeSlider_, &QSlider::sliderReleased, this, &Waveform::onTimeSliderReleased);
    connect(valueSlider_, &QSlider::valueChanged, this, &Waveform::onValueSliderChanged);
    connect(autoYButton_, &QToolButton::clicked, this, [this] { setAutoY(true); });
    connect(zoomInButton_, &QToolButton::clicked, this, &Waveform::zoomIn);
    connect(zoomOutButton_, &QToolButton::clicked, this, &Waveform::zoomOut);
}

// Leaving explicitly lets the other members repaint if this one was the widest. A QPointer that
// merely became null would be skipped by width() without telling them.
Waveform::~Waveform() {
    if (valueLabelGroup_ != nullptr) {
        valueLabelGroup_->leave(this);
    }
}

// Every control and timer gets a Qt parent, which deletes it, so the member pointers own nothing.
void Waveform::buildControls() {
    zoomControls_ = new QWidget(this);
    zoomControls_->setObjectName(QStringLiteral("waveformTimeZoomControls"));
    zoomControls_->setFixedSize(24, 50);
    zoomControls_->hide();

    zoomInButton_ = new WaveformToolButton(zoomControls_);
    zoomInButton_->setObjectName(QStringLiteral("waveformZoomIn"));
    zoomInButton_->setText(QStringLiteral("+"));
    zoomInButton_->setToolTip(desktop::tr("缩短显示时间，波形滚动更快"));
    zoomInButton_->setAccessibleName(desktop::tr("缩短波形显示时间"));
    zoomInButton_->setFixedSize(kToolButtonSize, kToolButtonSize);
    zoomInButton_->move(0, 0);

    zoomOutButton_ = new WaveformToolButton(zoomControls_);
    zoomOutButton_->setObjectName(QStringLiteral("waveformZoomOut"));
    zoomOutButton_->setText(QStringLiteral("\u2212"));
    zoomOutButton_->setToolTip(desktop::tr("延长显示时间，波形滚动更慢"));
    zoomOutButton_->setAccessibleName(desktop::tr("延长波形显示时间"));
    zoomOutButton_->setFixedSize(kToolButtonSize, kToolButtonSize);
    zoomOutButton_->move(0, 26);

    timeSlider_ = new WaveformSlider(Qt::Horizontal, this);
    timeSlider_->setObjectName(QStringLiteral("waveformXStretch"));
    timeSlider_->setRange(0, 1000);
    // The slider is logarithmic: 0 stands for 0.1 s and 1000 for 60 s, a ratio of 600. The initial
    // 10 s gives log(100) / log(600) * 1000, rounded to 720.
    timeSlider_->setValue(static_cast<int>(
        std::lround(std::log(displaySeconds_ / kMinimumDisplaySeconds) * 1000.0 / std::log(600.0))));
    timeSlider_->setToolTip(desktop::tr("X轴时间范围：向左缩短，向右延长（0.1至60秒）"));
    timeSlider_->setAccessibleName(desktop::tr("X轴显示时间范围"));
    timeSlider_->hide();

    timeSliderHideDelay_ = new QTimer(this);
    timeSliderHideDelay_->setObjectName(QStringLiteral("timeSliderHideDelay"));
    timeSliderHideDelay_->setSingleShot(true);
    timeSliderHideDelay_->setInterval(800);

    timeSliderReveal_ = new QVariantAnimation(this);
    timeSliderReveal_->setDuration(180);
    timeSliderReveal_->setStartValue(0.0);
    timeSliderReveal_->setEndValue(1.0);
    timeSliderReveal_->setEasingCurve(QEasingCurve::OutCubic);

    valueSlider_ = new WaveformSlider(Qt::Vertical, this);
    valueSlider_->setObjectName(QStringLiteral("waveformYStretch"));
    valueSlider_->setRange(0, 1000);
    valueSlider_->setValue(lastYStretch_);
    valueSlider_->setToolTip(desktop::tr("Y轴幅度范围：向上放大，向下缩小；A恢复自动缩放"));
    valueSlider_->setAccessibleName(desktop::tr("Y轴幅度缩放"));
    valueSlider_->hide();

    autoYButton_ = new WaveformToolButton(this);
    autoYButton_->setObjectName(QStringLiteral("waveformAutoY"));
    autoYButton_->setText(QStringLiteral("A"));
    autoYButton_->setToolTip(desktop::tr("恢复Y轴自动缩放"));
    autoYButton_->setFixedSize(kToolButtonSize, kToolButtonSize);
    autoYButton_->hide();

    hoverExpiry_ = new QTimer(this);
    hoverExpiry_->setSingleShot(true);
    hoverExpiry_->setInterval(1000);
}

void Waveform::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

// Only sets positions from the current size, for hidden controls too, so that timeSliderHotZone
// can rely on their geometry before they are shown.
void Waveform::placeControls() {
    const int w = width();
    const int h = height();
    zoomControls_->move(w - 27, h - 52);
    // Treating the width as at least 180 keeps the slider at least 40 px long. At a width of 800
    // it runs from 100 to 760, short of the zoom buttons at 773.
    timeSlider_->setGeometry(100, h - 28, std::max(w, 180) - 140, 24);
    // The lower bound of 34 leaves room for the automatic-range button 30 px above the slider. At
    // a height of 220 the top is 90 and the slider 70 px high, ending at 160, 8 px above the zoom
    // buttons.
    const int top = std::clamp(h - 106, 34, 90);
    valueSlider_->setGeometry(w - 29, top, 24, std::max(h - top - 60, 1));
    autoYButton_->move(w - 27, top - 30);
}

void Waveform::setWaitingMessage(const QString& message) {
    if (message == waitingMessage_) {
        return;
    }
    waitingMessage_ = message;
    update();
}

void Waveform::setDisplayTypeLabel(const QString& label) {
    // Only a real change drops the hover readout; setting the same label again keeps it.
    if (label != displayTypeLabel_ && hoverReadout_) {
        dropHoverReadout();
    }
    displayTypeLabel_ = label;
    emit headerChanged();
    update();
}

void Waveform::setPlotBackground(const QColor& colour) {
    plotBackground_ = colour;
    update();
}

void Waveform::applyTheme() {
    setStyleSheet(waveformSliderStyleSheet(currentTheme()));
    emit headerChanged();
    update();
}

// --- Time slider reveal and hide

// Where the pointer keeps the time slider open: the slider and the zoom
// buttons with a margin around them.
QRect Waveform::timeSliderHotZone() const {
    // Computed from geometry alone, so it also works while the slider is hidden. Both rectangles
    // and the result are in this widget's coordinates, which callers must map the pointer into.
    return timeSlider_->geometry().united(zoomControls_->geometry()).adjusted(-28, -24, 24, 24);
}

void Waveform::revealTimeSlider() {
    timeSliderHideDelay_->stop();
    // A slider already shown or still sliding in only has its pending hide cancelled; restarting
    // the animation would make it collapse and slide in again.
    if (!timeSlider_->isHidden()) {
        return;
    }
    const int w = timeSlider_->width();
    // Masked to its last pixel column before it is shown, so the full slider does not flash up
    // ahead of the first animation step.
    timeSlider_->setMask(QRegion(w - 1, 0, 1, timeSlider_->height()));
    timeSlider_->show();
    timeSliderReveal_->start();
    update();
}

void Waveform::hideTimeSlider() {
    timeSliderHideDelay_->stop();
    // Stopped before the mask is cleared, since a further animation step would put a partial mask
    // back.
    timeSliderReveal_->stop();
    timeSlider_->hide();
    timeSlider_->clearMask();
}

// The slider slides in from the right: only its rightmost part is shown.
void Waveform::onRevealAnimation(double value) {
    const int w = timeSlider_->width();
    // At least one column stays, because an empty region would remove the mask and show the whole
    // slider. At a width of 200, a value of 0.25 shows 50 px, with the mask starting at 150.
    const int shown = std::max(static_cast<int>(std::lround(value * w)), 1);
    timeSlider_->setMask(QRegion(w - shown, 0, shown, timeSlider_->height()));
}

// Checks the pointer again when the delay ends instead of trusting the last event. While the
// handle is held or the pointer is in the hot zone, the single-shot timer is started again, so the
// check repeats every 800 ms until the slider can go.
void Waveform::onHideDelayElapsed() {
    if (!timeSlider_->isSliderDown() && !timeSliderHotZone().contains(mapFromGlobal(QCursor::pos()))) {
        timeSliderReveal_->stop();
        timeSlider_->hide();
        timeSlider_->clearMask();
        update();
        return;
    }
    timeSliderHideDelay_->start();
}

// Sees the events of the plot, the zoom controls and the time slider before they do. Entering a
// zoom widget reveals the slider, and hiding the plot or the zoom controls hides it at once. The
// remaining branches only start or stop the hide delay and matter only while the slider is shown.
bool Waveform::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool zoomWidget = watched == zoomControls_ || watched == zoomInButton_ || watched == zoomOutButton_;
    if (type == QEvent::Hide && (watched == this || watched == zoomControls_)) {
        hideTimeSlider();
    } else if (type == QEvent::Enter && zoomWidget && !zoomControls_->isHidden()) {
        revealTimeSlider();
    } else if (!timeSlider_->isHidden()) {
        if (type == QEvent::Enter && watched == timeSlider_) {
            timeSliderHideDelay_->stop();
        } else if (type == QEvent::MouseMove) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // The event may come from any watched widget, each with its own coordinates, so the
            // position goes through global ones.
            const QPoint pointer = mapFromGlobal(move->globalPosition().toPoint());
            if (timeSliderHotZone().contains(pointer)) {
                timeSliderHideDelay_->stop();
            } else if (!timeSliderHideDelay_->isActive()) {
                timeSliderHideDelay_->start();
            }
        } else if (type == QEvent::Leave && !timeSliderHideDelay_->isActive()) {
            timeSliderHideDelay_->start();
        }
    }
    // Separate from the chain above, because a Leave of the plot may also have started the hide
    // delay there.
    if (type == QEvent::Leave && watched == this && axisToggleHovered_) {
        axisToggleHovered_ = false;
        unsetCursor();
        update();
    }
    // The base implementation returns false, so each watched widget still receives its event.
    return QWidget::eventFilter(watched, event);
}

} // namespace tovrin::desktop
