/*
 * Manages the rows of the formula table and keeps the table, the formula editor and the channel
 * chips in step. The table itself stores the definitions being edited: what has no column of its
 * own, such as the id and the symbols, sits in data roles of the name cell. Text from the editor
 * goes into the current row's formula cell, and a change in that cell goes back to the editor.
 * Writes made by code run under updating_, at which handleItemChanged and writeEditorTextIntoRow
 * return early, so the two directions do not feed each other.
 */
#include "desktop/panels/math_panel.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QTableWidget>
#include <QUuid>

#include <algorithm>

namespace tovrin::desktop {

// Refills the table from the controller's definitions; edits that the controller does not hold are
// lost.
void MathPanel::reload() {
    // Read before the rows are removed, since emptying the table also loses its current row.
    const int remembered = table_->currentRow();
    {
        const QScopedValueRollback guard(updating_, true);
        table_->setRowCount(0);
        for (const MathChannelDefinition& definition : controller_->mathDefinitions()) {
            appendRow(definition);
        }
    }
    if (table_->rowCount() > 0) {
        // The selection is kept by position, not by id: with 3 rows left, a remembered 2 stays,
        // while 3 or -1 falls back to row 0.
        selectRow(remembered >= 0 && remembered < table_->rowCount() ? remembered : 0);
    }
    noticeTexts_.clear();
    // Called outside the guard and also for an empty table, where no row gets selected and the
    // editor still has to be cleared and disabled.
    rebuildChannelPalette();
    syncEditor();
}

void MathPanel::appendRow(const MathChannelDefinition& definition) {
    // The guard restores the value it found, so inside reload the flag stays true after each row.
    const QScopedValueRollback guard(updating_, true);
    const int row = table_->rowCount();
    table_->insertRow(row);

    auto* enabled = new QTableWidgetItem;
    // Without ItemIsEditable the box can be ticked but no text typed into the cell; the status
    // cell below is read-only in the same way.
    enabled->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    enabled->setCheckState(definition.enabled ? Qt::Checked : Qt::Unchecked);

    auto* name = new QTableWidgetItem(QString::fromStdString(definition.name));
    // rowId and rowSymbols read these roles from the name cell, so putting a fresh item in its
    // place would lose the row's identity and inputs.
    name->setData(IdRole, QString::fromStdString(definition.id));
    name->setData(InputXRole, QString::fromStdString(definition.inputX));
    name->setData(InputYRole, QString::fromStdString(definition.inputY));
    QVariantMap symbols;
    for (const MathChannelInput& input : definition.inputs) {
        symbols.insert(QString::fromStdString(input.symbol), QString::fromStdString(input.channelId));
    }
    name->setData(SymbolsRole, symbols);

    auto* status = new QTableWidgetItem(tr("未采集"));
    status->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    table_->setItem(row, EnabledColumn, enabled);
    table_->setItem(row, NameColumn, name);
    table_->setItem(row, FormulaColumn, new QTableWidgetItem(QString::fromStdString(definition.expression)));
    table_->setItem(row, UnitColumn, new QTableWidgetItem(QString::fromStdString(definition.unit)));
    table_->setItem(row, StatusColumn, status);
}

void MathPanel::syncEditor() {
    // Keeps the editor's text change from being written back into the row.
    const QScopedValueRollback guard(updating_, true);
    const int row = currentEditableRow();
    const bool editing = row >= 0;
    formulaEditor_->setEnabled(editing);
    clearFormula_->setEnabled(editing);
    if (!editing) {
        editingLabel_->setText(tr("请先添加或选择一条运算通道"));
        formulaEditor_->clear();
        return;
    }
    const QString name = cellText(row, NameColumn).trimmed();
    editingLabel_->setText(tr("当前编辑：%1").arg(name.isEmpty() ? tr("未命名") : name));
    // Replaced only when it differs, so that the caret stays where it is.
    const QString formula = cellText(row, FormulaColumn);
    if (formulaEditor_->text() != formula) {
        formulaEditor_->setText(formula);
    }
}

void MathPanel::selectRow(int row) {
    // The current column is -1 when no cell is current; column 0 is used then.
    table_->setCurrentCell(row, std::max(table_->currentColumn(), 0));
}

int MathPanel::currentEditableRow() const {
    const int row = table_->currentRow();
    return row >= 0 && row < table_->rowCount() ? row : -1;
}

void MathPanel::writeEditorTextIntoRow(const QString& text) {
    const int row = currentEditableRow();
    if (updating_ || row < 0) {
        return;
    }
    // Otherwise the cell's change would come back through handleItemChanged while the user is
    // typing.
    const QScopedValueRollback guard(updating_, true);
    if (QTableWidgetItem* formula = table_->item(row, FormulaColumn)) {
        formula->setText(text);
    }
}

void MathPanel::handleItemChanged(QTableWidgetItem* item) {
    if (updating_ || item == nullptr) {
        return;
    }
    const int row = item->row();
    switch (item->column()) {
    case FormulaColumn:
        // The editor shows only the current row, so a formula changed in another row leaves it
        // alone.
        if (row == currentEditableRow() && formulaEditor_->text() != item->text()) {
            const QScopedValueRollback guard(updating_, true);
            formulaEditor_->setText(item->text());
        }
        break;
    case EnabledColumn:
    case NameColumn:
        // Other formulas may name a row only while it is enabled and has a name, so either change
        // alters the chips offered.
        rebuildChannelPalette();
        if (row == currentEditableRow()) {
            syncEditor();
        }
        break;
    default:
        // A changed unit reaches the chips with the next rebuild.
        break;
    }
}

QString MathPanel::cellText(int row, int column) const {
    const QTableWidgetItem* item = table_->item(row, column);
    return item != nullptr ? item->text() : QString();
}

QString MathPanel::rowId(int row) const {
    const QTableWidgetItem* item = table_->item(row, NameColumn);
    return item != nullptr ? item->data(IdRole).toString() : QString();
}

QVariantMap MathPanel::rowSymbols(int row) const {
    const QTableWidgetItem* item = table_->item(row, NameColumn);
    return item != nullptr ? item->data(SymbolsRole).toMap() : QVariantMap();
}

void MathPanel::setRowSymbols(int row, const QVariantMap& symbols) {
    if (QTableWidgetItem* item = table_->item(row, NameColumn)) {
        // Setting a role counts as a change of the name cell, which without the guard would
        // rebuild the palette.
        const QScopedValueRollback guard(updating_, true);
        item->setData(SymbolsRole, symbols);
    }
}

MathChannelDefinition MathPanel::newDefinition(const QString& unit) const {
    // The lowest number no row carries (letter case aside, as formulas
    // compare names), so that the name proposed never collides with a row's.
    QSet<QString> taken;
    // Disabled rows count too, as they keep their name and may be enabled later.
    for (int row = 0; row < table_->rowCount(); ++row) {
        taken.insert(cellText(row, NameColumn).trimmed().toLower());
    }
    const QString prefix = QString::fromStdString(trStdString("运算"));
    int number = 1;
    // With numbers 1 and 3 taken, this stops at 2.
    while (taken.contains((prefix + QString::number(number)).toLower())) {
        ++number;
    }
    MathChannelDefinition definition;
    // The id is random and independent of name and position, so formulas that refer to the row by
    // id survive its renaming.
    definition.id = "math/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    definition.name = (prefix + QString::number(number)).toStdString();
    definition.unit = unit.toStdString();
    definition.enabled = true;
    return definition;
}

} // namespace tovrin::desktop
