// The icons the window draws in code: the workspace tab glyphs, the settings
// wrench and the layout-lock padlock, sampled on their strokes in both
// themes.
#include "desktop/displays/theme.h"
#include "desktop/window/padlock_icon.h"
#include "desktop/window/settings_icon_engine.h"
#include "desktop/window/workspace_icon_engine.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace tovrin::desktop;

namespace {

// Glyphs are checked at twice their design size: every stroke then covers
// whole pixels, so a sampled pixel shows the pen's colour exactly.
constexpr int kGlyphScale = 2;

// The pixel under a point of the design box, at kGlyphScale.
QColor pixelAt(const QImage& image, QPointF design) {
    return image.pixelColor(int(std::floor(design.x() * kGlyphScale)),
                            int(std::floor(design.y() * kGlyphScale)));
}

// The pixel is drawn fully in colour.
void verifyStroke(const QColor& pixel, const QString& colour) {
    QCOMPARE(pixel.alpha(), 255);
    QCOMPARE(pixel.name(), colour);
}

QImage glyphImage(int glyph, QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::Off) {
    WorkspaceIconEngine engine(glyph);
    return engine.pixmap(QSize(20, 20) * kGlyphScale, mode, state).toImage();
}

QImage wrenchImage(QIcon::Mode mode, QIcon::State state) {
    SettingsIconEngine engine;
    return engine.pixmap(QSize(24, 24) * kGlyphScale, mode, state).toImage();
}

// A point on the sliders' top line, and one on the wrench's handle.
const QPointF kOnSliders(13, 4);
const QPointF kOnWrenchHandle(10.3, 16.2);

std::unique_ptr<QIconEngine> engineOf(const QString& kind) {
    if (kind == QLatin1String("wrench")) {
        return std::make_unique<SettingsIconEngine>();
    }
    return std::make_unique<WorkspaceIconEngine>(kind.toInt());
}

void addModeAndStateColumns() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("colour");
}

} // namespace

class PaintedIconsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { setTheme(Theme::Light, false); }

    // A tab bar paints the current tab with state On and the others Off;
    // hovering gives Active. Disabled wins over everything.
    void glyphColourFollowsModeStateAndTheme_data() {
        addModeAndStateColumns();
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            const QString muted = dark ? QStringLiteral("#a1a9b8") : QStringLiteral("#52627b");
            const QString accent = dark ? QStringLiteral("#fbbf24") : QStringLiteral("#2f61e8");
            const QString grey = dark ? QStringLiteral("#5c6473") : QStringLiteral("#9da5af");
            QTest::addRow("%s, other tab", theme) << dark << int(QIcon::Normal) << int(QIcon::Off) << muted;
            QTest::addRow("%s, current tab", theme) << dark << int(QIcon::Normal) << int(QIcon::On) << accent;
            QTest::addRow("%s, hovered", theme) << dark << int(QIcon::Active) << int(QIcon::Off) << accent;
            QTest::addRow("%s, selected", theme) << dark << int(QIcon::Selected) << int(QIcon::Off) << accent;
            QTest::addRow("%s, disabled", theme) << dark << int(QIcon::Disabled) << int(QIcon::Off) << grey;
            QTest::addRow("%s, disabled current tab", theme)
                << dark << int(QIcon::Disabled) << int(QIcon::On) << grey;
        }
    }
    void glyphColourFollowsModeStateAndTheme() {
        QFETCH(bool, dark);
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(QString, colour);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        const QImage image = glyphImage(0, QIcon::Mode(mode), QIcon::State(state));
        verifyStroke(pixelAt(image, kOnSliders), colour);
    }

    // Each glyph has ink where its shape runs and none where it does not;
    // a kind the window does not know draws the play triangle.
    void glyphShapes_data() {
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QPointF>("onStroke");
        QTest::addColumn<QPointF>("blank");
        QTest::newRow("sliders: top line, between lines") << 0 << kOnSliders << QPointF(10, 7);
        QTest::newRow("target: outer ring, centre") << 1 << QPointF(3, 10) << QPointF(10, 10);
        QTest::newRow("pulse: baseline, beside the rise") << 2 << QPointF(3.5, 10) << QPointF(10, 4);
        QTest::newRow("play: left edge, inside") << 3 << QPointF(6, 10) << QPointF(9, 10);
        QTest::newRow("unknown kind 7 as play") << 7 << QPointF(6, 10) << QPointF(9, 10);
        QTest::newRow("negative kind as play") << -1 << QPointF(6, 10) << QPointF(9, 10);
    }
    void glyphShapes() {
        QFETCH(int, glyph);
        QFETCH(QPointF, onStroke);
        QFETCH(QPointF, blank);
        const QImage image = glyphImage(glyph);
        verifyStroke(pixelAt(image, onStroke), QStringLiteral("#52627b"));
        QCOMPARE(pixelAt(image, blank).alpha(), 0);
        if (glyph < 0 || glyph > 3) {
            QCOMPARE(image, glyphImage(3));
        }
    }

    // The state never changes the wrench: an open or checked settings
    // button keeps the colour of its mode.
    void wrenchColourFollowsModeOnly_data() {
        addModeAndStateColumns();
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            const QString normal = dark ? QStringLiteral("#a1a9b8") : QStringLiteral("#526783");
            const QString accent = dark ? QStringLiteral("#fbbf24") : QStringLiteral("#2f61e8");
            const QString grey = dark ? QStringLiteral("#5c6473") : QStringLiteral("#9ba9bc");
            QTest::addRow("%s, normal", theme) << dark << int(QIcon::Normal) << int(QIcon::Off) << normal;
            QTest::addRow("%s, normal and checked", theme)
                << dark << int(QIcon::Normal) << int(QIcon::On) << normal;
            QTest::addRow("%s, hovered", theme) << dark << int(QIcon::Active) << int(QIcon::Off) << accent;
            QTest::addRow("%s, selected", theme) << dark << int(QIcon::Selected) << int(QIcon::On) << accent;
            QTest::addRow("%s, disabled and checked", theme)
                << dark << int(QIcon::Disabled) << int(QIcon::On) << grey;
        }
    }
    void wrenchColourFollowsModeOnly() {
        QFETCH(bool, dark);
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(QString, colour);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        const QImage image = wrenchImage(QIcon::Mode(mode), QIcon::State(state));
        verifyStroke(pixelAt(image, kOnWrenchHandle), colour);
        // Outline only: the handle between its two edges stays empty.
        QCOMPARE(pixelAt(image, QPointF(8.5, 14.4)).alpha(), 0);
        const QIcon::State other = state == QIcon::On ? QIcon::Off : QIcon::On;
        QCOMPARE(image, wrenchImage(QIcon::Mode(mode), other));
    }

    // Whatever size is asked for, that size comes back, transparent around
    // the drawing and with no pixel ratio of its own.
    void pixmapHasTheSizeAskedFor_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::newRow("glyph, tab size") << "0" << QSize(20, 20);
        QTest::newRow("glyph, wide") << "2" << QSize(30, 18);
        QTest::newRow("wrench, button size") << "wrench" << QSize(24, 24);
        QTest::newRow("wrench, tall") << "wrench" << QSize(16, 40);
        QTest::newRow("glyph, empty") << "1" << QSize(0, 0);
    }
    void pixmapHasTheSizeAskedFor() {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        const std::unique_ptr<QIconEngine> engine = engineOf(kind);
        const QPixmap pixmap = engine->pixmap(size, QIcon::Normal, QIcon::Off);
        QCOMPARE(pixmap.size(), size);
        if (size.isEmpty()) {
            QVERIFY(pixmap.isNull());
            return;
        }
        QCOMPARE(pixmap.devicePixelRatio(), 1.0);
        const QImage image = pixmap.toImage();
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(size.width() - 1, size.height() - 1).alpha(), 0);
        const std::unique_ptr<QIconEngine> copy(engine->clone());
        QCOMPARE(copy->pixmap(size, QIcon::Normal, QIcon::Off).toImage(), image);
    }

    // On a high-density screen the icon is drawn afresh at the doubled size,
    // not an upscaled small image.
    void highDensityIconIsDrawnAtDoubledSize_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("logicalSize");
        QTest::addColumn<QPointF>("onStroke");
        QTest::newRow("sliders") << "0" << QSize(20, 20) << kOnSliders;
        QTest::newRow("play") << "3" << QSize(20, 20) << QPointF(6, 10);
        QTest::newRow("wrench") << "wrench" << QSize(24, 24) << kOnWrenchHandle;
    }
    void highDensityIconIsDrawnAtDoubledSize() {
        QFETCH(QString, kind);
        QFETCH(QSize, logicalSize);
        QFETCH(QPointF, onStroke);
        const QIcon icon(engineOf(kind).release());
        const QPixmap pixmap = icon.pixmap(logicalSize, 2.0, QIcon::Normal, QIcon::Off);
        QCOMPARE(pixmap.size(), logicalSize * 2);
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(logicalSize));
        const QImage image = pixmap.toImage();
        QImage drawnLarge = engineOf(kind)->pixmap(logicalSize * 2, QIcon::Normal, QIcon::Off).toImage();
        drawnLarge.setDevicePixelRatio(2.0);
        QCOMPARE(image, drawnLarge);
        QCOMPARE(pixelAt(image, onStroke).alpha(), 255);
    }

    // Closed: red, the shackle's legs at x 6 and 12 down into the body.
    // Open: muted, the shackle moved 3 to the right, its left leg out.
    void padlock_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("stroke");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<double>("shackleX");
        QTest::newRow("light, locked") << false << true << "#c93b3b"
                                       << "#fde8eb" << 6.0;
        QTest::newRow("light, unlocked") << false << false << "#526783"
                                         << "#f2f5fa" << 9.0;
        QTest::newRow("dark, locked") << true << true << "#f87171"
                                      << "#471e24" << 6.0;
        QTest::newRow("dark, unlocked") << true << false << "#a1a9b8"
                                        << "#21252e" << 9.0;
    }
    void padlock() {
        QFETCH(bool, dark);
        QFETCH(bool, locked);
        QFETCH(QString, stroke);
        QFETCH(QString, fill);
        QFETCH(double, shackleX);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        const QPixmap pixmap = layoutLockPixmap(locked);
        QCOMPARE(pixmap.size(), QSize(36, 36));
        QCOMPARE(pixmap.devicePixelRatio(), 2.0);
        const QImage image = pixmap.toImage();
        for (const QPoint corner : {QPoint(0, 0), QPoint(35, 0), QPoint(0, 35), QPoint(35, 35)}) {
            QCOMPARE(image.pixelColor(corner).alpha(), 0);
        }
        verifyStroke(pixelAt(image, QPointF(9.0, 15.8)), stroke);  // body, bottom edge
        verifyStroke(pixelAt(image, QPointF(6.0, 12.0)), fill);    // body, left of the keyhole
        verifyStroke(pixelAt(image, QPointF(8.75, 12.0)), stroke); // keyhole
        // The shackle's legs, just above the body, and nothing where the
        // other position's legs would be.
        const double otherX = shackleX == 6.0 ? 9.0 : 6.0;
        for (const QPointF leg : {QPointF(shackleX + 0.2, 6.0), QPointF(shackleX + 5.8, 6.0)}) {
            verifyStroke(pixelAt(image, leg), stroke);
        }
        for (const QPointF leg : {QPointF(otherX + 0.2, 6.0), QPointF(otherX + 5.8, 6.0)}) {
            QCOMPARE(pixelAt(image, leg).alpha(), 0);
        }
        verifyStroke(pixelAt(image, QPointF(shackleX + 2.75, 2.6)), stroke); // top of the arc

        const QPixmap fromIcon = layoutLockIcon(locked).pixmap(QSize(18, 18), 2.0);
        QCOMPARE(fromIcon.size(), QSize(36, 36));
        QCOMPARE(fromIcon.toImage(), image);
    }
};

QTEST_MAIN(PaintedIconsTest)
#include "test_painted_icons.moc"
