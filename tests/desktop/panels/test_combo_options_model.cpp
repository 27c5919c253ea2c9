// The combo option model, the refresh of the task rows' channel combo boxes
// and the check state of table items.
#include "desktop/panels/combo_options_model.h"
#include "desktop/panels/item_check_state.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTableWidgetItem>
#include <QtTest>

#include <memory>
#include <vector>

using namespace tovrin::desktop;

namespace {

// Text and data differ for each id, "b" giving the text "Name of b" and the data "b", so a test
// can tell which of the two it got back.
QList<ComboOption> channels(const QStringList& ids) {
    QList<ComboOption> options;
    for (const QString& id : ids) {
        options.append({QStringLiteral("Name of ") + id, id});
    }
    return options;
}

// A combo box showing its own ComboOptionsModel.
struct ModelCombo {
    // The combo is declared before the model, so it is already constructed when its address goes
    // to the model's constructor.
    ModelCombo() : model(new ComboOptionsModel(&combo)) { combo.setModel(model); }
    QComboBox combo;
    ComboOptionsModel* model;
};

} // namespace

// A slot with a _data partner runs once per row of that partner's table, and QFETCH takes the
// cells by column name, so a column has to be renamed in both. The first cases pin when the model
// resets, because a reset costs a combo box its current choice. The refresh cases then check that
// refreshRowChannelOptions carries that choice over to the new options. The last pair tests
// itemCheckState on its own.
class ComboOptionsModelTest : public QObject {
    Q_OBJECT

private slots:
    void resetsOnlyForAChangeOrWhenForced_data() {
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("reset");
        QTest::newRow("equal list") << QStringList{"a", "b", "c"} << false << false;
        QTest::newRow("equal list, forced") << QStringList{"a", "b", "c"} << true << true;
        QTest::newRow("one option fewer") << QStringList{"a", "b"} << false << true;
        // Order counts in the comparison: a, c, b holds the same ids as a, b, c and is still
        // another list.
        QTest::newRow("same options, other order") << QStringList{"a", "c", "b"} << false << true;
    }
    void resetsOnlyForAChangeOrWhenForced() {
        QFETCH(QStringList, next);
        QFETCH(bool, force);
        QFETCH(bool, reset);
        ModelCombo row;
        row.model->setOptions(channels({"a", "b", "c"}));
        row.combo.setCurrentIndex(2);
        // The spy is created after the first load, so the reset of that load is not counted.
        QSignalSpy resets(row.model, &QAbstractItemModel::modelReset);
        row.model->setOptions(channels(next), force);
        QCOMPARE(resets.count(), reset ? 1 : 0);
        // A combo box does not hold on to its index through a model reset, so still being at 2,
        // the last option, shows that the list was left alone.
        if (!reset) {
            QCOMPARE(row.combo.currentIndex(), 2);
        }
    }

    // A comparison by text alone would keep the 1, and the combo box would go on handing out old
    // data under an unchanged label.
    void sameTextWithOtherDataIsAChange() {
        ComboOptionsModel model;
        model.setOptions({{QStringLiteral("AI1"), 1}});
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setOptions({{QStringLiteral("AI1"), 2}});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.data(model.index(0), Qt::UserRole), QVariant(2));
    }

    void rolesGiveTextOrData_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("display") << 1 << int(Qt::DisplayRole) << QVariant(QStringLiteral("Name of b"));
        QTest::newRow("tool tip") << 1 << int(Qt::ToolTipRole) << QVariant(QStringLiteral("Name of b"));
        QTest::newRow("accessible text") << 1 << int(Qt::AccessibleTextRole) << QVariant(QStringLiteral("Name of b"));
        QTest::newRow("user data") << 1 << int(Qt::UserRole) << QVariant(QStringLiteral("b"));
        // An editable QComboBox takes its item texts from the edit role, a plain one from the
        // display role, so the empty answer does not blank a plain box.
        QTest::newRow("edit role") << 1 << int(Qt::EditRole) << QVariant();
        QTest::newRow("decoration") << 0 << int(Qt::DecorationRole) << QVariant();
        // Two options make rows 0 and 1, so row 2 is the first one past the end.
        QTest::newRow("row past the end") << 2 << int(Qt::DisplayRole) << QVariant();
    }
    void rolesGiveTextOrData() {
        QFETCH(int, row);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        ComboOptionsModel model;
        model.setOptions(channels({"a", "b"}));
        QCOMPARE(model.data(model.index(row), role), expected);
        QCOMPARE(model.data(QModelIndex(), Qt::DisplayRole), QVariant());
        QCOMPARE(model.rowCount(), 2);
        // The list is flat: an option has no rows below it, although the model itself has two.
        QCOMPARE(model.rowCount(model.index(0)), 0);
    }

    void comboFindsTheOptionsData() {
        ModelCombo row;
        row.model->setOptions(channels({"a", "b"}));
        // findData looks in the user role unless told otherwise, so the lookup depends on the
        // model keeping its data there.
        QCOMPARE(row.combo.findData(QStringLiteral("b")), 1);
        row.combo.setCurrentIndex(1);
        QCOMPARE(row.combo.currentData(), QVariant(QStringLiteral("b")));
        QCOMPARE(row.combo.currentText(), QStringLiteral("Name of b"));
    }

    void refreshKeepsOrReplacesEachRowsChannel_data() {
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<QList<int>>("indexes"); // per row, after the refresh
        // Row 0 had "b", row 1 had "c".
        QTest::newRow("both kept") << QStringList{"a", "b", "c"} << QList<int>{1, 2};
        // The choice is followed by its data and not by its index: "b" stays at 1 while "c" moves
        // from 2 to 0.
        QTest::newRow("kept at a new place") << QStringList{"c", "b"} << QList<int>{1, 0};
        // "c" is gone, so row 1 falls back to index 0, which is "x"; row 0 still finds "b" at 1.
        QTest::newRow("disappeared: the first option") << QStringList{"x", "b"} << QList<int>{1, 0};
        QTest::newRow("empty list: nothing chosen") << QStringList{} << QList<int>{-1, -1};
    }
    void refreshKeepsOrReplacesEachRowsChannel() {
        QFETCH(QStringList, next);
        QFETCH(QList<int>, indexes);
        // The list of combo pointers and the spies refer to these objects, so each sits in its own
        // allocation and keeps its address while the vector grows.
        std::vector<std::unique_ptr<ModelCombo>> rows;
        QList<QComboBox*> combos;
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (int chosen : {1, 2}) {
            rows.push_back(std::make_unique<ModelCombo>());
            rows.back()->model->setOptions(channels({"a", "b", "c"}));
            rows.back()->combo.setCurrentIndex(chosen);
            combos.append(&rows.back()->combo);
            // Attached after the starting choice is made, so what it counts comes from the
            // refresh.
            spies.push_back(std::make_unique<QSignalSpy>(&rows.back()->combo, &QComboBox::currentIndexChanged));
        }
        rows.back()->combo.blockSignals(true); // a row already blocked stays blocked

        refreshRowChannelOptions(combos, channels(next));

        for (int row = 0; row < 2; ++row) {
            QCOMPARE(combos[row]->currentIndex(), indexes[row]);
            QCOMPARE(combos[row]->count(), next.size());
            // Row 1 is blocked by the test itself, so it is row 0 that shows the refresh working
            // without a signal.
            QCOMPARE(spies[row]->count(), 0);
        }
        // The refresh has to put back the blocking state it found; unblocking each box at the end
        // would free row 1 as well.
        QVERIFY(!combos[0]->signalsBlocked());
        QVERIFY(combos[1]->signalsBlocked());
    }

    void refreshGivesAPlainComboItsModel() {
        QComboBox combo;
        // The first item added to an empty combo box becomes the current one, so "b" is the chosen
        // data before the refresh.
        combo.addItem(QStringLiteral("old"), QStringLiteral("b"));
        refreshRowChannelOptions({&combo}, channels({"a", "b"}));
        QVERIFY(qobject_cast<ComboOptionsModel*>(combo.model()) != nullptr);
        // The choice survives the change of model: "b" was at index 0 and is found again at index
        // 1.
        QCOMPARE(combo.currentData(), QVariant(QStringLiteral("b")));
    }

    void itemCheckStateReadsTheCheckRole_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<Qt::CheckState>("state");
        QTest::newRow("checked") << QVariant(int(Qt::Checked)) << Qt::Checked;
        QTest::newRow("partly") << QVariant(int(Qt::PartiallyChecked)) << Qt::PartiallyChecked;
        QTest::newRow("unchecked") << QVariant(int(Qt::Unchecked)) << Qt::Unchecked;
        QTest::newRow("never checkable") << QVariant() << Qt::Unchecked;
    }
    void itemCheckStateReadsTheCheckRole() {
        QFETCH(QVariant, stored);
        QFETCH(Qt::CheckState, state);
        QTableWidgetItem item;
        // An invalid value is not stored, so the item stays as it was constructed, with nothing
        // under the check role.
        if (stored.isValid()) {
            item.setData(Qt::CheckStateRole, stored);
        }
        QCOMPARE(itemCheckState(&item), state);
        QCOMPARE(itemCheckState(nullptr), Qt::Unchecked);
    }
};

QTEST_MAIN(ComboOptionsModelTest)
#include "test_combo_options_model.moc"
