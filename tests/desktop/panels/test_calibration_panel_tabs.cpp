// The compact method tabs: their size, where their content is painted and in
// which colour, and the badge that marks the method a channel runs on.
#include "calibration_panel_rig.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/compact_method_tabs.h"

#include <QImage>
#include <QTabBar>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::CalibrationPanelProbe;
using tovrin::desktop::CompactMethodTabWidget;
using tovrin::desktop::Theme;

namespace {

// Shortens the tests' calls. It needs a QTabBar that stays owned by the widget, so the pointer is
// good only as long as the tab widget lives.
QTabBar* barOf(CompactMethodTabWidget& tabs) {
    return tabs.tabBar();
}

// Whether the area holds a pixel of exactly that colour.
bool holdsColour(const QImage& image, const QRect& area, const QColor& colour) {
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The match is exact on the 8-bit channels. Antialiased edge pixels are blends and do
            // not count, so a glyph needs at least one fully covered pixel to be found.
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

// The first column of the area, from the left, where the two images differ.
int firstDifferingColumn(const QImage& a, const QImage& b, const QRect& area) {
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row. The
    // result is an image coordinate, from which the caller subtracts the area's left edge; -1
    // means the images agree over the whole area.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return x;
            }
        }
    }
    return -1;
}

// A bar whose tabs are given a width, narrower than their text if need be.
class NarrowTabBar : public tovrin::desktop::CompactMethodTabBar {
public:
    // A width of 0 or less leaves the bar's own size hint in force.
    explicit NarrowTabBar(int width) : width_(width) {}

protected:
    // Just the width is replaced. The height still comes from the class under test, so a squeezed
    // tab differs from a real one in one dimension.
    QSize tabSizeHint(int index) const override {
        const QSize own = CompactMethodTabBar::tabSizeHint(index);
        return width_ > 0 ? QSize(width_, own.height()) : own;
    }

private:
    int width_;
};

// Builds a tab widget with one empty page per text and shows it. show() merely asks for the
// window, so a test waits for its exposure before it measures or grabs anything.
struct ShownTabs {
    explicit ShownTabs(const QStringList& texts) {
        for (const QString& text : texts) {
            // addTab takes the page over, so the tab widget deletes it.
            tabs.addTab(new QWidget, text);
        }
        tabs.show();
    }
    CompactMethodTabWidget tabs;
};

} // namespace

// Lets Theme travel through QVariant, which addColumn and QFETCH need in textColours.
Q_DECLARE_METATYPE(Theme)

class CalibrationPanelTabsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { PrivateStorage::clearSettings(); }
    // Runs after each data row, also after a failed one, so a dark theme set by a test cannot
    // colour the next.
    void cleanup() { tovrin::desktop::setTheme(Theme::Light, false); }

    void tabBarSettings() {
        CompactMethodTabWidget tabs;
        // className() gives the run-time class with its namespace, which proves that the widget
        // installed its own bar and not a plain QTabBar.
        QCOMPARE(QString::fromLatin1(tabs.tabBar()->metaObject()->className()),
                 QStringLiteral("tovrin::desktop::CompactMethodTabBar"));
        QCOMPARE(tabs.tabBar()->elideMode(), Qt::ElideNone);
        QVERIFY(!tabs.tabBar()->usesScrollButtons());
    }

    void tabSizes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("badge");
        QTest::newRow("one character") << "A" << false;
        QTest::newRow("method name") << "灵敏度换算 Sensitivity" << false;
        QTest::newRow("method name with a badge") << "灵敏度换算 Sensitivity" << true;
    }
    void tabSizes() {
        QFETCH(QString, text);
        QFETCH(bool, badge);
        // The second tab is the control: its short text and missing badge must keep it at the
        // minimum width whatever the first tab holds.
        ShownTabs shown({text, QStringLiteral("B")});
        QTabBar* bar = barOf(shown.tabs);
        int badgeWidth = 0;
        if (badge) {
            auto* label = new QLabel(QStringLiteral("已启用"));
            // A fixed size limits the widget's geometry but does not change what sizeHint()
            // returns. The expected width is therefore built from the label's hint, not from the
            // 40 set here.
            label->setFixedSize(40, 18);
            bar->setTabButton(0, QTabBar::RightSide, label);
            badgeWidth = label->sizeHint().width();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&shown.tabs));
        const int textWidth = bar->fontMetrics().horizontalAdvance(text);
        // Without a badge the text gets 28 px of room, with one it gets the badge's width plus 6
        // and 24, and 84 is the floor. A text of 50 px gives 78 and so 84, one of 100 px gives
        // 128, and with a badge hint of 40 px the latter becomes 170.
        const int expected = std::max(textWidth + (badge ? badgeWidth + 6 + 24 : 28), 84);
        QCOMPARE(bar->tabRect(0).size(), QSize(expected, 36));
        QCOMPARE(bar->tabRect(1).size(), QSize(84, 36));
    }

    // The text is centred in its tab, but never closer than 10 px to the
    // tab's left edge, even in a tab narrower than its text.
    void contentKeepsClearOfTheLeftEdge_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tabWidth"); // 0: the bar's own size hint
        QTest::newRow("one character") << "A" << 0;
        // At 60 px the tab is meant to be narrower than its text, so centring alone would put the
        // start of the text left of the tab.
        QTest::newRow("squeezed") << "Multi-point calibration" << 60;
    }
    void contentKeepsClearOfTheLeftEdge() {
        QFETCH(QString, text);
        QFETCH(int, tabWidth);
        NarrowTabBar bar(tabWidth);
        bar.addTab(text);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QImage withText = bar.grab().toImage();
        // The same bar is grabbed again without its text, so whatever differs between the two
        // images was painted for the text, and background and frame cancel out.
        bar.setTabText(0, QString());
        const QImage withoutText = bar.grab().toImage();
        const QRect tab = bar.tabRect(0);
        const int textWidth = bar.fontMetrics().horizontalAdvance(text);
        // A tab of 84 px with a text of 10 px starts it at 37. A tab of 60 px with a text of 150
        // px would start at -45, and the lower bound makes that 10.
        const int lead = std::max((tab.width() - textWidth) / 2, 10);
        const int ink = firstDifferingColumn(withText, withoutText, tab);
        // Rules out the -1 of two equal images before the offset is worked out from it.
        QVERIFY(ink >= 0);
        // Glyphs may leave their first pixel column or two blank.
        QVERIFY2(ink - tab.left() >= lead && ink - tab.left() <= lead + 2, qPrintable(QString::number(ink - tab.left())));
    }

    void textColours_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("highlighted");
        QTest::addColumn<QColor>("other");
        QTest::newRow("light") << Theme::Light << QColor("#2f61e8") << QColor("#69778e");
        QTest::newRow("dark") << Theme::Dark << QColor("#fbbf24") << QColor("#a1a9b8");
    }
    void textColours() {
        QFETCH(Theme, theme);
        QFETCH(QColor, highlighted);
        QFETCH(QColor, other);
        // The theme is set before the tabs exist, so they are built and painted in it from the
        // start.
        tovrin::desktop::setTheme(theme, false);
        ShownTabs shown({QStringLiteral("灵敏度换算"), QStringLiteral("多点标定"), QStringLiteral("第三")});
        QVERIFY(QTest::qWaitForWindowExposed(&shown.tabs));
        QTabBar* bar = barOf(shown.tabs);
        // The pointer over tab 2.
        const QPoint over = bar->tabRect(2).center();
        // The hover is made by hand, so the test does not depend on where the real pointer is.
        // sendEvent delivers it before it returns, and the grab below already sees the bar's
        // reaction.
        QHoverEvent hover(QEvent::HoverMove, over, bar->mapToGlobal(over), over);
        QApplication::sendEvent(bar, &hover);
        const QImage image = bar->grab().toImage();
        // Tab 0 is current because it was added first, tab 1 is neither current nor hovered, and
        // tab 2 is under the pointer.
        const QColor expected[] = {highlighted, other, highlighted};
        for (int index = 0; index < 3; ++index) {
            const QRect tab = bar->tabRect(index);
            QVERIFY2(holdsColour(image, tab, expected[index]), qPrintable(QString::number(index)));
            // The opposite colour must be missing as well, otherwise a tab painted partly in each
            // colour would pass.
            QVERIFY2(!holdsColour(image, tab, expected[index] == highlighted ? other : highlighted),
                     qPrintable(QString::number(index)));
        }
    }

    void activeMethodBadge_data() {
        QTest::addColumn<bool>("nameplate");
        QTest::addColumn<bool>("multipoint");
        QTest::addColumn<int>("badgedTab"); // -1: none
        QTest::addColumn<QString>("badgeName");
        QTest::addColumn<QStringList>("tips");
        QTest::newRow("none") << false << false << -1 << ""
                              << QStringList{"切换到灵敏度换算", "切换到多点标定"};
        QTest::newRow("nameplate") << true << false << 0 << "nameplateActiveTabBadge"
                                   << QStringList{"当前通道已启用灵敏度换算", "切换到多点标定"};
        QTest::newRow("multipoint") << false << true << 1 << "loadingActiveTabBadge"
                                    << QStringList{"切换到灵敏度换算", "当前通道已启用多点标定"};
        // With both methods active the multipoint one wins: tab 1 gets the badge and tab 0 keeps
        // the plain switching tip.
        QTest::newRow("both") << true << true << 1 << "loadingActiveTabBadge"
                              << QStringList{"切换到灵敏度换算", "当前通道已启用多点标定"};
    }
    void activeMethodBadge() {
        QFETCH(bool, nameplate);
        QFETCH(bool, multipoint);
        QFETCH(int, badgedTab);
        QFETCH(QString, badgeName);
        QFETCH(QStringList, tips);
        PanelRig rig({benchBridge()});
        // Start from another state, so that the one under test is drawn anew.
        CalibrationPanelProbe::showActiveMethod(rig.p(), !nameplate, !multipoint);

        CalibrationPanelProbe::showActiveMethod(rig.p(), nameplate, multipoint);

        auto* tabs = rig.find<CompactMethodTabWidget>("calibrationModes");
        for (int tab = 0; tab < 2; ++tab) {
            QCOMPARE(tabs->tabToolTip(tab), tips[tab]);
            // The icon and the badge go together: each must be present on the badged tab and
            // absent on the other.
            QCOMPARE(!tabs->tabIcon(tab).isNull(), tab == badgedTab);
            const auto* badge = qobject_cast<QLabel*>(tabs->tabBar()->tabButton(tab, QTabBar::RightSide));
            QCOMPARE(badge != nullptr, tab == badgedTab);
            if (badge) {
                QCOMPARE(badge->objectName(), badgeName);
                QCOMPARE(badge->text(), QStringLiteral("已启用"));
                QCOMPARE(badge->height(), 18);
                // Mouse events pass through the label to the bar, so a click on the badge still
                // selects the tab.
                QVERIFY(badge->testAttribute(Qt::WA_TransparentForMouseEvents));
                QVERIFY(badge->styleSheet().contains(QStringLiteral("color:#147739")));
            }
        }
        // Counts over the whole panel, not just the current tab buttons. QTabBar merely hides a
        // button that is replaced, so a label left behind would still be found here.
        QCOMPARE(rig.p().findChildren<QLabel*>(QStringLiteral("loadingActiveTabBadge")).size() +
                     rig.p().findChildren<QLabel*>(QStringLiteral("nameplateActiveTabBadge")).size(),
                 badgedTab >= 0 ? 1 : 0);
    }

    // The badge is drawn again only for another method or another theme.
    void badgeRedrawnOnlyOnChange() {
        PanelRig rig({benchBridge()});
        auto* tabs = rig.find<CompactMethodTabWidget>("calibrationModes");
        CalibrationPanelProbe::showActiveMethod(rig.p(), false, true);
        // The cache key identifies the icon's contents, so an equal key later means that no new
        // icon was set.
        const qint64 icon = tabs->tabIcon(1).cacheKey();
        const QWidget* badge = tabs->tabBar()->tabButton(1, QTabBar::RightSide);

        CalibrationPanelProbe::showActiveMethod(rig.p(), false, true);
        QCOMPARE(tabs->tabIcon(1).cacheKey(), icon);
        QCOMPARE(tabs->tabBar()->tabButton(1, QTabBar::RightSide), badge);

        // The method arguments stay the same below, which leaves the theme as the sole reason to
        // draw again.
        tovrin::desktop::setTheme(Theme::Dark, false);
        CalibrationPanelProbe::showActiveMethod(rig.p(), false, true);
        QVERIFY(tabs->tabIcon(1).cacheKey() != icon);
        // The label is fetched anew, because the earlier pointer may belong to a badge that has
        // been replaced.
        const auto* dark = qobject_cast<QLabel*>(tabs->tabBar()->tabButton(1, QTabBar::RightSide));
        QVERIFY(dark != nullptr);
        QVERIFY(dark->styleSheet().contains(QStringLiteral("color:#4ade80")));
    }
};

QTEST_MAIN(CalibrationPanelTabsTest)
#include "test_calibration_panel_tabs.moc"
