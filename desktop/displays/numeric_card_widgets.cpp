// The drop slot, the eliding caption and the resize grip of numeric cards.
#include "desktop/displays/numeric_card_widgets.h"

#include "desktop/displays/theme.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace tovrin::desktop {

// Paints and handles the mouse for three child widgets whose state is set from outside. The slot
// and the grip ask for the theme on each paint, so a repaint is enough to recolour them. The
// caption derives its shown text from fullText on resize, show, font and style changes. The grip
// turns a left-button drag into requested sizes and hands them to resizeCallback; it resizes
// nothing itself.
DropSlotWidget::DropSlotWidget(QWidget* parent) : QWidget(parent) {}

void DropSlotWidget::paintEvent(QPaintEvent* /*event*/) {
    const bool dark = isDarkTheme();
    QColor colour(dark ? "#f59e0b" : "#488ec4");
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(colour, 2.0, Qt::CustomDashLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setDashPattern({5.0, 4.0});
    painter.setPen(pen);
    colour.setAlpha(dark ? 28 : 24);
    painter.setBrush(colour);
    // The 2 px stroke reaches 1 px beyond its path, so the 1.5 px inset keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(1.5, 1.5, width() - 3.0, height() - 3.0), 12.0, 12.0);
}

NumericCaption::NumericCaption(const QString& text, QWidget* parent) : QLabel(text, parent), fullText(text) {}

// A caption too long for its card loses its interval first, whole: a
// fragment such as "every …" says nothing, and the tool tip keeps it all.
void NumericCaption::updateElidedText() {
    const int available = contentsRect().width();
    QString shown = fullText;
    // A hidden label keeps the whole text; showEvent elides it once the width counts.
    if (isVisible() && available > 0 && fontMetrics().horizontalAdvance(fullText) > available) {
        const qsizetype last = fullText.lastIndexOf(QStringLiteral(" · "));
        const QString kept = last > 0 ? fullText.left(last) : fullText;
        shown = fontMetrics().elidedText(kept, Qt::ElideRight, available);
    }
    if (shown != text()) {
        setText(shown);
    }
}

void NumericCaption::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateElidedText();
}

void NumericCaption::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    updateElidedText();
}

void NumericCaption::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateElidedText();
    }
}

CardGrip::CardGrip(QWidget* parent) : QWidget(parent) {}

void CardGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Global coordinates are needed because the grip moves with the corner it resizes.
    pressGlobalPos = event->globalPosition();
    startSize = parentWidget() != nullptr ? parentWidget()->size() : size();
    pressed = true;
    event->accept();
}

void CardGrip::mouseReleaseEvent(QMouseEvent* event) {
    pressed = false;
    event->accept();
}

void CardGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed || !resizeCallback) {
        event->ignore();
        return;
    }
    // Travel counts from the press, not from the last move, so clamping or snapping in the
    // callback adds up no error: a 200x100 card with travel (12.5, -3.2) requests 213x97.
    const QPointF travel = event->globalPosition() - pressGlobalPos;
    // std::lround rounds halves away from zero.
    resizeCallback(startSize + QSize(int(std::lround(travel.x())), int(std::lround(travel.y()))));
    event->accept();
}

void CardGrip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(isDarkTheme() ? "#4b5563" : "#8b949f"), 1.0));
    const int w = width() - 1;
    const int h = height() - 1;
    // Each stroke cuts the lower right corner at 45 degrees; in an 18 px grip, a = 3 runs from
    // (14, 16) to (16, 14).
    for (const int a : {3, 7, 11}) {
        painter.drawLine(QPoint(w - a, h - 1), QPoint(w - 1, h - a));
    }
}

} // namespace tovrin::desktop
