#include "desktop/panels/math_panel.h"

#include "core/butterworth_low_pass.h"
#include "core/channel_texts.h"
#include "core/math_channels.h"
#include "core/runtime_text.h"
#include "core/sample_rate.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"

#include <QHash>
#include <QTableWidget>

#include <cmath>
#include <map>
#include <set>

namespace tovrin::desktop {

namespace {

// "4800 SPS" for a whole rate, else five significant digits: "2.5 SPS".
QString rateText(const SampleRate& rate) {
    const double hz = sampleRateHz(rate);
    const double whole = std::round(hz);
    const QString number = hz >= 1.0 && std::abs(hz - whole) <= 1e-6 ? QString::number(static_cast<qint64>(whole))
                                                                       : QString::number(hz, 'g', 5);
    return QStringLiteral("%1 SPS").arg(number);
}

// Offered channels with equal keys share their clock and sample rate, which
// one formula needs of its inputs.
QString groupKey(const ChannelDescriptor& channel) {
    return QString::fromStdString(channel.clockId) + QLatin1Char('|') + QString::number(channel.rate.numerator) +
           QLatin1Char('/') + QString::number(channel.rate.denominator);
}

} // namespace

std::vector<ChannelDescriptor> MathPanel::offeredChannels() const {
    // Every channel a formula may name, the instrument's firmware voltage
    // included: the same list serves the chips and the check, so that the
    // check accepts exactly what applying stores. Formula channels come back
    // as rows of the table, not as channels.
    std::vector<ChannelDescriptor> offered;
    for (const ChannelDescriptor& channel : controller_->channels()) {
        if (!channel.calculated || channel.deviceCalculated || channel.scale.revision == kButterworthLowPassRevision) {
            offered.push_back(channel);
        }
    }
    return offered;
}

std::vector<MathChannelOption> MathPanel::channelOptions(int excludedRow) const {
    const std::vector<ChannelDescriptor> channels = offeredChannels();

    // Rows that other formulas may name: enabled and named.
    std::vector<int> namedRows;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* enabled = table_->item(row, EnabledColumn);
        if (row != excludedRow && enabled != nullptr && enabled->checkState() == Qt::Checked &&
            !cellText(row, NameColumn).trimmed().isEmpty()) {
            namedRows.push_back(row);
        }
    }

    // A name that occurs twice, letter case aside, is qualified with its device.
    std::vector<QString> displayNames;
    QHash<QString, int> nameCounts;
    for (const ChannelDescriptor& channel : channels) {
        displayNames.push_back(translateCoreLabel(channel.name));
        ++nameCounts[displayNames.back().toLower()];
    }
    for (const int row : namedRows) {
        ++nameCounts[cellText(row, NameColumn).trimmed().toLower()];
    }

    std::vector<MathChannelOption> options;
    options.reserve(channels.size() + namedRows.size());
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const ChannelDescriptor& channel = channels[k];
        const QString& name = displayNames[k];
        const QString device = deviceLabelWithoutPort(channel);
        MathChannelOption option;
        option.channelId = channel.id;
        option.token = nameCounts.value(name.toLower()) < 2 ? name : device + QStringLiteral(" · ") + name;
        option.unit = channel.scale.valid ? QString::fromStdString(channel.sensor.unit) : QStringLiteral("count");
        option.groupKey = groupKey(channel);
        option.groupTitle = device + QStringLiteral(" · ") + rateText(channel.rate);
        options.push_back(std::move(option));
    }
    for (const int row : namedRows) {
        const QString unit = cellText(row, UnitColumn).trimmed();
        MathChannelOption option;
        option.channelId = rowId(row).toStdString();
        option.token = cellText(row, NameColumn).trimmed();
        option.unit = unit.isEmpty() ? QStringLiteral("1") : unit;
        option.groupKey = QStringLiteral("math");
        option.groupTitle = tr("数字运算");
        option.isMath = true;
        options.push_back(std::move(option));
    }
    return options;
}

std::vector<MathChannelDefinition> MathPanel::definitionsFromTable() const {
    const std::vector<MathChannelOption> options = channelOptions(-1);
    std::set<std::string> offeredIds;
    for (const MathChannelOption& option : options) {
        offeredIds.insert(option.channelId);
    }

    std::vector<MathChannelDefinition> definitions;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const QTableWidgetItem* name = table_->item(row, NameColumn);
        const QTableWidgetItem* enabled = table_->item(row, EnabledColumn);
        MathChannelDefinition definition;
        definition.id = rowId(row).toStdString();
        definition.name = cellText(row, NameColumn).trimmed().toStdString();
        definition.inputX = name != nullptr ? name->data(InputXRole).toString().toStdString() : std::string();
        definition.inputY = name != nullptr ? name->data(InputYRole).toString().toStdString() : std::string();
        const QString expression = cellText(row, FormulaColumn);
        definition.expression = expression.toStdString();
        definition.unit = cellText(row, UnitColumn).trimmed().toStdString();
        definition.enabled = enabled != nullptr && enabled->checkState() == Qt::Checked;

        // A symbol the formula no longer writes, or whose channel or row has
        // gone, is left out: the core matches symbols without letter case and
        // would bind a token to a channel nobody sees any more. The other
        // bracketed tokens resolve by the options; a symbol kept wins.
        std::map<std::string, std::string> inputs; // ordered by the symbols' UTF-8 bytes
        const QVariantMap symbols = rowSymbols(row);
        for (auto it = symbols.cbegin(); it != symbols.cend(); ++it) {
            std::string channelId = it.value().toString().toStdString();
            if (expression.contains(QLatin1Char('[') + it.key() + QLatin1Char(']')) && offeredIds.contains(channelId)) {
                inputs.emplace(it.key().toStdString(), std::move(channelId));
            }
        }
        for (const MathChannelOption& option : options) {
            if (option.channelId != definition.id &&
                expression.contains(QLatin1Char('[') + option.token + QLatin1Char(']'))) {
                inputs.emplace(option.token.toStdString(), option.channelId);
            }
        }
        for (auto& [symbol, channelId] : inputs) {
            definition.inputs.push_back({symbol, channelId});
        }
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

std::optional<QString> MathPanel::checkDefinitions(const std::vector<MathChannelDefinition>& definitions) const {
    try {
        const MathChannels checker(offeredChannels(), definitions);
    } catch (const std::exception& error) {
        return translateRuntimeText(QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

} // namespace tovrin::desktop
