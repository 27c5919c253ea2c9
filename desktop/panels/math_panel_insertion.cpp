#include "desktop/panels/math_panel.h"

#include "desktop/panels/flow_layout.h"
#include "desktop/panels/math_formula_aids.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <utility>

namespace tovrin::desktop {

namespace {

std::vector<MathChannelOption> channelsOnly(std::vector<MathChannelOption> options) {
    std::erase_if(options, [](const MathChannelOption& option) { return option.isMath; });
    return options;
}

// The two channels a template is written with: the first channel that has a
// partner of the same clock and rate, and that partner; else the first
// channel twice. The list is not empty.
std::pair<std::size_t, std::size_t> templateChannels(const std::vector<MathChannelOption>& candidates) {
    for (std::size_t a = 0; a < candidates.size(); ++a) {
        for (std::size_t b = 0; b < candidates.size(); ++b) {
            if (b != a && candidates[b].groupKey == candidates[a].groupKey) {
                return {a, b};
            }
        }
    }
    return {0, 0};
}

QString bracketed(const QString& token) {
    return QLatin1Char('[') + token + QLatin1Char(']');
}

} // namespace

QWidget* MathPanel::buildOperatorBar() {
    auto* bar = new QWidget;
    auto* flow = new FlowLayout(bar, 5, 5);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const MathOperator& entry : kMathOperators) {
        auto* button = new QPushButton(QLatin1String(entry.label), bar);
        button->setProperty("mathOpButton", true);
        // The editor keeps its focus and its selection.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this,
                [this, before = QLatin1String(entry.before), after = QLatin1String(entry.after)] {
                    insertOperator(before, after);
                });
        flow->addWidget(button);
    }
    return bar;
}

int MathPanel::ensureEditableRow(const std::optional<QString>& newRowUnit) {
    if (const int row = currentEditableRow(); row >= 0) {
        return row;
    }
    if (table_->rowCount() > 0) {
        // The current-cell handler rebuilds the palette and the editor state.
        selectRow(0);
        return 0;
    }
    const std::vector<MathChannelOption> offered = channelsOnly(channelOptions(-1));
    if (offered.empty()) {
        return -1;
    }
    appendRow(newDefinition(newRowUnit.value_or(offered.front().unit)));
    selectRow(table_->rowCount() - 1);
    rebuildChannelPalette();
    syncEditor();
    return currentEditableRow();
}

void MathPanel::insertChannelToken(const QString& token, const std::string& channelId, const QString& unit) {
    // On an empty table the new row is the clicked channel's: its unit.
    const int row = ensureEditableRow(unit);
    if (row < 0) {
        return;
    }
    QVariantMap symbols = rowSymbols(row);
    symbols.insert(token, QString::fromStdString(channelId));
    setRowSymbols(row, symbols);
    formulaEditor_->insert(bracketed(token));
    formulaEditor_->setFocus(Qt::OtherFocusReason);
}

void MathPanel::insertOperator(const QString& before, const QString& after) {
    if (ensureEditableRow() < 0) {
        return;
    }
    const QString selected = formulaEditor_->selectedText();
    if (!selected.isEmpty() && !after.isEmpty()) {
        // The selection becomes the first argument; the caret goes to the
        // next argument when the function takes one.
        const int start = formulaEditor_->selectionStart();
        formulaEditor_->insert(before + selected + after);
        if (after.startsWith(QStringLiteral(", "))) {
            formulaEditor_->setCursorPosition(start + static_cast<int>(before.size() + selected.size()) + 2);
        }
    } else {
        const int position =
            formulaEditor_->hasSelectedText() ? formulaEditor_->selectionStart() : formulaEditor_->cursorPosition();
        formulaEditor_->insert(before + after);
        if (!after.isEmpty()) {
            formulaEditor_->setCursorPosition(position + static_cast<int>(before.size()));
        }
    }
    formulaEditor_->setFocus(Qt::OtherFocusReason);
}

void MathPanel::applyTemplate(int index) {
    if (index <= 0 || index > static_cast<int>(kMathTemplates.size())) {
        return;
    }
    // A row made for the template is the A channel's: its unit.
    std::optional<QString> newRowUnit;
    if (const std::vector<MathChannelOption> offered = channelsOnly(channelOptions(-1)); !offered.empty()) {
        newRowUnit = offered[templateChannels(offered).first].unit;
    }
    const int row = ensureEditableRow(newRowUnit);
    const std::vector<MathChannelOption> candidates =
        row < 0 ? std::vector<MathChannelOption>() : channelsOnly(channelOptions(row));
    if (!candidates.empty()) {
        const auto [a, b] = templateChannels(candidates);
        const MathChannelOption& first = candidates[a];
        const MathChannelOption& second = candidates[b];
        QVariantMap symbols = rowSymbols(row);
        symbols.insert(first.token, QString::fromStdString(first.channelId));
        symbols.insert(second.token, QString::fromStdString(second.channelId));
        setRowSymbols(row, symbols);
        formulaEditor_->setText(fillTemplate(kMathTemplates[static_cast<std::size_t>(index - 1)].formula,
                                             bracketed(first.token), bracketed(second.token)));
        formulaEditor_->setFocus(Qt::OtherFocusReason);
    }
    // The selector rests on the prompt, so the same template can be chosen again.
    templates_->setCurrentIndex(0);
}

} // namespace tovrin::desktop
