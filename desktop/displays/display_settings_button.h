#pragma once

// The gear-shaped edit button of plot frames and numeric cards: a text-less
// push button that paints only a gear, brighter while hovered or focused.

#include <QPushButton>

namespace tovrin::desktop {

class DisplaySettingsButton : public QPushButton {
    Q_OBJECT

public:
    // Tool tip and accessible name "编辑显示"; the numeric deck gives its own.
    explicit DisplaySettingsButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovrin::desktop
