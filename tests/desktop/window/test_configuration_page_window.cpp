// The configuration page inside the main window: the window lends the page
// what its rebuild reaches outside itself, and hands the nameplate form's
// and the table's signals to it.
#include "shown_window.h"

#include "core/language.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/configuration_page.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

class ConfigurationPageWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // Shown in any language, the header widens columns to their titles and
    // shows hidden ones again by itself; that is no width the user chose, so
    // the settings column still grows to the buttons it holds.
    void theHeadersOwnWideningIsNoUserWidth_data() {
        QTest::addColumn<QString>("language");
        for (const char* language : {"zh_CN", "en", "zh_TW"}) {
            QTest::newRow(language) << QString::fromLatin1(language);
        }
    }
    void theHeadersOwnWideningIsNoUserWidth() {
        QFETCH(QString, language);
        installLanguage(QCoreApplication::instance(), language);
        ShownWindow shown;
        MainWindow& window = *shown.window;
        window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"))->setCurrentIndex(0);
        QVERIFY(shown.show());
        auto* page = window.findChild<ConfigurationPage*>();
        QVERIFY(page->userSizedColumns().empty());
        QHeaderView* header = page->configTable()->horizontalHeader();
        int buttons = 0;
        for (QPushButton* settings : page->configTable()->findChildren<QPushButton*>()) {
            if (settings->objectName().startsWith(QStringLiteral("channelCalibrationSettings_"))) {
                buttons = std::max(buttons, settings->sizeHint().width() + 12);
            }
        }
        QVERIFY(buttons > 0);
        // A rebuild in the language the buttons now speak sizes the column.
        page->rebuildChannelTable();
        ShownWindow::settle();
        QVERIFY2(header->sectionSize(ChannelModel::SettingsColumn) >= buttons,
                 qPrintable(QStringLiteral("%1 < %2").arg(header->sectionSize(ChannelModel::SettingsColumn)).arg(buttons)));
    }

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
