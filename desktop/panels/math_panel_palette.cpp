/*
 * Builds the palette of clickable chips that insert a channel into the formula being edited.
 * rebuildChannelPalette empties the layout and fills it anew from channelOptions, leaving out the
 * current row so that a formula is not offered itself. The options are sorted into captioned
 * groups, and a click on a chip hands its token, channel id and unit to insertChannelToken. Since
 * the content depends on the current row, it has to be rebuilt when that row changes.
 */
#include "desktop/panels/math_panel.h"

#include "core/translation.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/flow_layout.h"
#include "desktop/panels/math_panel_styles.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tovrin::desktop {

namespace {

// Empties a layout. A chip's own click can lead here, so widgets are hidden,
// detached and deleted only by the event loop, never at once.
void clearLayout(QLayout* layout) {
    // takeAt removes the item and passes its ownership here, so index 0 is right each time and the
    // loop ends on null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* nested = item->layout()) {
            clearLayout(nested);
        }
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

// Groups in the order of their first option; options keep their order.
std::vector<MathChannelOptionGroup> groupOptions(std::vector<MathChannelOption> options) {
    std::vector<MathChannelOptionGroup> groups;
    for (MathChannelOption& option : options) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const MathChannelOptionGroup& g) { return g.key == option.groupKey; });
        if (group == groups.end()) {
            // The push may reallocate the vector and invalidate the iterator, so it is taken
            // again. Options with keys a, b, a give group a with two options, then b with one.
            groups.push_back({option.groupKey, option.groupTitle, {}});
            group = std::prev(groups.end());
        }
        group->options.push_back(std::move(option));
    }
    return groups;
}

// "mathChannelChip_" and the channel id with every character but an ASCII
// letter or digit, or a letter or number beyond ASCII, as "_".
QString chipObjectName(const std::string& channelId) {
    QString name = QStringLiteral("mathChannelChip_");
    // Walks code points rather than UTF-16 units, so a surrogate pair counts as one character.
    // "math/3f-a" becomes "mathChannelChip_math_3f_a".
    for (const char32_t c : QString::fromStdString(channelId).toUcs4()) {
        const bool asciiAlphanumeric = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
        const bool kept = c < 0x80 ? asciiAlphanumeric : QChar::isLetterOrNumber(c);
        if (kept) {
            name += QString::fromUcs4(&c, 1);
        } else {
            name += QLatin1Char('_');
        }
    }
    return name;
}

} // namespace

void MathPanel::rebuildChannelPalette() {
    clearLayout(paletteLayout_);
    const bool dark = isDarkTheme();
    const QString hint = tr("点击插入到当前公式");
    for (const MathChannelOptionGroup& group : groupOptions(channelOptions(currentEditableRow()))) {
        auto* header = new QLabel(group.title, channelPalette_);
        header->setProperty("mathGroupHeader", true);
        header->setStyleSheet(mathGroupHeaderStyle(dark));
        paletteLayout_->addWidget(header);
        // A widget created under a parent that is already visible starts hidden, hence the
        // explicit show here and below.
        header->show();

        auto* chips = new QWidget(channelPalette_);
        chips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        auto* flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const MathChannelOption& option : group.options) {
            auto* chip = new QPushButton(QLatin1Char('[') + option.token + QStringLiteral("] · ") + option.unit, chips);
            chip->setObjectName(chipObjectName(option.channelId));
            chip->setProperty("mathChannelChip", true);
            chip->setProperty("channelId", QString::fromStdString(option.channelId));
            chip->setProperty("channelToken", option.token);
            // The click must not take the keyboard focus from the widget that has it.
            chip->setFocusPolicy(Qt::NoFocus);
            // One arg call with three values substitutes them together, so a "%1" inside a token
            // stays as text.
            chip->setToolTip(QStringLiteral("%1 (%2)\n%3").arg(option.token, group.title, hint));
            // The lambda holds copies, because the options are gone once the loop ends while the
            // chip lives on.
            connect(chip, &QPushButton::clicked, this,
                    [this, token = option.token, channelId = option.channelId, unit = option.unit] {
                        insertChannelToken(token, channelId, unit);
                    });
            flow->addWidget(chip);
            chip->show();
        }
        paletteLayout_->addWidget(chips);
        chips->show();
    }
    // The stretch takes the spare height below the last group; clearLayout removes it as an item
    // with neither widget nor layout.
    paletteLayout_->addStretch(1);
    paletteLayout_->activate();
    channelPalette_->updateGeometry();
}

} // namespace tovrin::desktop
