// What the picker does: loading the editor's value, writing every change
// back at once, following the calendar's page, keys and placement.
#include "desktop/panels/date_time_edit_popup.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace tovrin::desktop {

// Needs the finished tree, since the buttons are found among the children by object name.
void DateTimeEdit::Popup::connectHandlers() {
    auto* previous = findChild<QPushButton*>(QStringLiteral("dateTimePrevMonth"));
    auto* next = findChild<QPushButton*>(QStringLiteral("dateTimeNextMonth"));
    auto* now = findChild<QPushButton*>(QStringLiteral("dateTimeNow"));
    auto* confirm = findChild<QPushButton*>(QStringLiteral("dateTimeConfirm"));
    QObject::connect(previous, &QPushButton::clicked, calendar_, &QCalendarWidget::showPreviousMonth);
    QObject::connect(next, &QPushButton::clicked, calendar_, &QCalendarWidget::showNextMonth);
    // Turning the page leaves the selected day alone, so this writes nothing to the editor.
    QObject::connect(year_, &QSpinBox::valueChanged, this, [this](int year) {
        if (!syncing_) {
            calendar_->setCurrentPage(year, calendar_->monthShown());
        }
    });
    // The month number comes from the item's data, not its position; index is -1 when the box has
    // no current item.
    QObject::connect(month_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!syncing_ && index >= 0) {
            calendar_->setCurrentPage(calendar_->yearShown(), month_->itemData(index).toInt());
        }
    });
    QObject::connect(calendar_, &QCalendarWidget::currentPageChanged, this,
                     [this](int year, int month) { followCalendarPage(year, month); });
    // A click on the day already selected changes no selection, but that day may not be in the
    // editor yet, as when the picker shows today for an invalid value.
    QObject::connect(calendar_, &QCalendarWidget::clicked, this, [this] { writeToEditor(); });
    QObject::connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] { writeToEditor(); });
    for (QSpinBox* box : {hour_, minute_, second_}) {
        QObject::connect(box, &QSpinBox::valueChanged, this, [this] { writeToEditor(); });
    }
    // An invalid value makes load show the current time; load suppresses writing, so the write
    // follows it.
    QObject::connect(now, &QPushButton::clicked, this, [this] {
        load(QDateTime());
        writeToEditor();
    });
    QObject::connect(confirm, &QPushButton::clicked, this, [this] {
        writeToEditor();
        hide();
    });
}

// The blocked signals keep the two fields from turning the calendar's page again in answer to it.
void DateTimeEdit::Popup::followCalendarPage(int year, int month) {
    const QSignalBlocker yearBlocker(year_);
    const QSignalBlocker monthBlocker(month_);
    year_->setValue(year);
    const int index = month_->findData(month);
    if (index >= 0) {
        month_->setCurrentIndex(index);
    }
}

void DateTimeEdit::Popup::load(const QDateTime& value) {
    // Setting the date makes the calendar signal while the time fields still hold their old
    // values; the flag keeps writeToEditor from passing on that mixture.
    syncing_ = true;
    const QDateTime shown = value.isValid() ? value : QDateTime::currentDateTime();
    const QDate date = shown.date();
    const QTime time = shown.time();
    calendar_->setSelectedDate(date);
    // Set separately, since the user may have paged away from a date that is still selected.
    calendar_->setCurrentPage(date.year(), date.month());
    {
        const QSignalBlocker yearBlocker(year_);
        const QSignalBlocker monthBlocker(month_);
        const QSignalBlocker hourBlocker(hour_);
        const QSignalBlocker minuteBlocker(minute_);
        const QSignalBlocker secondBlocker(second_);
        year_->setValue(date.year());
        const int index = month_->findData(date.month());
        if (index >= 0) {
            month_->setCurrentIndex(index);
        }
        hour_->setValue(time.hour());
        minute_->setValue(time.minute());
        second_->setValue(time.second());
    }
    syncing_ = false;
}

void DateTimeEdit::Popup::writeToEditor() {
    if (syncing_) {
        return;
    }
    // Milliseconds count in the comparison: an editor at 10:15:30.250 differs from the picker's
    // 10:15:30.000 and is set to the latter.
    const QDateTime value(calendar_->selectedDate(), QTime(hour_->value(), minute_->value(), second_->value(), 0));
    if (value.isValid() && value != editor_.dateTime()) {
        editor_.setDateTime(value);
    }
}

namespace {

// The keys that toggle the picker: F4, and Down with Alt.
bool isToggleKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_F4 ||
           (event.key() == Qt::Key_Down && event.modifiers().testFlag(Qt::AltModifier));
}

} // namespace

// The filter runs before the watched widget, so a combo box does not open its own list on these
// keys.
bool DateTimeEdit::Popup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isToggleKey(*static_cast<QKeyEvent*>(event))) {
        hide();
        event->accept();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void DateTimeEdit::Popup::keyPressEvent(QKeyEvent* event) {
    if (isToggleKey(*event)) {
        hide();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        writeToEditor();
        hide();
        event->accept();
        return;
    // Closes without undoing anything: changes were written as they were made.
    case Qt::Key_Escape:
        hide();
        event->accept();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void DateTimeEdit::Popup::showPickerPopup() {
    // The theme can change the size hints and placement reads the popup's size, so placement comes
    // after both styling and sizing.
    applyTheme();
    load(editor_.dateTime());
    adjustSize();
    placeNextToEditor();
    show();
    raise();
}

void DateTimeEdit::Popup::placeNextToEditor() {
    QPoint topLeft = editor_.mapToGlobal(QPoint(0, editor_.height() + kGapToEditor));
    if (const QScreen* screen = editor_.screen()) {
        const QRect available = screen->availableGeometry();
        // With the editor's top at 700, its height 36 and a popup 400 high, y is 740; if the
        // screen ends at 1079, the popup moves above the editor, to 700 - 400 - 4 = 296.
        if (topLeft.y() + height() > available.bottom()) {
            topLeft.setY(std::max(available.top(), editor_.mapToGlobal(QPoint(0, 0)).y() - height() - kGapToEditor));
        }
        // Shifts left just enough to fit; the left edge wins when the popup is wider than the
        // screen.
        if (topLeft.x() + width() > available.right()) {
            topLeft.setX(std::max(available.left(), available.right() - width()));
        } else if (topLeft.x() < available.left()) {
            topLeft.setX(available.left());
        }
    }
    move(topLeft);
}

} // namespace tovrin::desktop
