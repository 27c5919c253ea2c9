// The current theme, its saved setting, the palettes and the brand wordmark.
// Settings live in a temporary folder.
#include "desktop/displays/brand_wordmark.h"
#include "desktop/displays/theme.h"
#include "waveform_fixture.h"

#include <QApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovrin::desktop;

namespace {

// These tests drive the theme functions and compare what they return, store and paint with fixed
// values. Three things outlive a single test: the current theme, the application's palette and the
// settings store. initTestCase() moves the store into a temporary folder and keeps the starting
// palette, and init() then resets all three before every test and data row. A test can therefore
// count on an empty store and the light theme, whatever ran before it.
QSettings applicationSettings() {
    // QSettings can't be copied or moved, so the object has to be returned as an unnamed
    // temporary. At the call sites it dies at the end of the statement, which hands its changes on
    // before the next statement reads them.
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
}

const QString kKey = QStringLiteral("ui/theme");

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;
    // Taken before the first setTheme() call, so it holds no colour of either theme.
    QPalette startPalette_;

private slots:
    void initTestCase() {
        QVERIFY(settingsDir_.isValid());
        fixture::usePrivateSettings(settingsDir_);
        // A failure here ends the run before init() gets to clear(), which would otherwise wipe
        // the settings of the real user account.
        QVERIFY(applicationSettings().fileName().startsWith(settingsDir_.path()));
        startPalette_ = QApplication::palette();
    }

    // The palette goes back before setTheme(), because the light palette builds on the one in use
    // and would carry over colours left by an earlier test. Passing false keeps the key absent,
    // which the "missing" and "not saved" rows need.
    void init() {
        applicationSettings().clear();
        QApplication::setPalette(startPalette_);
        setTheme(Theme::Light, false);
    }

    void savedThemeIsDarkOnlyForTheWordDark_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("dark");
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("dark") << QVariant(QStringLiteral("dark")) << true;
        QTest::newRow("capitals and blanks") << QVariant(QStringLiteral(" DARK ")) << true;
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("other word") << QVariant(QStringLiteral("dim")) << false;
        QTest::newRow("dark inside a word") << QVariant(QStringLiteral("darker")) << false;
    }
    void savedThemeIsDarkOnlyForTheWordDark() {
        QFETCH(QVariant, stored);
        QFETCH(bool, dark);
        // An invalid QVariant stands for a key that was never written. The "empty" row is
        // different: its key exists and holds an empty string.
        if (stored.isValid()) {
            applicationSettings().setValue(kKey, stored);
        }
        QCOMPARE(loadSavedTheme(), dark ? Theme::Dark : Theme::Light);
    }

    void setThemeWritesTheKeyOnlyWhenAsked_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<bool>("persist");
        QTest::addColumn<QString>("stored"); // empty: no key
        QTest::newRow("dark, not saved") << Theme::Dark << false << QString();
        QTest::newRow("dark, saved") << Theme::Dark << true << "dark";
        QTest::newRow("light, saved") << Theme::Light << true << "light";
        // 7 is neither Light nor Dark, so the test expects the light window colour, false from
        // both queries and the word "light" in the store.
        QTest::newRow("unknown value counts as light") << static_cast<Theme>(7) << true << "light";
    }
    void setThemeWritesTheKeyOnlyWhenAsked() {
        QFETCH(Theme, theme);
        QFETCH(bool, persist);
        QFETCH(QString, stored);
        setTheme(theme, persist);
        const bool dark = theme == Theme::Dark;
        QCOMPARE(isDarkTheme(), dark);
        QCOMPARE(darkThemeActive(), dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(dark ? "#111317" : "#f2f5fa"));
        // The row "dark, not saved" must change theme and palette yet leave no key, which shows
        // only because init() emptied the store.
        QCOMPARE(applicationSettings().contains(kKey), !stored.isEmpty());
        if (!stored.isEmpty()) {
            QCOMPARE(applicationSettings().value(kKey).toString(), stored);
        }
    }

    void palettesHoldTheirColours_data() {
        QTest::addColumn<QPalette::ColorGroup>("group");
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("active window") << QPalette::Active << QPalette::Window << "#f2f5fa" << "#111317";
        QTest::newRow("inactive text") << QPalette::Inactive << QPalette::Text << "#242a32" << "#f3f4f6";
        QTest::newRow("active tool tip text") << QPalette::Active << QPalette::ToolTipText << "#17253d" << "#f3f4f6";
        QTest::newRow("active highlight") << QPalette::Active << QPalette::Highlight << "#eaf0ff" << "#2e2618";
        QTest::newRow("disabled text") << QPalette::Disabled << QPalette::Text << "#939ba5" << "#5c6473";
        QTest::newRow("disabled window text") << QPalette::Disabled << QPalette::WindowText << "#939ba5"
                                              << "#5c6473";
        QTest::newRow("disabled button text") << QPalette::Disabled << QPalette::ButtonText << "#939ba5"
                                              << "#5c6473";
        QTest::newRow("disabled base") << QPalette::Disabled << QPalette::Base << "#ffffff" << "#191c22";
    }
    // Light is the current theme throughout, so the dark colours can come only from the argument
    // given to themePalette().
    void palettesHoldTheirColours() {
        QFETCH(QPalette::ColorGroup, group);
        QFETCH(QPalette::ColorRole, role);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QCOMPARE(themePalette(Theme::Light).color(group, role), QColor(light));
        QCOMPARE(themePalette(Theme::Dark).color(group, role), QColor(dark));
    }

    // The light palette sets no BrightText and builds on the palette in use.
    void darkThenLightKeepsWhatLightDoesNotSet() {
        QPalette start = QApplication::palette();
        // Link serves as a marker: its colour survives to the end only if neither switch sets that
        // role.
        start.setColor(QPalette::All, QPalette::Link, QColor("#123456"));
        QApplication::setPalette(start);
        setTheme(Theme::Dark, false);
        setTheme(Theme::Light, false);
        const QPalette palette = QApplication::palette();
        // This colour was left behind by the dark switch, as the light one doesn't replace it. The
        // Window check below proves that the light switch did take effect.
        QCOMPARE(palette.color(QPalette::Active, QPalette::BrightText), QColor("#fbbf24"));
        QCOMPARE(palette.color(QPalette::Active, QPalette::Link), QColor("#123456"));
        QCOMPARE(palette.color(QPalette::Active, QPalette::Window), QColor("#f2f5fa"));
    }

    // Compared premultiplied, as a pixmap holds its pixels.
    void darkWordmarkIsOneLightColourWithTheDrawingsAlpha() {
        QVERIFY(!brandWordmark(116, 25, Theme::Light).isNull()); // also registers the resource
        // Unpremultiplied, so that the alpha read from each pixel can be combined with the
        // expected colour in the loop.
        const QImage source = QImage(QStringLiteral(":/brand/tovrin-wordmark.png"))
                                  .convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!source.isNull());
        // Asking for the drawing's own size avoids scaling, so pixel x,y of the result corresponds
        // to pixel x,y of the source.
        const QImage dark = brandWordmark(source.width(), source.height(), Theme::Dark)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage light = brandWordmark(source.width(), source.height(), Theme::Light)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(dark.size(), source.size());
        QCOMPARE(light, source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        // Both counts guard the loop against passing on an empty drawing, where every pixel would
        // match as transparent.
        int drawn = 0;
        int translucent = 0;
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const int alpha = qAlpha(source.pixel(x, y));
                // Only the source's alpha counts here, its colour is ignored. With alpha 128 the
                // expected pixel is red 122, green 122, blue 123; with alpha 0 all channels are 0.
                const QRgb expected = qPremultiply(qRgba(0xf3, 0xf4, 0xf6, alpha));
                const QRgb actual = dark.pixel(x, y);
                // Alpha must match exactly, while each colour channel may be off by one, since
                // premultiplying rounds.
                if (qAlpha(actual) != alpha || std::abs(qRed(actual) - qRed(expected)) > 1 ||
                    std::abs(qGreen(actual) - qGreen(expected)) > 1 || std::abs(qBlue(actual) - qBlue(expected)) > 1) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(actual, 8, 16)));
                }
                drawn += alpha != 0 ? 1 : 0;
                translucent += alpha != 0 && alpha != 255 ? 1 : 0;
            }
        }
        // The drawing is there, with antialiased edges whose alpha must survive.
        QVERIFY(drawn > 1000);
        QVERIFY(translucent > 100);
    }

    // The second row has room to spare in width, so the height decides. At the 116 to 25 ratio of
    // the first row, 28 high gives 129.92 wide, and the expected 129 drops the fraction.
    void wordmarkFitsTheAskedSize_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("brand header") << QSize(116, 25) << QSize(116, 25);
        QTest::newRow("about dialog") << QSize(136, 28) << QSize(129, 28);
    }
    void wordmarkFitsTheAskedSize() {
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        // Recolouring for the dark theme must not alter the size, so both themes share one
        // expectation.
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            QCOMPARE(brandWordmark(asked.width(), asked.height(), theme).size(), expected);
        }
    }
};

QTEST_MAIN(ThemeTest)
#include "test_theme.moc"
