// The displays' colour table: every text colour reads on its theme's card
// and frame surface, and a curve's text colour keeps the curve's hue.
#include "desktop/displays/display_colours.h"
#include "tests/support/contrast_check.h"

#include <QtTest>
#include <cmath>

using namespace tovrin::desktop;

namespace {

// The card colour of each theme, written out as a literal here and not asked of the theme, so a
// changed card colour has to be entered here too or the contrast is measured against the old
// surface.
QColor surfaceOf(Theme theme) {
    return QColor(theme == Theme::Dark ? QStringLiteral("#191c22") : QStringLiteral("#ffffff"));
}

// Hues are angles, so the shorter way round the circle counts: 350 and 10 give d = 340 and a
// distance of 20.
int hueDistance(const QColor& a, const QColor& b) {
    const int d = std::abs(a.hslHue() - b.hslHue()) % 360;
    return std::min(d, 360 - d);
}

} // namespace

// QtTest runs a _data slot first, then the slot of the same name once for each row it added;
// QFETCH finds a value by its column name and type, so both must match in the two slots.
class DisplayColoursTest : public QObject {
    Q_OBJECT

private slots:
    void curveTextReadsAndKeepsItsHue_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<Theme>("theme");
        for (int index = 0; index < int(kCurvePaletteSize); ++index) {
            QTest::addRow("%d light", index) << index << Theme::Light;
            QTest::addRow("%d dark", index) << index << Theme::Dark;
        }
    }
    void curveTextReadsAndKeepsItsHue() {
        QFETCH(int, index);
        QFETCH(Theme, theme);
        const QColor curve = defaultCurveColor(std::size_t(index));
        const QColor text = curvePaletteTextColor(std::size_t(index), theme);
        const double contrast = testsupport::contrastRatio(text, surfaceOf(theme));
        QVERIFY2(contrast >= testsupport::kTextContrast, qPrintable(QString::number(contrast)));
        // Lightness and saturation are free to change for contrast; the hue may move by at most 6
        // degrees in either direction.
        QVERIFY2(hueDistance(text, curve) <= 6, qPrintable(text.name()));
        // A curve colour that already reads is its own text colour.
        if (testsupport::contrastRatio(curve, surfaceOf(theme)) >= testsupport::kTextContrast) {
            QCOMPARE(text, curve);
        }
        // Looking the text colour up by palette index and by the curve's own colour must agree.
        QCOMPARE(curveTextColor(curve, theme), text);
        // An index past the end wraps round, so curve kCurvePaletteSize gets the colour of curve
        // 0.
        QCOMPARE(defaultCurveColor(std::size_t(index) + kCurvePaletteSize), curve);
    }

    void aUserColourIsKept() {
        // So dark a blue stands out little on the dark card, yet it comes back unchanged there as
        // well: a colour outside the palette is not adjusted for contrast.
        const QColor chosen(QStringLiteral("#123456"));
        QCOMPARE(curveTextColor(chosen, Theme::Dark), chosen);
        QCOMPARE(curveTextColor(chosen, Theme::Light), chosen);
    }

    void roleTextsRead_data() {
        QTest::addColumn<DisplayTextRole>("role");
        QTest::addColumn<Theme>("theme");
        const std::vector<std::pair<const char*, DisplayTextRole>> roles = {
            {"legend", DisplayTextRole::Legend},
            {"secondary", DisplayTextRole::Secondary},
            {"over range", DisplayTextRole::OverRange},
            {"unavailable", DisplayTextRole::Unavailable},
            {"fault badge", DisplayTextRole::FaultBadge},
            {"running badge", DisplayTextRole::RunningBadge},
            {"idle badge", DisplayTextRole::IdleBadge},
        };
        for (const auto& [name, role] : roles) {
            QTest::addRow("%s light", name) << role << Theme::Light;
            QTest::addRow("%s dark", name) << role << Theme::Dark;
        }
    }
    void roleTextsRead() {
        QFETCH(DisplayTextRole, role);
        QFETCH(Theme, theme);
        const QColor colour = displayTextColor(role, theme);
        QVERIFY(colour.isValid());
        const double contrast = testsupport::contrastRatio(colour, surfaceOf(theme));
        QVERIFY2(contrast >= testsupport::kTextContrast, qPrintable(QString::number(contrast)));
        // The status table shows these two on selected rows too.
        if (role == DisplayTextRole::OverRange || role == DisplayTextRole::RunningBadge) {
            // A selected row has its own background, and enough contrast on the card does not
            // imply enough on the selection, so the same threshold is applied a second time.
            const QColor selected(theme == Theme::Dark ? QStringLiteral("#2e2618") : QStringLiteral("#eaf0ff"));
            const double onSelection = testsupport::contrastRatio(colour, selected);
            QVERIFY2(onSelection >= testsupport::kTextContrast, qPrintable(QString::number(onSelection)));
        }
    }
};

QTEST_MAIN(DisplayColoursTest)
#include "test_display_colours.moc"
