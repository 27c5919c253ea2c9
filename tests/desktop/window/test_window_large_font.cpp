// The window with a 12 pt system font, larger than the default: the
// workspace tabs keep their whole titles inside the header, the header's
// controls and the live page's rows of actions show whole texts side by
// side, and the scenario box, where it is cut, names itself in its tooltip.
#include "styled_window.h"
#include "window_fit.h"

#include "desktop/panels/eliding_combo_box.h"
#include "desktop/window/toolbar_rows.h"

#include <QComboBox>
#include <QTabBar>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

constexpr int kLargeSystemFont = 12;

} // namespace

class WindowLargeFontTest : public QObject {
    Q_OBJECT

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
        // Every tab title whole: the bar at least as wide as it asks, each tab
        // as wide as its title needs, and all of it inside the header.
        QVERIFY2(tabs->width() >= tabs->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(tabs->width()).arg(tabs->sizeHint().width())));
        const QRect tabsInHeader(tabs->mapTo(header, QPoint(0, 0)), tabs->size());
        QVERIFY2(header->rect().contains(tabsInHeader), qPrintable(describe(*tabs) + u' ' + describe(*header)));

        // The scenario box, where the header cuts it, names what it cannot
        // show in its tooltip.
        auto* scenario = dynamic_cast<ElidingComboBox*>(window.findChild<QComboBox*>(QStringLiteral("scenarioSelect")));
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
};

QTEST_MAIN(WindowLargeFontTest)
#include "test_window_large_font.moc"
