// The header's sun / moon switch: its drawing along the slide, sampled from
// the painted widget, and the slide itself, driven by setting the
// animation's time instead of waiting for it.
#include "desktop/window/colour_interpolation.h"
#include "desktop/window/theme_switch_button.h"
#include "tests/support/async_wait.h"

#include <QImage>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace tovrin::desktop;

namespace {

const QColor kSunAndMoon(0xfbbf24);

// A light switch stopped at slide position t (0, 0.5 or 1): half the slide's
// time gives half the way, since the easing is symmetric.
std::unique_ptr<ThemeSwitchButton> switchAt(double t) {
    auto button = std::make_unique<ThemeSwitchButton>(t >= 1.0, nullptr);
    if (t > 0.0 && t < 1.0) {
        button->setDark(true, true);
        button->slide().setCurrentTime(int(std::lround(ThemeSwitchButton::kSlideMs * t)));
        button->slide().pause();
    }
    return button;
}

// colour laid over base at opacity, as the painter blends it.
QColor over(const QColor& base, const QColor& colour, double opacity) {
    return interpolateColor(opacity, base, colour);
}

// Equal within one step of eight-bit rounding per channel.
void verifyColour(const QColor& actual, const QColor& expected, const char* where) {
    const bool close = std::abs(actual.red() - expected.red()) <= 1 &&
                       std::abs(actual.green() - expected.green()) <= 1 &&
                       std::abs(actual.blue() - expected.blue()) <= 1 && actual.alpha() == 255;
    QVERIFY2(close,
             qPrintable(QStringLiteral("%1: %2 instead of %3")
                            .arg(QLatin1String(where), actual.name(QColor::HexArgb), expected.name())));
}

} // namespace

class ThemeSwitchButtonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void blendsEachChannel_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("start") << 0.0 << QColor(0x2f61e8) << QColor(0xf59e0b) << QColor(0x2f61e8);
        QTest::newRow("end") << 1.0 << QColor(0x2f61e8) << QColor(0xf59e0b) << QColor(0xf59e0b);
        QTest::newRow("middle") << 0.5 << QColor(Qt::black) << QColor(Qt::white)
                                << QColor::fromRgbF(0.5f, 0.5f, 0.5f);
        QTest::newRow("alpha too") << 0.25 << QColor(0, 0, 0, 0) << QColor(255, 0, 255, 255)
                                   << QColor::fromRgbF(0.25f, 0.0f, 0.25f, 0.25f);
    }
    void blendsEachChannel() {
        QFETCH(double, t);
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(QColor, expected);
        const QColor blended = interpolateColor(t, a, b);
        QCOMPARE(blended.redF(), expected.redF());
        QCOMPARE(blended.greenF(), expected.greenF());
        QCOMPARE(blended.blueF(), expected.blueF());
        QCOMPARE(blended.alphaF(), expected.alphaF());
    }

    void startsAtItsTheme_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void startsAtItsTheme() {
        QFETCH(bool, dark);
        ThemeSwitchButton button(dark, nullptr);
        QCOMPARE(button.isDark(), dark);
        QCOMPARE(button.progress(), dark ? 1.0 : 0.0);
        QVERIFY(!button.isAnimating());
        QCOMPARE(button.size(), QSize(64, 36));
        QCOMPARE(button.objectName(), QStringLiteral("themeToggleButton"));
        QCOMPARE(button.accessibleName(), QStringLiteral("切换常规 / 深色主题"));
    }

    // The knob runs from x 4 to x 32; the sun fades out and the moon in,
    // both showing half-faded in the middle. Sampled on the painted switch:
    // the knob's face just inside its left edge and the track just outside,
    // the sun's disc at the knob's centre, and a point of the crescent clear
    // of the sun's rays.
    void knobSunAndMoonAlongTheSlide_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("knobX");
        QTest::addColumn<double>("sun");
        QTest::addColumn<double>("moon");
        QTest::addColumn<QPoint>("onCrescent");
        QTest::newRow("light") << 0.0 << 4.0 << 1.0 << 0.0 << QPoint(-6, 2);
        QTest::newRow("half way") << 0.5 << 18.0 << 0.325 << 1.0 / 3.0 << QPoint(-5, 4);
        QTest::newRow("dark") << 1.0 << 32.0 << 0.0 << 1.0 << QPoint(-6, 2);
    }
    void knobSunAndMoonAlongTheSlide() {
        QFETCH(double, t);
        QFETCH(double, knobX);
        QFETCH(double, sun);
        QFETCH(double, moon);
        QFETCH(QPoint, onCrescent);
        const QSizeF size(ThemeSwitchButton::kWidth, ThemeSwitchButton::kHeight);
        QCOMPARE(ThemeSwitchButton::knobRect(size, t), QRectF(knobX, 4, 28, 28));
        QVERIFY(std::abs(ThemeSwitchButton::sunOpacity(t) - sun) < 1e-12);
        QVERIFY(std::abs(ThemeSwitchButton::moonOpacity(t) - moon) < 1e-12);

        const std::unique_ptr<ThemeSwitchButton> button = switchAt(t);
        QCOMPARE(button->progress(), t);
        const QImage image = button->grab().toImage();
        const QColor knob = interpolateColor(t, QColor(0xffffff), QColor(0x2f2514));
        const QColor track = interpolateColor(t, QColor(0xebf1fb), QColor(0x1f242e));
        const int x = int(knobX);
        verifyColour(image.pixelColor(x + 1, 18), knob, "knob, left edge");
        verifyColour(image.pixelColor(x + 26, 18), knob, "knob, right edge");
        verifyColour(image.pixelColor(x - 2, 18), track, "track left of the knob");
        verifyColour(image.pixelColor(x + 29, 18), track, "track right of the knob");
        const QPoint centre(x + 14, 18);
        verifyColour(image.pixelColor(centre - QPoint(1, 1)), over(knob, kSunAndMoon, sun), "sun");
        verifyColour(image.pixelColor(centre + onCrescent), over(knob, kSunAndMoon, moon), "moon");
    }

    void borderShowsThePointer_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QColor>("border");
        QTest::newRow("light") << 0.0 << false << QColor(0xd4e0f2);
        QTest::newRow("light, hovered") << 0.0 << true << QColor(0x2f61e8);
        QTest::newRow("dark") << 1.0 << false << QColor(0x353c4a);
        QTest::newRow("dark, hovered") << 1.0 << true << QColor(0xf59e0b);
        QTest::newRow("half way, hovered")
            << 0.5 << true << interpolateColor(0.5, QColor(0x2f61e8), QColor(0xf59e0b));
    }
    void borderShowsThePointer() {
        QFETCH(double, t);
        QFETCH(bool, hovered);
        QFETCH(QColor, border);
        const std::unique_ptr<ThemeSwitchButton> button = switchAt(t);
        button->setAttribute(Qt::WA_UnderMouse, hovered);
        const QImage image = button->grab().toImage();
        verifyColour(image.pixelColor(32, 0), border, "top edge");
        verifyColour(image.pixelColor(32, 35), border, "bottom edge");
    }

    // 220 ms, eased in and out: a quarter of the time is 1/16 of the way.
    void slidesToTheNewTheme() {
        ThemeSwitchButton button(false, nullptr);
        button.setDark(true, true);
        QVERIFY(button.isDark());
        QVERIFY(button.isAnimating());
        QCOMPARE(button.progress(), 0.0);
        button.slide().setCurrentTime(55);
        QCOMPARE(button.progress(), 0.0625);
        button.slide().setCurrentTime(110);
        QCOMPARE(button.progress(), 0.5);
        button.slide().setCurrentTime(220);
        QCOMPARE(button.progress(), 1.0);
        QVERIFY(!button.isAnimating());
    }

    // Left to the event loop, the slide runs to its end.
    void slideEndsOnItsOwn() {
        ThemeSwitchButton button(true, nullptr);
        button.setDark(false, true);
        QVERIFY(button.isAnimating());
        TOVRIN_TRY_VERIFY(!button.isAnimating());
        QCOMPARE(button.progress(), 0.0);
    }

    // Clicking twice quickly turns the knob back from where it is.
    void reversalStartsFromTheKnob() {
        ThemeSwitchButton button(false, nullptr);
        button.setDark(true, true);
        button.slide().setCurrentTime(110);
        button.setDark(false, true);
        QVERIFY(!button.isDark());
        QVERIFY(button.isAnimating());
        QCOMPARE(button.progress(), 0.5);
        QCOMPARE(button.slide().startValue().toDouble(), 0.5);
        QCOMPARE(button.slide().endValue().toDouble(), 0.0);
        button.slide().setCurrentTime(110);
        QCOMPARE(button.progress(), 0.25);
        button.slide().setCurrentTime(220);
        QCOMPARE(button.progress(), 0.0);
    }

    // Without animation the knob jumps and a running slide stops, whichever
    // way it was going.
    void callWithoutAnimationStopsTheSlide_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("jump on to dark") << true;
        QTest::newRow("jump back to light") << false;
    }
    void callWithoutAnimationStopsTheSlide() {
        QFETCH(bool, dark);
        ThemeSwitchButton button(false, nullptr);
        button.setDark(true, true);
        button.slide().setCurrentTime(110);
        button.setDark(dark, false);
        QVERIFY(!button.isAnimating());
        QCOMPARE(button.isDark(), dark);
        QCOMPARE(button.progress(), dark ? 1.0 : 0.0);
        QCOMPARE(button.slide().state(), QAbstractAnimation::Stopped);
    }

    // Asking for the position the knob is already at (within 1e-4) changes
    // nothing: no slide starts, and a slide about to arrive goes on.
    void samePositionDoesNotRestart_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("slideTime");
        QTest::newRow("light switch, light") << false << -1;
        QTest::newRow("dark switch, dark") << true << -1;
        QTest::newRow("slide 1 ms before the end") << true << 219;
    }
    void samePositionDoesNotRestart() {
        QFETCH(bool, dark);
        QFETCH(int, slideTime);
        ThemeSwitchButton button(slideTime < 0 ? dark : false, nullptr);
        if (slideTime >= 0) {
            button.setDark(dark, true);
            button.slide().setCurrentTime(slideTime);
        }
        const bool wasAnimating = button.isAnimating();
        const double progress = button.progress();
        button.setDark(dark, true);
        QCOMPARE(button.isAnimating(), wasAnimating);
        QCOMPARE(button.progress(), progress);
        if (wasAnimating) {
            QCOMPARE(button.slide().currentTime(), slideTime);
            QCOMPARE(button.slide().startValue().toDouble(), 0.0);
        }
    }
};

QTEST_MAIN(ThemeSwitchButtonTest)
#include "test_theme_switch_button.moc"
