// The picker's widget tree, its language and its theme.
#include "desktop/panels/date_time_edit_popup.h"

#include "core/current_language.h"
#include "core/interface_locale.h"
#include "core/translation.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/zero_padded_spin_box.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

QPushButton* fixedButton(const char* objectName, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    return button;
}

QLabel* namedLabel(const char* objectName, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

} // namespace

DateTimeEdit::Popup::Popup(DateTimeEdit& editor) : QFrame(&editor, Qt::Popup | Qt::FramelessWindowHint), editor_(editor) {
    setObjectName(QStringLiteral("dateTimePickerPopup"));
    setAttribute(Qt::WA_StyledBackground);
    // A press on the editor that closes the picker must not reach the editor
    // again and open it anew.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedWidth(kWidth);
    buildTree();
    applyLanguage();
    connectHandlers();
    applyTheme();
    // The picker's parts hold the keyboard while it is open; a toggle key
    // pressed on any of them closes it (a combo box would open its own list).
    for (QWidget* part : findChildren<QWidget*>()) {
        part->installEventFilter(this);
    }
}

void DateTimeEdit::Popup::buildTree() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(8);
    auto* previous = fixedButton("dateTimePrevMonth", QStringLiteral("‹"), this);
    previous->setFixedSize(32, 32);
    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("dateTimeYear"));
    year_->setRange(1970, 2099);
    year_->setFixedSize(108, 32);
    month_ = new QComboBox(this);
    month_->setObjectName(QStringLiteral("dateTimeMonth"));
    month_->setFixedSize(112, 32);
    auto* next = fixedButton("dateTimeNextMonth", QStringLiteral("›"), this);
    next->setFixedSize(32, 32);
    firstRow->addWidget(previous);
    firstRow->addStretch();
    firstRow->addWidget(year_);
    firstRow->addWidget(month_);
    firstRow->addStretch();
    firstRow->addWidget(next);
    layout->addLayout(firstRow);

    calendar_ = new QCalendarWidget(this);
    calendar_->setObjectName(QStringLiteral("dateTimeCalendar"));
    calendar_->setNavigationBarVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(false);
    if (auto* view = calendar_->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        view->setShowGrid(false);
    }
    calendar_->setMinimumSize(340, 224);
    layout->addWidget(calendar_);

    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("dateTimeDivider"));
    layout->addWidget(divider);

    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(4);
    hour_ = makeZeroPaddedSpinBox("dateTimeHour", 23, this);
    minute_ = makeZeroPaddedSpinBox("dateTimeMinute", 59, this);
    second_ = makeZeroPaddedSpinBox("dateTimeSecond", 59, this);
    timeRow->addWidget(namedLabel("dateTimeSectionLabel", tr("时间"), this));
    timeRow->addStretch();
    timeRow->addWidget(hour_);
    timeRow->addWidget(namedLabel("dateTimeColon", QStringLiteral(":"), this));
    timeRow->addWidget(minute_);
    timeRow->addWidget(namedLabel("dateTimeColon", QStringLiteral(":"), this));
    timeRow->addWidget(second_);
    layout->addLayout(timeRow);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    auto* now = fixedButton("dateTimeNow", tr("现在"), this);
    now->setFixedHeight(32);
    auto* confirm = fixedButton("dateTimeConfirm", tr("确定"), this);
    confirm->setFixedHeight(32);
    buttonRow->addWidget(now);
    buttonRow->addStretch();
    buttonRow->addWidget(confirm);
    layout->addLayout(buttonRow);
}

void DateTimeEdit::Popup::applyLanguage() {
    const QString language = currentLanguage();
    const bool english = language == QLatin1String("en");
    setLocale(interfaceLocale(language));
    calendar_->setLocale(locale());
    // A new locale brings its own first weekday; the picker's weeks start
    // on Monday in every language.
    calendar_->setFirstDayOfWeek(Qt::Monday);
    for (int month = 1; month <= 12; ++month) {
        const QString text = english ? locale().standaloneMonthName(month, QLocale::ShortFormat)
                                     : QStringLiteral("%1月").arg(month);
        month_->addItem(text, month);
    }
}

void DateTimeEdit::Popup::applyTheme() {
    const Theme theme = isDarkTheme() ? Theme::Dark : Theme::Light;
    setStyleSheet(dateTimePickerStyleSheet(theme));
    const bool dark = theme == Theme::Dark;
    QTextCharFormat header;
    header.setForeground(QColor(dark ? QStringLiteral("#a1a9b8") : QStringLiteral("#52627b")));
    header.setBackground(QColor(dark ? QStringLiteral("#1e222a") : QStringLiteral("#f4f7fb")));
    calendar_->setHeaderTextFormat(header);
    // Saturday and Sunday are days like any other: an empty format drops
    // the calendar's own weekend colour, so their dates take the dates'
    // colour and their names the header's. A grey of their own would make
    // valid days look like the other month's.
    calendar_->setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
    calendar_->setWeekdayTextFormat(Qt::Sunday, QTextCharFormat());
}

} // namespace tovrin::desktop
