/*
 * Sends left presses in the drop-down area, Alt+Down and F4 to togglePicker and accepts them, so
 * the base class does not open its own calendar for them. Other presses and keys go on to
 * QDateTimeEdit.
 */
#include "desktop/panels/date_time_edit.h"

#include "desktop/panels/date_time_edit_popup.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace tovrin::desktop {

namespace {

// The drop-down column's width in the main window sheet; presses anywhere in
// it toggle the picker even where the style draws a narrower arrow.
constexpr int kDropDownColumn = 28;

} // namespace

DateTimeEdit::DateTimeEdit(const QDateTime& initial, QWidget* parent) : QDateTimeEdit(initial, parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Gives the field its drop-down arrow.
    setCalendarPopup(true);
    // The popup is constructed with this editor as its parent, so Qt deletes it along with the
    // editor.
    picker_ = new Popup(*this);
}

DateTimeEdit::~DateTimeEdit() = default;

bool DateTimeEdit::inDropDownArea(const QPoint& position) const {
    // In a field 200 px wide this covers x from 172 on. The style's arrow rectangle below matters
    // where it reaches further left.
    if (position.x() >= width() - kDropDownColumn) {
        return true;
    }
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    return arrow.contains(position);
}

void DateTimeEdit::togglePicker() {
    if (picker_->isVisible()) {
        picker_->hide();
    } else {
        picker_->showPickerPopup();
    }
}

void DateTimeEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && inDropDownArea(event->position().toPoint())) {
        togglePicker();
        event->accept();
        return;
    }
    QDateTimeEdit::mousePressEvent(event);
}

void DateTimeEdit::keyPressEvent(QKeyEvent* event) {
    // Other modifiers may be held as well. Down without Alt reaches the base class, which steps
    // the current section.
    const bool altDown = event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier);
    if (altDown || event->key() == Qt::Key_F4) {
        togglePicker();
        event->accept();
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

} // namespace tovrin::desktop
