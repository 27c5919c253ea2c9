// What the window says about what runs, in each language: the simulators'
// device names, the scenario box's simulation row, the channel count of the
// status line and the calibration page's conversion badge.
#include "shown_window.h"

#include "core/language.h"
#include "core/translation.h"
#include "desktop/panels/channel_model.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

class WindowTextsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // Both simulated devices of the multi-device simulator are named in the
    // window's language, in the device tree and in the status table.
    void simulatedDeviceNamesAreTranslated_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("devices");
        QTest::newRow("zh_CN") << "zh_CN" << QStringList{"VMT620（模拟）", "多类型采集器（模拟）"};
        QTest::newRow("en") << "en"
                            << QStringList{"VMT620 (simulated)", "Multi-type acquisition unit (simulated)"};
        QTest::newRow("zh_TW") << "zh_TW" << QStringList{"VMT620（模擬）", "多類型採集器（模擬）"};
    }
    void simulatedDeviceNamesAreTranslated() {
        QFETCH(QString, language);
        QFETCH(QStringList, devices);
        installLanguage(QCoreApplication::instance(), language);
        ShownWindow shown;
        MainWindow& window = *shown.window;
        QVERIFY(window.controller().useSimulatedDevices(true));
        QVERIFY(shown.show());

        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("deviceTree"));
        QStringList inTree;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            inTree.append(tree->topLevelItem(i)->text(0));
        }
        inTree.removeDuplicates();
        QCOMPARE(inTree, devices);

        const QAbstractItemModel* table =
            shown.status()->findChild<QTableView*>(QStringLiteral("valuesTable"))->model();
        QStringList inTable;
        for (int row = 0; row < table->rowCount(); ++row) {
            inTable.append(table->index(row, ChannelModel::DeviceColumn).data().toString());
        }
        inTable.removeDuplicates();
        QCOMPARE(inTable, devices);
    }

    // The scenario box's simulation row names the simulator that runs.
    void theScenarioBoxNamesWhatRuns_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one instrument") << "zh_CN" << false << "VMT620 单通道（模拟）";
        QTest::newRow("several devices") << "zh_CN" << true << "多设备多通道（模拟）";
        QTest::newRow("several devices, en") << "en" << true << "Multiple devices and channels (simulated)";
        QTest::newRow("several devices, zh_TW") << "zh_TW" << true << "多裝置多通道（模擬）";
    }
    void theScenarioBoxNamesWhatRuns() {
        QFETCH(QString, language);
        QFETCH(bool, multi);
        QFETCH(QString, shown);
        installLanguage(QCoreApplication::instance(), language);
        ShownWindow window;
        QVERIFY(window.show());
        auto* box = window.window->findChild<QComboBox*>(QStringLiteral("scenarioSelect"));
        // Back and forth, so that the row follows each change.
        QVERIFY(window.window->controller().useSimulatedDevices(!multi));
        ShownWindow::settle();
        QVERIFY(window.window->controller().useSimulatedDevices(multi));
        QTRY_COMPARE(box->currentText(), shown);
        QCOMPARE(box->currentIndex(), 0);
    }

    // The status line counts the channels, one channel in the singular.
    void theStatusLineCountsChannels_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QString>("count");
        QTest::newRow("one, en") << "en" << false << "  ·  1 channel  ·  ";
        QTest::newRow("nine, en") << "en" << true << "  ·  9 channels  ·  ";
        QTest::newRow("one, zh_CN") << "zh_CN" << false << "  ·  1 个通道  ·  ";
        QTest::newRow("one, zh_TW") << "zh_TW" << false << "  ·  1 個通道  ·  ";
    }
    void theStatusLineCountsChannels() {
        QFETCH(QString, language);
        QFETCH(bool, multi);
        QFETCH(QString, count);
        installLanguage(QCoreApplication::instance(), language);
        ShownWindow shown;
        if (multi) {
            QVERIFY(shown.window->controller().useSimulatedDevices(true));
        }
        QVERIFY(shown.show());
        auto* line = shown.window->findChild<QLabel*>(QStringLiteral("sessionStatus"));
        QTRY_VERIFY2(line->text().contains(count), qPrintable(line->text()));
    }

    // The simulator's bridge runs on its own scale, with no sensitivity on
    // its nameplate: the calibration page offers the conversion instead of
    // calling it enabled, and its note names the conversion that runs.
    void theSimulatorsOwnScaleIsNoSensitivityConversion_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("conversion");
        QTest::newRow("zh_CN") << "zh_CN" << "当前换算：模拟数据专用\n";
        QTest::newRow("en") << "en" << "Current conversion: Simulated data only\n";
    }
    void theSimulatorsOwnScaleIsNoSensitivityConversion() {
        QFETCH(QString, language);
        QFETCH(QString, conversion);
        installLanguage(QCoreApplication::instance(), language);
        ShownWindow shown;
        QVERIFY(shown.show());
        shown.window->setWorkspace(3); // calibration
        ShownWindow::settle();
        auto* apply = shown.window->findChild<QPushButton*>(QStringLiteral("applyNameplateScale"));
        QVERIFY(apply != nullptr);
        QTRY_COMPARE(apply->text(), desktop::tr("启用灵敏度换算"));
        auto* note = shown.window->findChild<QLabel*>(QStringLiteral("scaleMethodInfo"));
        QVERIFY(note != nullptr && note->isVisible());
        QVERIFY2(note->text().contains(conversion), qPrintable(note->text()));
        const QStringList enabledBadges = [&] {
            QStringList texts;
            for (const QLabel* label : shown.window->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text() == desktop::tr("灵敏度换算已启用")) {
                    texts.append(label->objectName());
                }
            }
            return texts;
        }();
        QVERIFY2(enabledBadges.isEmpty(), qPrintable(enabledBadges.join(u',')));
    }
};

QTEST_MAIN(WindowTextsTest)
#include "test_window_texts.moc"
