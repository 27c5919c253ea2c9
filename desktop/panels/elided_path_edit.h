// A line edit for a folder's path that, while it does not have the focus,
// shows a path too long for it with its middle elided, so that both the
// root and the folder's own name stay readable. Editing shows the whole
// text as usual; its owner keeps the whole path in the tooltip.
#pragma once

#include <QLineEdit>

namespace tovrin::desktop {

class ElidedPathEdit : public QLineEdit {
public:
    explicit ElidedPathEdit(const QString& path, QWidget* parent = nullptr);

    // The text as the edit shows it without the focus.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
};

} // namespace tovrin::desktop
