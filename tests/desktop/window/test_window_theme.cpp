// A theme change at run time: from the 界面主题 menu or the sun / moon
// switch, what the window shows and saves afterwards, the order in which its
// decks and panels restyle, and the contrast of the whole window in both
// themes.
#include "shown_window.h"
#include "simulator_window.h"
#include "styled_window.h"

#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/calibration_panel.h"
#include "desktop/panels/math_panel.h"
#include "desktop/window/live_page.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/theme_switch_button.h"
#include "desktop/window/window_menus.h"
#include "tests/support/contrast_check.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <vector>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

ThemeSwitchButton* switchOf(const MainWindow& window) {
    return window.findChild<ThemeSwitchButton*>(QStringLiteral("themeToggleButton"));
}

QString savedTheme() {
    return applicationSettings().value(QStringLiteral("ui/theme")).toString();
}

// Restores the light theme for the next test, whatever the last one chose.
struct LightAfterwards {
    ~LightAfterwards() { setTheme(Theme::Light, false); }
};

// Records, in order, which of the watched widgets' subtrees receive a style
// change: a style sheet set on the widget or inside it.
class RestyleLog : public QObject {
public:
    RestyleLog(const QWidget* window, std::vector<QWidget*> watched) : window_(window), watched_(std::move(watched)) {
        qApp->installEventFilter(this);
    }
    ~RestyleLog() override { qApp->removeEventFilter(this); }

    // The watched widgets by their index, one entry per uninterrupted run
    // of style changes inside one of them; a style change anywhere else
    // ends a run.
    std::vector<int> runs() const { return runs_; }
    void clear() { runs_.clear(); last_ = -1; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::StyleChange && object->objectName() == u"panelTitleBar") {
            // The docks' title bars restyle just before the parts do.
            clear();
        } else if (event->type() == QEvent::StyleChange && object->isWidgetType() &&
                   window_->isAncestorOf(static_cast<QWidget*>(object))) {
            // A widget being built (not yet in the window) belongs to no run.
            const int owner = ownerOf(static_cast<QWidget*>(object));
            if (owner != last_ && owner >= 0) {
                runs_.push_back(owner);
            }
            last_ = owner;
        }
        return false;
    }

private:
    int ownerOf(QWidget* widget) const {
        for (; widget != nullptr; widget = widget->parentWidget()) {
            for (std::size_t i = 0; i < watched_.size(); ++i) {
                if (watched_[i] == widget) {
                    return int(i);
                }
            }
        }
        return -1;
    }

    const QWidget* window_;
    std::vector<QWidget*> watched_;
    std::vector<int> runs_;
    int last_ = -1;
};

} // namespace

class WindowThemeTest : public QObject {
    Q_OBJECT

private slots:
    void aChosenThemeShowsOnceAndIsSaved_data() {
        QTest::addColumn<bool>("startDark");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light, menu dark") << false << "themeActionDark" << true;
        QTest::newRow("dark, menu light") << true << "themeActionLight" << false;
        QTest::newRow("light, menu light again") << false << "themeActionLight" << false;
        QTest::newRow("dark, menu dark again") << true << "themeActionDark" << true;
        QTest::newRow("light, switch") << false << "themeToggleButton" << true;
        QTest::newRow("dark, switch") << true << "themeToggleButton" << false;
    }
    void aChosenThemeShowsOnceAndIsSaved() {
        QFETCH(bool, startDark);
        QFETCH(QString, control);
        QFETCH(bool, dark);
        LightAfterwards restore;
        PrivateWindowHome home;
        setTheme(startDark ? Theme::Dark : Theme::Light, false);
        auto window = makeWindow();
        const WindowMenus& menus = *window->menus();
        QCOMPARE(menus.themeActionDark()->isChecked(), startDark);
        QCOMPARE(menus.themeActionLight()->isChecked(), !startDark);
        QVERIFY(savedTheme().isEmpty());

        if (control == u"themeToggleButton") {
            switchOf(*window)->click();
        } else {
            (control == u"themeActionDark" ? menus.themeActionDark() : menus.themeActionLight())->trigger();
        }
        QCOMPARE(isDarkTheme(), dark);
        QCOMPARE(menus.themeActionDark()->isChecked(), dark);
        QCOMPARE(menus.themeActionLight()->isChecked(), !dark);
        QCOMPARE(switchOf(*window)->isDark(), dark);
        QCOMPARE(savedTheme(), dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QCOMPARE(window->styleSheet(), mainWindowStyleSheet(dark ? Theme::Dark : Theme::Light));
    }

    void onlyAChangeSlidesTheSwitch_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("slides");
        QTest::newRow("the same theme again") << false << false;
        QTest::newRow("a change") << true << true;
    }
    void onlyAChangeSlidesTheSwitch() {
        QFETCH(bool, dark);
        QFETCH(bool, slides);
        LightAfterwards restore;
        PrivateWindowHome home;
        auto window = makeWindow();
        window->applyTheme(dark, true);
        QCOMPARE(switchOf(*window)->isAnimating(), slides);
        QCOMPARE(switchOf(*window)->isDark(), dark);
    }

    void aFrozenDisplayKeepsItsFreezeButton() {
        LightAfterwards restore;
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& controller = window->controller();
        auto* freeze = window->findChild<QPushButton*>(QStringLiteral("freezeDisplay"));
        window->findChild<QPushButton*>(QStringLiteral("primaryAction"))->click();
        QVERIFY(previewWithSamples(controller));
        freeze->click();
        QVERIFY(window->windowState().displayFrozen);
        const QString frozenText = freeze->text();
        const QImage lightIcon = freeze->icon().pixmap(14, 14).toImage();

        window->applyTheme(true, true);
        QVERIFY(window->windowState().displayFrozen);
        QVERIFY(freeze->isChecked());
        QCOMPARE(freeze->text(), frozenText);
        // The snowflake is painted again in the dark theme's colours.
        QVERIFY(freeze->icon().pixmap(14, 14).toImage() != lightIcon);
        controller.stopAcquisition();
    }

    void decksAndPanelsRestyleOnceEachInOrder() {
        LightAfterwards restore;
        PrivateWindowHome home;
        auto window = makeWindow();
        const LivePage* live = window->findChild<LivePage*>();
        const ReplayWorkspace* replay = window->findChild<ReplayWorkspace*>();
        const std::vector<QWidget*> watched{live->livePlotDeck(),       replay->replayPlotDeck(),
                                            live->liveNumericDeck(),    replay->replayNumericDeck(),
                                            live->liveSpectrumPanel(),  replay->replaySpectrumPanel(),
                                            window->findChild<MathPanel*>(), window->findChild<CalibrationPanel*>()};
        for (std::size_t i = 0; i < watched.size(); ++i) {
            QVERIFY2(watched[i] != nullptr, qPrintable(QString::number(i)));
        }
        // The window's own sheet reaches every widget first; the parts'
        // own restyling follows the docks' title bars, the last of which
        // starts the log afresh.
        RestyleLog log(window.get(), watched);
        window->applyTheme(true, true);
        QCOMPARE(log.runs(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    }

    void theWholeWindowReadsInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theWholeWindowReadsInBothThemes() {
        QFETCH(bool, dark);
        LightAfterwards restore;
        ShownWindow shown;
        QVERIFY(shown.show());
        shown.window->applyTheme(dark, true);
        ShownWindow::settle();
        const QStringList low = lowContrastTexts(*shown.window, {});
        QVERIFY2(low.isEmpty(), qPrintable(low.join(u'\n')));
    }

    // While the preview runs the scenario box is locked, yet it still names
    // the device in use: its text reads as ordinary text in both themes.
    void theLockedScenarioBoxStillReads_data() { theWholeWindowReadsInBothThemes_data(); }
    void theLockedScenarioBoxStillReads() {
        QFETCH(bool, dark);
        StyledWindow shown(QStringLiteral("en"), dark, QSize(1440, 960));
        QVERIFY(shown.previewingLive());
        auto* box = shown.window->findChild<QComboBox*>(QStringLiteral("scenarioSelect"));
        QVERIFY(!box->isEnabled());
        const QImage image = box->grab().toImage();
        // Inside the border and the left padding, before the drop-down.
        const QRect field(12, 4, box->width() - 12 - 34, box->height() - 8);
        const double contrast = textContrast(image, field);
        QVERIFY2(contrast >= kTextContrast, qPrintable(QString::number(contrast)));
    }
};

QTEST_MAIN(WindowThemeTest)
#include "test_window_theme.moc"
