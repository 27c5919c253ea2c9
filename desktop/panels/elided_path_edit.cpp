/*
 * Leaves painting to the base class while the edit has the focus or its text fits, and otherwise
 * draws the frame itself and the elided text on top. The fit test, the elision and the drawing
 * share one text rectangle, so they agree on the room. The stored text is never changed.
 */
#include "desktop/panels/elided_path_edit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tovrin::desktop {

namespace {

// The line edit's own gap between its frame's contents and its text.
constexpr int kTextMargin = 2;

} // namespace

ElidedPathEdit::ElidedPathEdit(const QString& path, QWidget* parent) : QLineEdit(path, parent) {}

QRect ElidedPathEdit::textRect() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    // Takes off the margins set on the edit as well as the style's own gap, to match where the
    // base class puts its text.
    return contents.marginsRemoved(textMargins()).adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString ElidedPathEdit::shownText() const {
    if (hasFocus()) {
        return text();
    }
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void ElidedPathEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus() || fontMetrics().horizontalAdvance(text()) <= textRect().width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace tovrin::desktop
