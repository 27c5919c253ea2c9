#pragma once

// The wrench of the header's settings button, drawn in code so that it
// follows the theme.

#include <QColor>
#include <QIconEngine>

namespace tovrin::desktop {

class SettingsIconEngine : public QIconEngine {
public:
    SettingsIconEngine();
    ~SettingsIconEngine() override;

    // The wrench is designed in a 24 x 24 box stretched over rect.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override;

    // The stroke colour in the current theme. The mode alone decides: an
    // open or checked settings button keeps its normal colour.
    static QColor strokeColour(QIcon::Mode mode);
};

} // namespace tovrin::desktop
