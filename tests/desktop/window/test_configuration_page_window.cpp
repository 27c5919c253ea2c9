// The configuration page inside the main window: the window lends the page
// what its rebuild reaches outside itself, and hands the nameplate form's
// and the table's signals to it.
#include "window_rig.h"

#include "desktop/window/configuration_page.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

class ConfigurationPageWindowTest : public QObject {
    Q_OBJECT

private slots:
    // An edit in the nameplate form reaches the page through the window.
    void nameplateEditBecomesADraft() {
        PrivateWindowHome home;
        auto window = makeWindow();
        auto* page = window->findChild<ConfigurationPage*>();
        auto* sensitivity = window->findChild<QDoubleSpinBox*>(QStringLiteral("sensorSensitivityInput"));
        QVERIFY(!page->hasPendingSettings());
        sensitivity->setValue(sensitivity->value() + 0.25);
        QVERIFY(page->hasPendingSettings());
        window->findChild<QPushButton*>(QStringLiteral("discardNameplateSettings"))->click();
        QVERIFY(!page->hasPendingSettings());
    }

    // TEDS data applied to the channel replaces what its draft was made for.
    void tedsDropsTheBridgeDraft() {
        PrivateWindowHome home;
        auto window = makeWindow();
        auto* page = window->findChild<ConfigurationPage*>();
        auto* sensitivity = window->findChild<QDoubleSpinBox*>(QStringLiteral("sensorSensitivityInput"));
        const double stored = sensitivity->value();
        sensitivity->setValue(stored + 0.25);
        QVERIFY(page->hasPendingSettings());
        emit window->controller().tedsApplied(QString::fromStdString(window->controller().selectedChannelId()));
        QVERIFY(!page->hasPendingSettings());
        QCOMPARE(sensitivity->value(), stored);
    }
};

QTEST_MAIN(ConfigurationPageWindowTest)
#include "test_configuration_page_window.moc"
