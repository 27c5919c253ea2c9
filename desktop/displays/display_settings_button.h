#pragma once

// The gear-shaped edit button of plot frames and numeric cards: a text-less
// push button that paints only a gear, brighter while hovered or focused.
// Live decks repaint it on every frame, so the gear is kept as a picture in
// device pixels and drawn afresh only when its look or the device changes.

#include "desktop/displays/whole_pixel_picture.h"

#include <QColor>
#include <QImage>
#include <QPushButton>

namespace tovrin::desktop {

class DisplaySettingsButton : public QPushButton {
    Q_OBJECT

public:
    // Tool tip and accessible name "编辑显示"; the numeric deck gives its own.
    explicit DisplaySettingsButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct GearLook {
        WholePixelTarget target;
        QColor colour;
        bool bright = false;

        bool operator==(const GearLook&) const = default;
    };

    void paintGear(QPainter& painter, const QColor& colour, bool bright) const;

    QImage picture_;
    GearLook pictureLook_;
};

} // namespace tovrin::desktop
