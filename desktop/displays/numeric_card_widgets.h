#pragma once

// The small widgets of a numeric deck: the dashed slot a dragged card will
// land in, the caption that elides itself to the card's width, and the resize
// grip in a card's lower right corner.

#include <QLabel>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

namespace tovrin::desktop {

class DropSlotWidget : public QWidget {
public:
    explicit DropSlotWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class NumericCaption : public QLabel {
public:
    NumericCaption(const QString& text, QWidget* parent);

    QString fullText; // the caption before eliding

    // The label shows fullText elided at the right to its contents width
    // while it is visible and has a width; otherwise the whole text.
    void updateElidedText();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class CardGrip : public QWidget {
public:
    explicit CardGrip(QWidget* parent);

    // Receives the card's size at the press plus the pointer's travel.
    std::function<void(QSize)> resizeCallback;
    QPointF pressGlobalPos;
    QSize startSize{-1, -1};
    bool pressed = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovrin::desktop
