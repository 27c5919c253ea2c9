// The configuration page inside the main window: the window lends the page
// what its rebuild reaches outside itself, and hands the nameplate form's
// and the table's signals to it.
#include "shown_window.h"

#include "core/language.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/configuration_page.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

const std::string kAi5 = "sim-measurements/AI5";
const std::string kAi6 = "sim-measurements/AI6";

// A window on the multi-type simulator, whose AI5 and AI6 are bridge inputs
// that can switch to voltage.
std::unique_ptr<MainWindow> multiTypeWindow() {
    auto window = makeWindow();
    window->controller().useSimulatedDevices(true);
    return window;
}

// A nameplate edit of a channel, as the user types it in the form.
void draftOn(MainWindow& window, const std::string& channelId) {
    window.controller().selectChannel(channelId);
    auto* sensitivity = window.findChild<QDoubleSpinBox*>(QStringLiteral("sensorSensitivityInput"));
    sensitivity->setValue(sensitivity->value() + 0.25);
}

QWidget* control(MainWindow& window, const QString& name) {
    return window.findChild<QWidget*>(name);
}

} // namespace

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

    // A bridge draft cannot stay with a channel switched to voltage, where
    // the form no longer shows it: it goes, and starting is free again.
    void aModeSwitchDropsTheDraftItCannotHold() {
        PrivateWindowHome home;
        auto window = multiTypeWindow();
        auto* page = window->findChild<ConfigurationPage*>();
        auto* primary = window->findChild<QPushButton*>(QStringLiteral("primaryAction"));
        draftOn(*window, kAi5);
        QVERIFY(page->hasPendingSettings());
        QVERIFY(!primary->isEnabled());

        auto* mode = window->findChild<QComboBox*>(
            QStringLiteral("channelInputSelect_%1").arg(page->configModel()->rowOfChannel(kAi5)));
        QVERIFY(mode != nullptr);
        const int voltage = mode->findData(static_cast<int>(MeasurementType::voltage));
        mode->setCurrentIndex(voltage);
        emit mode->activated(voltage);
        QCOMPARE(window->controller().selectedChannel()->input, InputKind::voltage);
        window->refresh();
        QVERIFY(!page->hasPendingSettings());
        QVERIFY(primary->isEnabled());
        QVERIFY(control(*window, QStringLiteral("scenarioSelect"))->isEnabled());
    }

    // A draft on a channel that is not selected still holds starting back;
    // each held-back control names that channel in its tooltip, and a click
    // on it opens the channel's calibration page, where the form shows the
    // draft to save or discard.
    void heldBackControlsLeadToTheDraft_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"primaryAction", "scenarioSelect", "connectVmt620", "startAcquisitionTask"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }
    void heldBackControlsLeadToTheDraft() {
        QFETCH(QString, name);
        PrivateWindowHome home;
        auto window = multiTypeWindow();
        Controller& c = window->controller();
        draftOn(*window, kAi5);
        auto* sensitivity = window->findChild<QDoubleSpinBox*>(QStringLiteral("sensorSensitivityInput"));
        const double drafted = sensitivity->value();
        c.selectChannel(kAi6);
        window->refresh();
        QWidget* held = control(*window, name);
        QVERIFY(held != nullptr);
        QVERIFY(!held->isEnabled());

        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), held->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(held, &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("通道“AI5”的传感器铭牌参数尚未保存，请先保存或放弃修改\n单击前往该通道"));
        QToolTip::hideText();

        auto* tabs = window->findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        tabs->setCurrentIndex(0);
        QTest::mouseClick(held, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(c.selectedChannelId(), kAi5);
        QCOMPARE(tabs->currentIndex(), tabOfWorkspace(static_cast<int>(Workspace::Calibration)));
        QCOMPARE(sensitivity->value(), drafted);
    }

    // With nothing waiting, a disabled control keeps its own tooltip and a
    // click on it leads nowhere.
    void nothingWaitingLeadsNowhere() {
        PrivateWindowHome home;
        auto window = multiTypeWindow();
        Controller& c = window->controller();
        c.selectChannel(kAi6);
        auto* tabs = window->findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        tabs->setCurrentIndex(0);
        QVERIFY(c.startPreview());
        window->refresh();
        QWidget* devices = control(*window, QStringLiteral("scenarioSelect"));
        QVERIFY(!devices->isEnabled()); // held back by the preview alone
        QTest::mouseClick(devices, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(c.selectedChannelId(), kAi6);
        QCOMPARE(tabs->currentIndex(), 0);
        c.stopAcquisition();
    }
};

QTEST_MAIN(ConfigurationPageWindowTest)
#include "test_configuration_page_window.moc"
