/*
 * Draws the combo box with its current text cut at the right to the room available, and keeps the
 * tool tip in step with that. The tip is recomputed when the text, size, font or style changes,
 * and again just before it is shown. Painting and the tip both go through the same shortening, so
 * the tip holds the whole text exactly when the drawn text is cut.
 */
#include "desktop/panels/eliding_combo_box.h"

#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tovrin::desktop {

ElidingComboBox::ElidingComboBox(QWidget* parent) : WholeItemsComboBox(parent) {
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateElidedToolTip(); });
}

bool ElidingComboBox::isTextElided() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return shownText(option) != option.currentText;
}

QString ElidingComboBox::shownText(const QStyleOptionComboBox& option) const {
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, textRoom(option));
}

bool ElidingComboBox::event(QEvent* event) {
    // A text chosen with the box's signals blocked (a task shown on a tab
    // switch) never told the box: the tip is made current when it is asked
    // for.
    if (event->type() == QEvent::ToolTip) {
        updateElidedToolTip();
    }
    return QComboBox::event(event);
}

void ElidingComboBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the style option gets the short text; the item itself keeps the whole one.
    option.currentText = shownText(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    updateElidedToolTip();
}

void ElidingComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateElidedToolTip();
    }
}

void ElidingComboBox::updateElidedToolTip() {
    const QString wanted = isTextElided() ? currentText() : QString();
    // The tip is replaced only while it is still the one last set here; both start empty. If other
    // code has set its own tip, that stays and only the record below moves on.
    if (toolTip() == elidedToolTip_ && wanted != elidedToolTip_) {
        setToolTip(wanted);
    }
    elidedToolTip_ = wanted;
}

} // namespace tovrin::desktop
