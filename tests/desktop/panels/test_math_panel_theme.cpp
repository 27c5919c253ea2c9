// The math panel's texts, among them those it colours itself (the editing
// label, the operator buttons, the group captions and the chips), read in
// both themes, also after a switch of theme restyles a panel built in the
// other one.
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "math_panel_rig.h"
#include "tests/support/contrast_check.h"
#include "tests/support/header_titles.h"

#include <QMainWindow>
#include <QtTest>

using namespace testsupport;
using tovrin::desktop::Theme;

class MathPanelThemeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        tovrin::desktop::setTheme(Theme::Light, false);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
    }

    // The table's titles fit their columns in every language, with the
    // window's sheet giving them their font and padding.
    void titlesFit_data() {
        QTest::addColumn<QString>("language");
        for (const char* language : {"zh_CN", "en", "zh_TW"}) {
            QTest::newRow(language) << QString::fromLatin1(language);
        }
    }
    void titlesFit() {
        QFETCH(QString, language);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        MathPanelRig r(MathDevices::bridgeSimulator);
        QMainWindow window;
        window.setStyleSheet(tovrin::desktop::mainWindowStyleSheet(Theme::Light));
        window.setCentralWidget(r.panel.release()); // the window owns it from here
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* table = window.findChild<QTableWidget*>(QStringLiteral("mathChannelsTable"));
        const QStringList cut = cutHeaderTitles(*table->horizontalHeader());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void textsAreReadable_data() {
        QTest::addColumn<Theme>("builtIn");
        QTest::addColumn<Theme>("shownIn");
        QTest::newRow("light") << Theme::Light << Theme::Light;
        QTest::newRow("dark") << Theme::Dark << Theme::Dark;
        QTest::newRow("built light, switched to dark") << Theme::Light << Theme::Dark;
        QTest::newRow("built dark, switched to light") << Theme::Dark << Theme::Light;
    }
    void textsAreReadable() {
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

        int own = 0; // the texts the panel colours itself
        for (const QWidget* widget : panel->findChildren<QWidget*>()) {
            own += widget->isVisible() && (widget->property("mathOpButton").toBool() ||
                                           widget->property("mathGroupHeader").toBool() ||
                                           widget->property("mathChannelChip").toBool())
                       ? 1
                       : 0;
        }
        QVERIFY(own > 17 + 8);
        const QStringList problems = lowContrastTexts(window, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(MathPanelThemeTest)
#include "test_math_panel_theme.moc"
