#pragma once

// The glyph of a workspace tab, drawn in code so that it follows the theme
// and stays sharp at any size. A fresh engine is created whenever the tab
// icons are re-applied.

#include <QIconEngine>

namespace tovrin::desktop {

// The glyph kinds; the tab of each workspace uses the glyph of its page.
enum class WorkspaceGlyph : int { Sliders = 0, Target = 1, Pulse = 2, Play = 3 };

class WorkspaceIconEngine : public QIconEngine {
public:
    explicit WorkspaceIconEngine(int glyph);
    ~WorkspaceIconEngine() override;

    int glyph() const { return glyph_; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;

private:
    int glyph_;
};

} // namespace tovrin::desktop
