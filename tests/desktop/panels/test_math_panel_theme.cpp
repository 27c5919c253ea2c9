// The texts the math panel colours itself (the editing label, the operator
// buttons, the group captions and the chips) read in both themes, also after
// a switch of theme restyles a panel built in the other one.
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "math_panel_rig.h"
#include "tests/support/contrast_check.h"

#include <QMainWindow>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::Theme;

class MathPanelThemeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { tovrin::desktop::setTheme(Theme::Light, false); }

    void ownTextsAreReadable_data() {
        QTest::addColumn<Theme>("builtIn");
        QTest::addColumn<Theme>("shownIn");
        QTest::newRow("light") << Theme::Light << Theme::Light;
        QTest::newRow("dark") << Theme::Dark << Theme::Dark;
        QTest::newRow("built light, switched to dark") << Theme::Light << Theme::Dark;
        QTest::newRow("built dark, switched to light") << Theme::Dark << Theme::Light;
    }
    void ownTextsAreReadable() {
        QFETCH(Theme, builtIn);
        QFETCH(Theme, shownIn);
        tovrin::desktop::setTheme(builtIn, false);
        MathPanelRig r(MathDevices::multiTypeSimulator);
        r.add(2);
        QMainWindow window;
        window.setCentralWidget(r.panel.release()); // the window owns it from here
        auto* panel = static_cast<tovrin::desktop::MathPanel*>(window.centralWidget());
        tovrin::desktop::setTheme(shownIn, false);
        window.setStyleSheet(tovrin::desktop::mainWindowStyleSheet(shownIn));
        panel->applyTheme();
        window.resize(1100, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        std::vector<QWidget*> own{panel->findChild<QWidget*>("mathEditingLabel")};
        for (QWidget* widget : panel->findChildren<QWidget*>()) {
            if (widget->isVisible() && (widget->property("mathOpButton").toBool() ||
                                        widget->property("mathGroupHeader").toBool() ||
                                        widget->property("mathChannelChip").toBool())) {
                own.push_back(widget);
            }
        }
        QVERIFY(own.size() > 17 + 8);
        const QImage image = renderWidget(window);
        QStringList problems;
        for (QWidget* widget : own) {
            const QRect area(widget->mapTo(&window, QPoint()), widget->size());
            const double contrast = textContrast(image, area.adjusted(2, 2, -2, -2));
            if (contrast < 4.5) {
                problems.append(QStringLiteral("%1 \"%2\": %3")
                                    .arg(widget->objectName(), widget->property("text").toString())
                                    .arg(contrast, 0, 'f', 2));
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(MathPanelThemeTest)
#include "test_math_panel_theme.moc"
