/*
 * Carries out the panel's add, delete, check and apply commands and reports on them in the notice
 * label. Adding and checking leave the controller's definitions alone; applying hands it the whole
 * table, and deleting does so only if the removed row was among the applied definitions.
 */
#include "desktop/panels/math_panel.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// The core's own limit on calculated channels.
constexpr int kMaxRows = 16;

} // namespace

void MathPanel::addChannel() {
    if (table_->rowCount() >= kMaxRows) {
        notice_->setText(tr("最多16个运算通道"));
        return;
    }
    const std::vector<MathChannelOption> options = channelOptions(-1);
    const auto isChannel = [](const MathChannelOption& option) { return !option.isMath; };
    // The selected channel is preferred, then the first real channel. Other rows are offered as
    // options too but never start a new one; with no channel at all nothing is added.
    auto chosen = std::find_if(options.begin(), options.end(), [&](const MathChannelOption& option) {
        return isChannel(option) && option.channelId == controller_->selectedChannelId();
    });
    if (chosen == options.end()) {
        chosen = std::find_if(options.begin(), options.end(), isChannel);
    }
    if (chosen == options.end()) {
        return;
    }
    MathChannelDefinition definition = newDefinition(chosen->unit);
    const std::string token = chosen->token.toStdString();
    // The formula starts as the bare channel: token AI1 gives "[AI1]", and the input entry ties
    // AI1 to the channel's id.
    definition.expression = (QLatin1Char('[') + chosen->token + QLatin1Char(']')).toStdString();
    definition.inputs.push_back({token, chosen->channelId});
    appendRow(definition);

    selectRow(table_->rowCount() - 1);
    rebuildChannelPalette();
    syncEditor();
    formulaEditor_->setFocus(Qt::OtherFocusReason);
    // Puts the caret behind the token without selecting it, so typing continues the formula
    // instead of replacing it.
    formulaEditor_->end(false);
}

void MathPanel::deleteChannel() {
    const int row = currentEditableRow();
    if (row < 0) {
        return;
    }
    // Read before the row goes, as the id is stored in its name cell.
    const std::string id = rowId(row).toStdString();
    const std::vector<MathChannelDefinition>& applied = controller_->mathDefinitions();
    const bool wasApplied = std::any_of(applied.begin(), applied.end(),
                                        [&](const MathChannelDefinition& definition) { return definition.id == id; });

    table_->removeRow(row);
    if (table_->rowCount() > 0) {
        // The row that moved up becomes current, or the new last one: of three rows, removing row
        // 0 selects 0 and removing row 2 selects 1.
        selectRow(std::min(table_->rowCount() - 1, row));
    }
    rebuildChannelPalette();
    syncEditor();
    if (!wasApplied) {
        return;
    }

    // The controller still runs the removed channel: the rest is applied at
    // once when it passes the check; a refusal reaches the notice through the
    // controller's message.
    const std::vector<MathChannelDefinition> definitions = definitionsFromTable();
    // A returned value is the refusal; its text is not shown here.
    if (checkDefinitions(definitions)) {
        notice_->setText(tr("已从列表移除，请修正其余公式后点击“应用并保存”"));
        return;
    }
    if (controller_->applyMathChannels(definitions)) {
        notice_->setText(tr("已删除并保存运算通道"));
    }
}

void MathPanel::checkChannels() {
    const std::optional<QString> problem = checkDefinitions(definitionsFromTable());
    notice_->setText(problem ? *problem : tr("公式与输入引用有效；点击应用后用于下一次采集"));
}

// Makes no check of its own: the controller's result decides, and on false the notice keeps what
// it last showed.
void MathPanel::applyChannels() {
    if (controller_->applyMathChannels(definitionsFromTable())) {
        notice_->setText(tr("已应用并保存；测量页点击“编辑显示”选择运算通道"));
    }
}

// Messages that arrive while the panel is hidden are dropped, not kept for later.
void MathPanel::mirrorMessage(const QString& text) {
    if (isVisible()) {
        notice_->setText(text);
    }
}

} // namespace tovrin::desktop
