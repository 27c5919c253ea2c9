// The hours / minutes / seconds editor: clamping and rounding of what the
// program sets, the unclamped sum of what the user types, signal blocking and
// the seconds field's text.
#include "core/language.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/duration_edit.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <limits>

using namespace tovrin::desktop;

namespace {

// Finds the three spin boxes by object name, the editor's own name plus a suffix, so an editor
// named "duration" must have "duration_hours" below it. A name that does not match leaves a null
// pointer. The pointers belong to the editor, which must outlive this struct.
struct Fields {
    explicit Fields(DurationEdit& edit)
        : hours(edit.findChild<QSpinBox*>(edit.objectName() + QStringLiteral("_hours"))),
          minutes(edit.findChild<QSpinBox*>(edit.objectName() + QStringLiteral("_minutes"))),
          seconds(edit.findChild<QDoubleSpinBox*>(edit.objectName() + QStringLiteral("_seconds"))) {}
    QSpinBox* hours;
    QSpinBox* minutes;
    QDoubleSpinBox* seconds;
};

} // namespace

class DurationEditTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsAreNamedAfterTheEditor() {
        QWidget parent;
        DurationEdit edit("acquisitionTaskPostSeconds", &parent, 5.0);
        QCOMPARE(edit.objectName(), QStringLiteral("acquisitionTaskPostSeconds"));
        QCOMPARE(edit.parentWidget(), &parent);
        QCOMPARE(edit.property("durationEdit"), QVariant(true));
        const Fields fields(edit);
        // The lookups are checked once here; the other tests use the pointers without looking, so
        // a renamed field should fail in this test first.
        QVERIFY(fields.hours && fields.minutes && fields.seconds);
        // 744 hours are 31 days of 24 hours.
        QCOMPARE(fields.hours->maximum(), 744);
        QCOMPARE(fields.minutes->maximum(), 59);
        QCOMPARE(fields.seconds->maximum(), 59.999);
        QCOMPARE(fields.hours->suffix(), QStringLiteral(" 时"));
        QCOMPARE(fields.seconds->accessibleName(), QStringLiteral("秒"));
        QCOMPARE(edit.seconds(), 5.0);
    }

    // The longest values show whole in both languages and themes under the
    // main window sheet; the editor grows beyond 300 px only for that.
    void longestValuesShowWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<double>("value");
        for (const char* language : {"zh_CN", "en"}) {
            for (const Theme theme : {Theme::Light, Theme::Dark}) {
                // 2678400 s fills the hours field with 744, its widest number. 3599.999 s is 59
                // min 59.999 s, the widest text for the other two fields. 0.25 s puts decimals
                // beside two zeros.
                for (const double value : {2678400.0, 0.25, 3599.999}) {
                    QTest::addRow("%s, %s, %g s", language, theme == Theme::Dark ? "dark" : "light", value)
                        << QString::fromLatin1(language) << theme << value;
                }
            }
        }
    }
    void longestValuesShowWhole() {
        QFETCH(QString, language);
        QFETCH(Theme, theme);
        QFETCH(double, value);
        // Language and theme are set before the window is built, so the editor is created, styled
        // and laid out under the combination being measured.
        installLanguage(QCoreApplication::instance(), language);
        setTheme(theme, false);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        // No parent is needed here: setCentralWidget() below hands root to the window, and the
        // editor goes with it as root's child.
        auto* root = new QWidget;
        auto* layout = new QVBoxLayout(root);
        auto* edit = new DurationEdit("acquisitionTaskDurationSeconds", root, value);
        layout->addWidget(edit);
        layout->addStretch();
        window.setCentralWidget(root);
        window.resize(640, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both settings outlast this data row, and a failing QCOMPARE returns from the function at
        // once. Putting the defaults back before the comparisons keeps one failure from changing
        // the rows that follow.
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        setTheme(Theme::Light, false);
        QCOMPARE(edit->height(), 36);
        QVERIFY(edit->width() >= 300);
        const Fields fields(*edit);
        for (QAbstractSpinBox* field : {static_cast<QAbstractSpinBox*>(fields.hours),
                                        static_cast<QAbstractSpinBox*>(fields.minutes),
                                        static_cast<QAbstractSpinBox*>(fields.seconds)}) {
            const QLineEdit* text = field->findChild<QLineEdit*>();
            QVERIFY(text != nullptr);
            // The line edit inside a spin box holds the suffix as well as the number, so the
            // measured width covers everything the user sees.
            const int needed = text->fontMetrics().horizontalAdvance(text->text());
            QVERIFY2(needed <= text->contentsRect().width(),
                     qPrintable(QStringLiteral("%1: %2 px in %3").arg(text->text()).arg(needed).arg(text->contentsRect().width())));
            // geometry() is in the coordinates of a field's parent, so the check holds as long as
            // the fields are direct children of the editor.
            QVERIFY(edit->rect().contains(field->geometry()));
        }
    }

    void setSecondsClampsAndRounds_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<double>("seconds");
        // 3661.5 = 1 * 3600 + 1 * 60 + 1.5.
        QTest::newRow("1 h 1 min 1.5 s") << 3661.5 << 1 << 1 << 1.5;
        QTest::newRow("above 31 days") << 2678400.4 << 744 << 0 << 0.0;
        QTest::newRow("exactly 31 days") << 2678400.0 << 744 << 0 << 0.0;
        QTest::newRow("negative") << -3.0 << 0 << 0 << 0.0;
        // 59.9995 s rounds to 60.000 s, which must carry into the minutes and read 0:01:00.
        // Rounding after the split would leave 60 in a seconds field that ends at 59.999.
        QTest::newRow("half a millisecond rounds up") << 59.9995 << 0 << 1 << 0.0;
        QTest::newRow("below half a millisecond") << 0.0004 << 0 << 0 << 0.0;
        // NaN compares false with both bounds, so an ordinary clamp would let it through; it has
        // to come out as zero.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0 << 0 << 0.0;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 744 << 0 << 0.0;
    }
    void setSecondsClampsAndRounds() {
        QFETCH(double, value);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(double, seconds);
        // Starting from 10 s makes a call that does nothing visible: the rows expecting zero would
        // still find 10 in the seconds field.
        DurationEdit edit("duration", nullptr, 10.0);
        edit.setSeconds(value);
        const Fields fields(edit);
        QCOMPARE(fields.hours->value(), hours);
        QCOMPARE(fields.minutes->value(), minutes);
        QCOMPARE(fields.seconds->value(), seconds);
        // The getter adds the fields up again, so it returns the clamped and rounded value, not
        // the argument: 2678400.4 comes back as 2678400.0.
        QCOMPARE(edit.seconds(), hours * 3600.0 + minutes * 60.0 + seconds);
    }

    // Each field keeps its own maximum, but nothing limits their sum. All three at maximum give
    // 2678400 + 3540 + 59.999 = 2681999.999 s, which is above kMaximumSeconds, and seconds()
    // reports it as it is.
    void typedValuesAreNotClamped() {
        DurationEdit edit("duration", nullptr, 0.0);
        const Fields fields(edit);
        for (auto [field, text] : {std::pair<QAbstractSpinBox*, const char*>{fields.hours, "744"},
                                   {fields.minutes, "59"},
                                   {fields.seconds, "59.999"}}) {
            field->selectAll();
            QTest::keyClicks(field, QLatin1String(text));
            // Turns the typed text into the field's value now, without Enter or a loss of focus.
            field->interpretText();
        }
        QCOMPARE(fields.seconds->value(), 59.999);
        QVERIFY(edit.seconds() > DurationEdit::kMaximumSeconds);
        QCOMPARE(edit.seconds(), 744 * 3600.0 + 59 * 60.0 + 59.999);
    }

    // 3661.5 s changes all three fields from zero, so an unblocked setter would emit from each.
    // The minutes field is blocked by the caller beforehand: the setter has to restore the state
    // it found, because a plain blockSignals(false) at its end would undo the caller's block.
    void setSecondsEmitsNothingAndKeepsEachFieldsBlocking() {
        DurationEdit edit("duration", nullptr, 0.0);
        const Fields fields(edit);
        fields.minutes->blockSignals(true);
        QSignalSpy hours(fields.hours, &QSpinBox::valueChanged);
        QSignalSpy seconds(fields.seconds, &QDoubleSpinBox::valueChanged);
        edit.setSeconds(3661.5);
        QCOMPARE(hours.count(), 0);
        QCOMPARE(seconds.count(), 0);
        QVERIFY(!fields.hours->signalsBlocked());
        QVERIFY(fields.minutes->signalsBlocked());
        QVERIFY(!fields.seconds->signalsBlocked());
    }

    void secondsFieldDropsTrailingZeros_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 10.0 << "10";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("one decimal") << 1.5 << "1.5";
        // Only zeros at the end may go; the one in 12.05 carries value.
        QTest::newRow("inner zero kept") << 12.05 << "12.05";
        QTest::newRow("three decimals") << 0.25 << "0.25";
        QTest::newRow("milliseconds") << 59.999 << "59.999";
    }
    void secondsFieldDropsTrailingZeros() {
        QFETCH(double, value);
        QFETCH(QString, text);
        DurationEdit edit("duration", nullptr, value);
        const Fields fields(edit);
        // cleanText() leaves the suffix out and text() includes it, so the pair checks that
        // shortening the number does not touch the unit.
        QCOMPARE(fields.seconds->cleanText(), text);
        QCOMPARE(fields.seconds->text(), text + QStringLiteral(" 秒"));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its generated moc code has to be
// included below it or the test does not link.
QTEST_MAIN(DurationEditTest)
#include "test_duration_edit.moc"
