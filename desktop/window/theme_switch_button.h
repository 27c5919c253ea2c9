#pragma once

// The sun / moon switch of the header that toggles the theme. Clicking it
// does not move the knob by itself: the window applies the new theme, which
// calls setDark.

#include <QPushButton>
#include <QRectF>
#include <QVariantAnimation>

namespace tovrin::desktop {

class ThemeSwitchButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 36;
    static constexpr int kSlideMs = 220;

    ThemeSwitchButton(bool dark, QWidget* parent);
    ~ThemeSwitchButton() override;

    // Moves the knob to the dark (true) or light position: slides from where
    // the knob is now, or jumps (stopping a slide) without animate. Nothing
    // happens when animating to where the knob already is.
    void setDark(bool dark, bool animate);
    bool isDark() const { return dark_; }
    // 0 at the light position, 1 at the dark one.
    double progress() const { return progress_; }
    // True while the knob slides.
    bool isAnimating() const;
    // The knob's slide; its value is the progress.
    QVariantAnimation& slide() { return slide_; }

    // The drawing at slide position t (0 light, 1 dark) in a switch of the
    // given size: the knob's circle and the opacities of the sun and the
    // moon drawn on it (both show half-faded in the middle of the slide).
    static QRectF knobRect(QSizeF size, double t);
    static double sunOpacity(double t);
    static double moonOpacity(double t);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation slide_;
    double progress_;
    bool dark_;
};

} // namespace tovrin::desktop
