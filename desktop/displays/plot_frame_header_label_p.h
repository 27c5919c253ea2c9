#pragma once

// A label of the plot frame header that keeps the picture of its last paint.
// A live deck repaints its headers on every frame while their texts change
// seldom, and laying out, shaping and drawing the texts again each time cost
// more than the rest of the header. The picture is kept in the device's own
// pixels (see whole_pixel_picture.h) and painted afresh whenever anything the
// label draws from, or the device it lands on, differs from what it was
// painted with. Internal to this library, like the header.

#include "desktop/displays/whole_pixel_picture.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMargins>
#include <QString>

namespace tovrin::desktop {

class HeaderLabel : public QLabel {
    Q_OBJECT

public:
    explicit HeaderLabel(QWidget* parent);
    ~HeaderLabel() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // While the picture is painted, the label's own paint lands on it.
    QPaintDevice* redirected(QPoint* offset) const override;
    QPainter* sharedPainter() const override;

private:
    // What the label's paint draws from. Font, palette, style sheet, style,
    // enabled and window activation all arrive as change events, counted in
    // changes; the font and palette are compared too, being cheap to.
    struct DrawnFrom {
        WholePixelTarget target;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        Qt::Alignment alignment;
        bool wordWrap = false;
        int indent = 0;
        int margin = 0;
        QMargins contents;
        QFont font;
        qint64 palette = 0;
        bool enabled = true;
        bool active = true;
        bool hovered = false;
        int dpiX = 0;
        int dpiY = 0;
        quint64 changes = 0;

        bool operator==(const DrawnFrom&) const = default;
    };

    bool keepsPicture() const;
    DrawnFrom drawnFrom(const WholePixelTarget& target) const;
    void paintPicture(const WholePixelTarget& target, QPaintEvent* event);

    QImage picture_;
    DrawnFrom pictureFrom_;
    QImage* paintingInto_ = nullptr;
    quint64 changes_ = 0;
};

} // namespace tovrin::desktop
