#pragma once

// The wrench of the header's settings button, drawn in code so that it
// follows the theme.

#include <QIconEngine>

namespace tovrin::desktop {

class SettingsIconEngine : public QIconEngine {
public:
    SettingsIconEngine();
    ~SettingsIconEngine() override;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
};

} // namespace tovrin::desktop
