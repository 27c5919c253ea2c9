// The window with a 12 pt system font, larger than the default: the
// workspace tabs keep their whole titles inside the header, the header's
// controls and the live page's rows of actions show whole texts side by
// side, and the scenario box, where it is cut, names itself in its tooltip.
#include "styled_window.h"
#include "geometry_faults.h"
#include "tests/desktop/window/replay_rig.h"

#include "desktop/panels/eliding_combo_box.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/toolbar_rows.h"

#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

constexpr int kLargeSystemFont = 12;

// The titles the bar hands to its style cut short.
QStringList elidedTabTitles(const QTabBar& tabs) {
    QStringList elided;
    for (int tab = 0; tab < tabs.count(); ++tab) {
        const QString shown = geometry::shownTabTitle(tabs, tab);
        if (shown != tabs.tabText(tab)) {
            elided << QStringLiteral("\"%1\" shown as \"%2\"").arg(tabs.tabText(tab), shown);
        }
    }
    return elided;
}

} // namespace

class WindowLargeFontTest : public QObject {
    Q_OBJECT

    const RisingRecordingFile recording_{3};

private slots:

    void headerAndActionRowsFit_data() { addLanguageThemeSizeColumns(); }
    void headerAndActionRowsFit() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const StyledWindow styled(language, dark, size, kLargeSystemFont);
        QVERIFY(styled.previewingLive());
        const MainWindow& window = *styled.window;
        QCOMPARE(QApplication::font().pointSize(), kLargeSystemFont);

        auto* header = window.findChild<ToolbarRows*>(QStringLiteral("brandHeader"));
        auto* tabs = window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        QVERIFY(header != nullptr && tabs != nullptr);
        // Every tab title whole: the bar never squeezed below what its titles
        // ask for, and all of it inside the header.
        QVERIFY2(tabs->width() >= tabs->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(tabs->width()).arg(tabs->sizeHint().width())));
        const QStringList cutTitles = elidedTabTitles(*tabs);
        QVERIFY2(cutTitles.isEmpty(), qPrintable(cutTitles.join(u'\n')));
        const QRect tabsInHeader(tabs->mapTo(header, QPoint(0, 0)), tabs->size());
        QVERIFY2(header->rect().contains(tabsInHeader),
                 qPrintable(describe(*tabs) + u' ' + describe(*header)));

        // The scenario box, where the header cuts it, names what it cannot
        // show in its tooltip.
        auto* scenario =
            dynamic_cast<ElidingComboBox*>(window.findChild<QComboBox*>(QStringLiteral("scenarioSelect")));
        QVERIFY(scenario != nullptr);
        if (scenario->isTextElided()) {
            QCOMPARE(scenario->toolTip(), scenario->currentText());
        }

        // The header and the live page's rows of actions: whole texts, nothing
        // drawn over anything else.
        int rowsChecked = 0;
        for (const ToolbarRows* rows : window.findChildren<ToolbarRows*>()) {
            if (!rows->isVisible()) {
                continue;
            }
            ++rowsChecked;
            const QStringList faults = cutTexts(*rows) + overlappingControls(*rows);
            QVERIFY2(faults.isEmpty(), qPrintable(rows->objectName() + u'\n' + faults.join(u'\n')));
            const QStringList clipped = clippedByAncestors(*rows);
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
        }
        QVERIFY(rowsChecked >= 2); // the header and the live page's actions
    }

    // The replay page's rows of playback and view controls and the rows
    // above it: whole texts side by side, however many rows that takes.
    void replayRowsFit_data() { addLanguageThemeSizeColumns(); }
    void replayRowsFit() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const StyledWindow styled(language, dark, size, kLargeSystemFont);
        QVERIFY(styled.shown());
        QVERIFY(styled.showingReplayOf(recording_.path));
        auto* replay = styled.window->findChild<ReplayWorkspace*>();
        keepGrabWhenAsked(*styled.window, QStringLiteral("replay-12pt ") + QString::fromLatin1(QTest::currentDataTag()));

        QList<const QWidget*> parts = {replay};
        for (const ToolbarRows* rows : styled.window->findChildren<ToolbarRows*>()) {
            if (rows->isVisible()) {
                parts << rows;
            }
        }
        // Where the window has not the page's height, the page scrolls: the
        // area it scrolls in is what the window must not cut.
        const QWidget* pageArea = styled.window->findChild<QWidget*>(QStringLiteral("replayPageScrollArea"));
        QVERIFY(pageArea != nullptr);
        for (const QWidget* part : parts) {
            const QStringList faults = cutTexts(*part) + overlappingControls(*part) +
                                       clippedByAncestors(part == replay ? *pageArea : *part);
            QVERIFY2(faults.isEmpty(), qPrintable(part->objectName() + u'\n' + faults.join(u'\n')));
        }
    }
};

QTEST_MAIN(WindowLargeFontTest)
#include "test_window_large_font.moc"
