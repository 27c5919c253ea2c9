#pragma once

// The glyph of a workspace tab, drawn in code so that it follows the theme
// and stays sharp at any size. A fresh engine is created whenever the tab
// icons are re-applied.

#include <QColor>
#include <QIconEngine>

namespace tovrin::desktop {

// The glyph kinds; the tab of each workspace uses the glyph of its page.
// Any other value draws the play triangle.
enum class WorkspaceGlyph : int { Sliders = 0, Target = 1, Pulse = 2, Play = 3 };

class WorkspaceIconEngine : public QIconEngine {
public:
    explicit WorkspaceIconEngine(int glyph);
    ~WorkspaceIconEngine() override;

    int glyph() const { return glyph_; }

    // The glyph is designed in a 20 x 20 box stretched over rect.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override;

    // The stroke colour in the current theme: muted for an unselected tab,
    // the accent for the selected or hovered one, grey when disabled.
    static QColor strokeColour(QIcon::Mode mode, QIcon::State state);

private:
    int glyph_;
};

} // namespace tovrin::desktop
