#pragma once

// A check box whose text breaks into further lines where it has not the
// width for one, as a word-wrapped label does, instead of asking for the
// whole line and so widening the page that holds it. It declares no class
// of its own to Qt: to the rest of the program it is a QCheckBox.

#include <QCheckBox>

namespace tovrin::desktop {

class WrappingCheckBox : public QCheckBox {
public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    // The height of the box on one line, its indicator centred on it.
    int lineHeight() const;
    // Where the text starts, right of the indicator.
    int textLeft() const;
};

} // namespace tovrin::desktop
