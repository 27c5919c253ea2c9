// The scenario box's list: its three fixed rows, the separator that cannot
// be chosen, and what an index outside the list answers.
#include "desktop/window/device_scenario_model.h"

#include <QComboBox>
#include <QStandardPaths>
#include <QtTest>

using namespace tovrin::desktop;

// Each check runs on a newly built model that has been given no ports, so the list holds just rows
// 0 to 2. One test feeds a table of row, role and expected value through data(); the other reads
// the item flags, then puts a model into a real combo box.
class DeviceScenarioModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test and points QStandardPaths at test locations, away from the
    // user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void fixedRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("simulation") << 0 << int(Qt::DisplayRole) << QVariant(QStringLiteral("VMT620 单通道（模拟）"));
        QTest::newRow("edit reads display") << 0 << int(Qt::EditRole) << QVariant(QStringLiteral("VMT620 单通道（模拟）"));
        // QComboBox recognises a separator by this exact text under this role.
        QTest::newRow("separator") << 1 << int(Qt::AccessibleDescriptionRole) << QVariant(QStringLiteral("separator"));
        QTest::newRow("separator has no text") << 1 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("all instruments") << 2 << int(Qt::DisplayRole) << QVariant(QStringLiteral("全部真实设备"));
        QTest::newRow("no port on a fixed row") << 2 << int(Qt::UserRole) << QVariant();
        // With three rows, index(3) comes back invalid, so this row asks data() about an invalid
        // index.
        QTest::newRow("past the end") << 3 << int(Qt::DisplayRole) << QVariant();
    }
    void fixedRows() {
        QFETCH(int, row);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        DeviceScenarioModel model(nullptr);
        QCOMPARE(model.rowCount(), 3);
        // A flat list must report no children under a valid row.
        QCOMPARE(model.rowCount(model.index(0)), 0);
        QCOMPARE(model.data(model.index(row), role), value);
    }

    void onlyTheSeparatorCannotBeChosen() {
        DeviceScenarioModel model(nullptr);
        const Qt::ItemFlags choosable = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        QCOMPARE(model.flags(model.index(0)), choosable);
        QCOMPARE(model.flags(model.index(1)), Qt::NoItemFlags);
        QCOMPARE(model.flags(model.index(2)), choosable);
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);

        // In the combo box the separator is drawn as a line and skipped.
        QComboBox box;
        // setModel() takes no ownership; the box deletes the model as its parent.
        box.setModel(new DeviceScenarioModel(&box));
        QCOMPARE(box.count(), 3);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.itemText(2), QStringLiteral("全部真实设备"));
    }
};

QTEST_MAIN(DeviceScenarioModelTest)
#include "test_device_scenario_model.moc"
