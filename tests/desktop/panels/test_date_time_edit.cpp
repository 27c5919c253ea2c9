// The date-time editor and its picker: toggling, loading without writing
// back, writing every change at once, the now and confirm paths, the year
// limit, placement on the screen, month texts per language, the calendar's
// formats and readable texts in both themes.
#include "core/current_language.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/date_time_edit.h"
#include "desktop/panels/date_time_edit_popup.h"
#include "tests/support/contrast_check.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTextCharFormat>
#include <QtTest>

using namespace tovrin::desktop;

namespace {

// Each part of the time is at its upper end, so one step up has to wrap, and the leap day exists
// only if year, month and day are carried over together.
const QDateTime kLeapEvening(QDate(2024, 2, 29), QTime(23, 59, 59));

// An editor 240 × 30 at the top-left of its own window, placed on screen.
struct Host {
    explicit Host(const QDateTime& value, QPoint screenPosition = QPoint(100, 100)) {
        // Without a frame the window's position is also the editor's position on the screen, which
        // the placement cases calculate with.
        window.setWindowFlags(Qt::FramelessWindowHint);
        editor = new DateTimeEdit(value, &window);
        editor->setGeometry(0, 0, 240, 30);
        window.resize(240, 30);
        window.move(screenPosition);
        window.show();
        // The picker hangs below the editor in the object tree and exists before it is first
        // opened, so tests can look at its parts without showing it.
        picker = editor->findChild<QFrame*>(QStringLiteral("dateTimePickerPopup"));
    }
    // Some cases end with the picker open; hiding it here keeps it from staying up into the next
    // one. The window, and with it the editor and picker, is destroyed after this body.
    ~Host() { picker->hide(); }

    // findChild gives a plain QFrame; the cast opens the way to load() and kWidth.
    DateTimeEdit::Popup& popup() const { return *static_cast<DateTimeEdit::Popup*>(picker); }
    // Searches the picker by object name and type, and gives null when no child matches both.
    template <typename T>
    T* part(const char* name) const {
        return picker->findChild<T*>(QString::fromLatin1(name));
    }
    // F4 toggles, so this opens the picker only when it is closed; a second call in a row would
    // close it.
    void open() const { QTest::keyClick(editor, Qt::Key_F4); }

    QWidget window;
    DateTimeEdit* editor = nullptr;
    QFrame* picker = nullptr;
};

enum class Toggle { RightColumnClick, LeftClick, AltDown, PlainDown, F4 };

// Sends one input straight to the editor, wherever the keyboard focus is, so the same call can try
// to open the picker and then to close it.
void toggle(DateTimeEdit& editor, Toggle how) {
    switch (how) {
    case Toggle::RightColumnClick:
        // With a width of 240 this is x = 212, the first of the 28 pixels from 212 to 239, so the
        // click tests the edge of the column.
        QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(editor.width() - 28, editor.height() / 2));
        break;
    case Toggle::LeftClick:
        QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(10, editor.height() / 2));
        break;
    case Toggle::AltDown:
        QTest::keyClick(&editor, Qt::Key_Down, Qt::AltModifier);
        break;
    case Toggle::PlainDown:
        QTest::keyClick(&editor, Qt::Key_Down);
        break;
    case Toggle::F4:
        QTest::keyClick(&editor, Qt::Key_F4);
        break;
    }
}

} // namespace

// Most cases build a Host, open its picker with F4 and work the parts by object name, then compare
// them with the editor's value. That value is what the picker reads when it opens and writes to on
// a change. Theme and language are shared by the whole program: a case that needs others sets them
// itself, and cleanup() puts them back.
class DateTimeEditTest : public QObject {
    Q_OBJECT

private slots:
    // Sends the standard paths to test locations for the whole run, so the user's own settings are
    // neither read nor changed.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after each data row too, so a dark or English row does not leak into the next one.
    void cleanup() {
        setTheme(Theme::Light, false);
        setCurrentLanguage(QStringLiteral("zh_CN"));
    }

    void togglesThePicker_data() {
        QTest::addColumn<Toggle>("how");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("click in the rightmost 28 px") << Toggle::RightColumnClick << true;
        QTest::newRow("click on the text") << Toggle::LeftClick << false;
        QTest::newRow("Alt+Down") << Toggle::AltDown << true;
        QTest::newRow("Down alone") << Toggle::PlainDown << false;
        QTest::newRow("F4") << Toggle::F4 << true;
    }
    void togglesThePicker() {
        QFETCH(Toggle, how);
        QFETCH(bool, toggles);
        Host host(kLeapEvening);
        toggle(*host.editor, how);
        QCOMPARE(host.picker->isVisible(), toggles);
        toggle(*host.editor, how);
        // Holds for each row: an input that toggles has closed the picker again, and one that does
        // not never opened it.
        QVERIFY(!host.picker->isVisible());
    }

    void opensOnTheEditorsValueAndEscapeKeepsIt() {
        Host host(kLeapEvening);
        host.open();
        auto* calendar = host.part<QCalendarWidget>("dateTimeCalendar");
        QCOMPARE(calendar->yearShown(), 2024);
        QCOMPARE(calendar->monthShown(), 2);
        QCOMPARE(calendar->selectedDate(), QDate(2024, 2, 29));
        QCOMPARE(host.part<QSpinBox>("dateTimeYear")->value(), 2024);
        // Compared by the item's data, the month number, because the text changes with the
        // language.
        QCOMPARE(host.part<QComboBox>("dateTimeMonth")->currentData().toInt(), 2);
        QCOMPARE(host.part<QSpinBox>("dateTimeHour")->text(), QStringLiteral("23"));
        QCOMPARE(host.part<QSpinBox>("dateTimeMinute")->text(), QStringLiteral("59"));
        QCOMPARE(host.part<QSpinBox>("dateTimeSecond")->text(), QStringLiteral("59"));
        QTest::keyClick(host.picker, Qt::Key_Escape);
        QVERIFY(!host.picker->isVisible());
        QCOMPARE(host.editor->dateTime(), kLeapEvening);
    }

    // The minute goes from 59 to 00 and the hour stays at 23: the boxes wrap without carrying into
    // the next part. The editor has the new value while the picker is still open, with no
    // confirmation.
    void minuteWrapsAndWritesAtOnce() {
        Host host(kLeapEvening);
        host.open();
        auto* minute = host.part<QSpinBox>("dateTimeMinute");
        minute->stepUp();
        QCOMPARE(minute->text(), QStringLiteral("00"));
        QCOMPARE(host.editor->dateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 0, 59)));
        QVERIFY(host.picker->isVisible());
    }

    void nowWritesTheCurrentTimeWithoutMilliseconds() {
        Host host(kLeapEvening);
        host.open();
        // The written time has no milliseconds, so the lower limit loses them too. At 10:00:05.700
        // the button writes 10:00:05.000, which would lie before an uncut limit.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-QTime::currentTime().msec());
        host.part<QPushButton>("dateTimeNow")->click();
        const QDateTime after = QDateTime::currentDateTime();
        const QDateTime written = host.editor->dateTime();
        QVERIFY2(before <= written && written <= after, qPrintable(written.toString(Qt::ISODateWithMs)));
        QCOMPARE(written.time().msec(), 0);
    }

    void confirmingWritesAndCloses_data() {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<int>("key");
        QTest::newRow("confirm button") << true << 0;
        QTest::newRow("Return") << false << int(Qt::Key_Return);
        QTest::newRow("Enter") << false << int(Qt::Key_Enter);
    }
    void confirmingWritesAndCloses() {
        QFETCH(bool, byButton);
        QFETCH(int, key);
        // Starts from a value unlike the one loaded below, so the editor shows whether confirming
        // wrote anything.
        Host host(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        host.open();
        // Loading by hand sets the picker apart from the editor, which opening it with F4 would
        // not do.
        host.popup().load(kLeapEvening); // shown but not written yet
        QCOMPARE(host.editor->dateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        if (byButton) {
            host.part<QPushButton>("dateTimeConfirm")->click();
        } else {
            QTest::keyClick(host.picker, Qt::Key(key));
        }
        QVERIFY(!host.picker->isVisible());
        QCOMPARE(host.editor->dateTime(), kLeapEvening);
    }

    void invalidValueShowsTodayAndWritesNothingUntilAChange() {
        Host host(kLeapEvening);
        host.open();
        // Midnight may pass while the test runs, so the day before the load and the day after it
        // are both accepted.
        const QDate before = QDate::currentDate();
        host.popup().load(QDateTime());
        const QDate shown = host.part<QCalendarWidget>("dateTimeCalendar")->selectedDate();
        QVERIFY(shown == before || shown == QDate::currentDate());
        QCOMPARE(host.editor->dateTime(), kLeapEvening);
        // Any one change writes the whole value shown, so a step in the seconds brings today's
        // date into the editor as well. The time is not compared, as it depends on the clock.
        host.part<QSpinBox>("dateTimeSecond")->stepUp();
        QCOMPARE(host.editor->dateTime().date(), shown);
    }

    void yearBoxStopsAt2099WhileTheCalendarPagesOn() {
        Host host(QDateTime(QDate(2099, 12, 15), QTime(8, 0)));
        host.open();
        // One page on from December 2099 is January 2100. The year box cannot follow and stays at
        // 2099, and that limit must not be written back to the calendar, or it would jump to
        // January 2099.
        host.part<QPushButton>("dateTimeNextMonth")->click();
        auto* calendar = host.part<QCalendarWidget>("dateTimeCalendar");
        QCOMPARE(calendar->yearShown(), 2100);
        QCOMPARE(calendar->monthShown(), 1);
        QCOMPARE(host.part<QSpinBox>("dateTimeYear")->value(), 2099);
        QCOMPARE(host.part<QComboBox>("dateTimeMonth")->currentData().toInt(), 1);
    }

    void yearAndMonthSelectorsTurnTheCalendar() {
        Host host(kLeapEvening);
        host.open();
        host.part<QSpinBox>("dateTimeYear")->setValue(2030);
        auto* month = host.part<QComboBox>("dateTimeMonth");
        // Chosen by month number: July has the data 7 but sits at index 6.
        month->setCurrentIndex(month->findData(7));
        auto* calendar = host.part<QCalendarWidget>("dateTimeCalendar");
        QCOMPARE(calendar->yearShown(), 2030);
        QCOMPARE(calendar->monthShown(), 7);
        host.part<QPushButton>("dateTimePrevMonth")->click();
        // The link works both ways: paging the calendar moves the month box from 7 to 6.
        QCOMPARE(month->currentData().toInt(), 6);
        QCOMPARE(host.editor->dateTime(), kLeapEvening); // turning pages selects nothing
    }

    // The offscreen screen is 800 × 600; the editor is 240 × 30.
    void placement_data() {
        QTest::addColumn<QPoint>("editorAt");
        QTest::addColumn<bool>("above");
        QTest::addColumn<bool>("shiftedLeft");
        QTest::newRow("room below") << QPoint(100, 100) << false << false;
        // Below the editor the picker would start at 540 + 30 + 4 = 574, and the 26 px left down
        // to 600 are too few.
        QTest::newRow("near the bottom edge") << QPoint(100, 540) << true << false;
        QTest::newRow("near the right edge") << QPoint(600, 100) << false << true;
        QTest::newRow("bottom right corner") << QPoint(600, 560) << true << true;
    }
    void placement() {
        QFETCH(QPoint, editorAt);
        QFETCH(bool, above);
        QFETCH(bool, shiftedLeft);
        Host host(kLeapEvening, editorAt);
        host.open();
        const QRect picker = host.picker->frameGeometry();
        QCOMPARE(picker.width(), DateTimeEdit::Popup::kWidth);
        // The gap is 4 px on either side. At y = 100 the picker starts at 134; above an editor at
        // y = 540 a picker 400 high would start at 136 and end at 535.
        const int expectedTop = above ? editorAt.y() - picker.height() - 4 : editorAt.y() + 30 + 4;
        // 799 is the last pixel column of a screen 800 wide. A picker 300 wide would start at 499.
        const int expectedLeft = shiftedLeft ? 799 - picker.width() : editorAt.x();
        QCOMPARE(picker.topLeft(), QPoint(expectedLeft, expectedTop));
    }

    void monthItemsFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("january");
        QTest::addColumn<QString>("december");
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("en") << "en" << "Jan" << "Dec" << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("zh_TW") << "zh_TW" << "1月" << "12月" << QLocale(QLocale::Chinese, QLocale::Taiwan);
        QTest::newRow("zh_CN") << "zh_CN" << "1月" << "12月" << QLocale(QLocale::Chinese, QLocale::China);
    }
    void monthItemsFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, january);
        QFETCH(QString, december);
        QFETCH(QLocale, locale);
        // Set before the Host is built, so the picker is constructed in this language.
        setCurrentLanguage(language);
        Host host(kLeapEvening);
        auto* month = host.part<QComboBox>("dateTimeMonth");
        QCOMPARE(month->count(), 12);
        QCOMPARE(month->itemText(0), january);
        QCOMPARE(month->itemText(11), december);
        // Indexes count from 0 and month numbers from 1, so the last item holds 12.
        QCOMPARE(month->itemData(11).toInt(), 12);
        QCOMPARE(host.part<QCalendarWidget>("dateTimeCalendar")->locale(), locale);
        // Monday comes first in each language, although the United States locale by itself would
        // start the week on Sunday.
        QCOMPARE(host.part<QCalendarWidget>("dateTimeCalendar")->firstDayOfWeek(), Qt::Monday);
    }

    // Weekend dates have no colour of their own.
    void weekendDatesHaveNoColourOfTheirOwn_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("header");
        QTest::newRow("light") << Theme::Light << QColor(QStringLiteral("#52627b"));
        QTest::newRow("dark") << Theme::Dark << QColor(QStringLiteral("#a1a9b8"));
    }
    void weekendDatesHaveNoColourOfTheirOwn() {
        QFETCH(Theme, theme);
        QFETCH(QColor, header);
        Host host(kLeapEvening);
        setTheme(theme, false); // after construction: showing applies it again
        host.open();
        auto* calendar = host.part<QCalendarWidget>("dateTimeCalendar");
        QCOMPARE(calendar->headerTextFormat().foreground().color(), header);
        for (const Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday}) {
            // QCalendarWidget paints weekends red by default. The property has to be absent, not
            // just set to another colour, so that these days follow the ordinary text colour of
            // either theme.
            QVERIFY(!calendar->weekdayTextFormat(day).hasProperty(QTextFormat::ForegroundBrush));
        }
    }

    // On screen: in February 2024 (weeks from Monday) the first week row
    // holds Monday 29 January, Thursday 1 February and Saturday 3 February;
    // weekend dates and names look like the others, the other month's dates
    // are dimmer.
    void otherMonthDatesAreDimmer_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QString>("language");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const char* language : {"zh_CN", "en"}) {
                QTest::addRow("%s, %s", theme == Theme::Dark ? "dark" : "light", language)
                    << theme << QString::fromLatin1(language);
            }
        }
    }
    void otherMonthDatesAreDimmer() {
        QFETCH(Theme, theme);
        QFETCH(QString, language);
        setCurrentLanguage(language);
        setTheme(theme, false);
        Host host(kLeapEvening);
        host.open();
        // The picture is taken from the shown picker, so it has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(host.picker));
        auto* view = host.part<QTableView>("qt_calendar_calendarview");
        const QImage image = testsupport::renderWidget(*host.picker);
        // Measures the text contrast of one calendar cell in the picture. Row 0 holds the weekday
        // names and row 1 the first week. The cell's rectangle is in viewport coordinates, so it
        // is moved to the picker's, and 2 px are cut from each side to keep the cell's edges out.
        const auto inkOf = [&](int column, int row = 1) {
            const QRect cell = view->visualRect(view->model()->index(row, column));
            return testsupport::textContrast(
                image, QRect(view->viewport()->mapTo(host.picker, cell.topLeft()), cell.size()).adjusted(2, 2, -2, -2));
        };
        const double otherMonth = inkOf(0);
        const double weekday = inkOf(3);
        const double saturday = inkOf(5);
        // The two cells show different digits, so they are compared with a tolerance of 5 %:
        // against a weekday at 10, Saturday may lie between 9.5 and 10.5.
        QVERIFY2(std::abs(saturday - weekday) < 0.05 * weekday,
                 qPrintable(QStringLiteral("Saturday %1, Thursday %2").arg(saturday).arg(weekday)));
        // Dimmer means clearly so: against a weekday at 10 the other month has to stay below 7.5,
        // while the next check keeps it from fading beyond reading.
        QVERIFY2(otherMonth < 0.75 * weekday,
                 qPrintable(QStringLiteral("29 January %1, 1 February %2").arg(otherMonth).arg(weekday)));
        QVERIFY(otherMonth >= testsupport::kLargeTextContrast);
        const double monday = inkOf(0, 0);
        const double saturdayName = inkOf(5, 0);
        QVERIFY2(std::abs(saturdayName - monday) < 0.05 * monday,
                 qPrintable(QStringLiteral("Sat %1, Mon %2").arg(saturdayName).arg(monday)));
    }

    // With the picker open the keyboard is in the picker; the keys that
    // opened it close it from any of its parts.
    void toggleKeysCloseTheOpenPicker_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("altDown");
        // Some of these parts have their own use for the keys: a combo box opens its list on F4
        // and Alt+Down, and a spin box steps on Down. The picker has to act on them first. Six
        // parts with two keys each give twelve rows.
        for (const char* part : {"dateTimePickerPopup", "qt_calendar_calendarview", "dateTimeYear", "dateTimeMonth",
                                 "dateTimeHour", "dateTimeConfirm"}) {
            QTest::addRow("F4 on %s", part) << QString::fromLatin1(part) << false;
            QTest::addRow("Alt+Down on %s", part) << QString::fromLatin1(part) << true;
        }
    }
    void toggleKeysCloseTheOpenPicker() {
        QFETCH(QString, part);
        QFETCH(bool, altDown);
        Host host(kLeapEvening);
        host.open();
        QVERIFY(host.picker->isVisible());
        // findChild looks only below the object it is called on, so the picker itself has to be
        // taken separately.
        QWidget* target = part == host.picker->objectName() ? host.picker : host.picker->findChild<QWidget*>(part);
        QVERIFY(target != nullptr);
        if (altDown) {
            QTest::keyClick(target, Qt::Key_Down, Qt::AltModifier);
        } else {
            QTest::keyClick(target, Qt::Key_F4);
        }
        QVERIFY(!host.picker->isVisible());
        // Closing by key must not change anything on the way, such as stepping the year or the
        // hour box.
        QCOMPARE(host.editor->dateTime(), kLeapEvening);
        // Closed, the editor's keys open it again.
        host.open();
        QVERIFY(host.picker->isVisible());
    }

    void openPickerIsReadable_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    void openPickerIsReadable() {
        QFETCH(Theme, theme);
        setTheme(theme, false);
        Host host(kLeapEvening);
        host.open();
        QVERIFY(QTest::qWaitForWindowExposed(host.picker));
        auto* view = host.part<QTableView>("qt_calendar_calendarview");
        QVERIFY(view);
        // Calendar cells are painted by the view and are not widgets of their own, so their
        // rectangles are worked out here and handed over with a name for the report.
        std::vector<testsupport::TextArea> cells;
        // Row 0 holds the weekday names; 2024-02-29 is a Thursday in the
        // fifth week row, the selected cell; the Saturday and Sunday next to it.
        const std::vector<std::pair<QString, QPoint>> named = {
            {QStringLiteral("weekday header"), {0, 0}},  {QStringLiteral("date"), {1, 2}},
            {QStringLiteral("selected date"), {3, 5}},   {QStringLiteral("Saturday date"), {5, 2}},
            {QStringLiteral("Sunday date"), {6, 2}},
        };
        for (const auto& [name, cell] : named) {
            // The points are written as column, then row, while index() takes the row first: {3,
            // 5} is the Thursday of the fifth week. Row 2 is 5 to 11 February, so none of its
            // dates is dimmed as another month's.
            const QRect rect = view->visualRect(view->model()->index(cell.y(), cell.x()));
            cells.push_back({name, QRect(view->viewport()->mapTo(host.picker, rect.topLeft()), rect.size())
                                       .adjusted(2, 2, -2, -2)});
        }
        const QStringList problems = testsupport::lowContrastTexts(*host.picker, cells);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(DateTimeEditTest)
#include "test_date_time_edit.moc"
