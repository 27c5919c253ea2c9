#pragma once

// The sun / moon switch of the header that toggles the theme. Clicking it
// does not move the knob by itself: the window applies the new theme, which
// calls setDark.

#include <QPushButton>

namespace tovrin::desktop {

class ThemeSwitchButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 36;

    ThemeSwitchButton(bool dark, QWidget* parent);
    ~ThemeSwitchButton() override;

    // Moves the knob to the dark (true) or light position.
    void setDark(bool dark, bool animate);
    bool isDark() const { return dark_; }
    // 0 at the light position, 1 at the dark one.
    double progress() const { return progress_; }
    // True while the knob slides.
    bool isAnimating() const;

private:
    double progress_;
    bool dark_;
};

} // namespace tovrin::desktop
