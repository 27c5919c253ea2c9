/*
 * Fills the cells of the configuration table with combo boxes and buttons and keeps them in step
 * with the channel descriptors. update() walks the model rows and passes each measured channel to
 * one method per column; these obtain their widget from comboIn() or buttonIn(), fill and connect
 * it only when it is new, and then show the channel's present value. The handlers capture the
 * channel id rather than a row or descriptor, so they stay meaningful when the list changes.
 * Column widths are gathered on the same walk and returned to the caller. Because rows_ is indexed
 * by model row, removeAll() has to come before the rows are replaced.
 */
#include "desktop/panels/channel_row_editors.h"

#include "core/channel_texts.h"
#include "core/physical_quantities.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/whole_items_combo_box.h"
#include "desktop/panels/acquisition_task_panel_updates.h"
#include "desktop/panels/channel_editor_rules.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/low_pass_dialog.h"
#include "desktop/panels/nameplate_drafts.h"
#include "desktop/panels/wheel_guard.h"
#include "engine/settings_carry_over.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace tovrin::desktop {

namespace {

constexpr int kModeColumn = ChannelModel::MeasurementTypeColumn;
constexpr int kRangeColumn = ChannelModel::InputRangeColumn;
constexpr int kExcitationColumn = ChannelModel::ExcitationColumn;
constexpr int kQuantityColumn = ChannelModel::QuantityColumn;
constexpr int kRateColumn = ChannelModel::SampleRateColumn;
constexpr int kLowPassColumn = ChannelModel::LowPassColumn;
constexpr int kSettingsColumn = ChannelModel::SettingsColumn;
constexpr int kRateColumnFloor = 110;
// A combo box's arrow and frame and the cell's inset around its text.
constexpr int kRateTextPadding = 54;
constexpr int kComboTextPadding = kRateTextPadding;
// The cell's inset around a button.
constexpr int kLowPassPadding = 12;
constexpr int kButtonPadding = kLowPassPadding;
constexpr int kQuantityVisibleItems = 18;
// Selected when a bridge offers several excitations but reports none as current.
constexpr double kDefaultExcitationVolts = 5.0;

// One fixed, reported excitation is enough to make the column worth showing; an editor needs at
// least two choices, which updateExcitation() tests for itself.
bool hasExcitation(const ChannelDescriptor& channel) {
    return !channel.calculated &&
           (channel.bridgeExcitationVolts.has_value() || channel.supportedExcitationVolts.size() >= 2);
}

QString sampleRateText(const SampleRate& rate) {
    double hz = 0.0;
    try {
        hz = sampleRateHz(rate);
    } catch (const std::exception&) {
        // shown as 0 SPS: a rate with a zero part cannot be chosen anyway
    }
    return QString::number(hz, 'g', 8) + QStringLiteral(" SPS");
}

// Gives the rate's place in the supported list, which is also its item index in the rate box. The
// -1 for a rate not in the list makes the box show no selection.
int rateIndexOf(const ChannelDescriptor& channel) {
    const auto& rates = channel.supportedRates;
    const auto found = std::find_if(rates.begin(), rates.end(),
                                    [&](const SampleRate& rate) { return sameSampleRate(rate, channel.rate); });
    return found == rates.end() ? -1 : static_cast<int>(found - rates.begin());
}

QString quantityCategoryOf(const ChannelDescriptor& channel) {
    return channel.physicalQuantity ? QString::fromStdString(channel.physicalQuantity->category) : QString();
}

} // namespace

ChannelRowEditors::ChannelRowEditors(Controller& controller, QTableView* table, ChannelModel* model, QObject* parent)
    : QObject(parent), controller_(controller), table_(table), model_(model) {}

ChannelRowEditors::~ChannelRowEditors() = default;

void ChannelRowEditors::setCallbacks(Callbacks callbacks) {
    callbacks_ = std::move(callbacks);
}

void ChannelRowEditors::setCalibration(CalibrationAccess* calibration) {
    calibration_ = calibration;
}

// Callers such as update() can ask isBusy() without a null test, because the shared NoCalibration
// object answers when no calibration access is set.
CalibrationAccess& ChannelRowEditors::calibration() const {
    static NoCalibration none;
    return calibration_ != nullptr ? *calibration_ : none;
}

void ChannelRowEditors::rebuild() {
    if (callbacks_.rebuild) {
        callbacks_.rebuild();
    }
}

ChannelRowEditors::ColumnWidths ChannelRowEditors::update() {
    const int rows = model_->rowCount();
    bool excitation = false;
    // The search ends at the first channel with an excitation, since one is enough to keep the
    // column visible for the whole table.
    for (int row = 0; row < rows && !excitation; ++row) {
        const ChannelDescriptor* channel = model_->channelAt(row);
        excitation = channel != nullptr && hasExcitation(*channel);
    }
    table_->setColumnHidden(kExcitationColumn, !excitation);

    const QHeaderView* header = table_->horizontalHeader();
    // Rate and low-pass start from what their headers need, the rate with a floor of 110 pixels;
    // quantity and calibration start at 0. The row updates only ever raise these numbers.
    ColumnWidths widths{std::max(kRateColumnFloor, header->sectionSizeHint(kRateColumn)),
                        header->sectionSizeHint(kLowPassColumn)};
    // Existing rows keep their editors, and added rows start with null pointers. The rows hold
    // QPointers, which do not own the widgets, so shrinking the vector deletes no editor.
    rows_.resize(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        const ChannelDescriptor* channel = model_->channelAt(row);
        // A skipped row that is new keeps an empty channel id and null editors, which
        // applyEnableRules() has to cope with.
        if (channel == nullptr || channel->calculated) {
            continue;
        }
        Row& editors = rows_[static_cast<std::size_t>(row)];
        editors.channelId = channel->id;
        updateMeasurementType(row, editors, *channel);
        updateRange(row, editors, *channel);
        updateExcitation(row, editors, *channel);
        updateQuantity(row, editors, *channel, widths);
        updateRate(row, editors, *channel, widths);
        updateLowPass(row, editors, *channel, widths);
        updateCalibrationButton(row, editors, *channel, widths);
    }
    // Runs after the loop so that editors created just now get their enabled state in the same
    // pass.
    applyEnableRules(controller_.isIdle(), controller_.selectedChannelId(), calibration().isBusy());
    return widths;
}

// Needs the model still in its old state: the cells are found through the row numbers under which
// the editors were created.
void ChannelRowEditors::removeAll() {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        Row& editors = rows_[row];
        // Entries are null for editors this row does not have. Input mode and bridge type share
        // one column, as a row uses one or the other.
        const std::pair<int, QWidget*> cells[] = {
            {kModeColumn, editors.inputMode},     {kModeColumn, editors.bridgeType},
            {kRangeColumn, editors.range},        {kExcitationColumn, editors.excitation},
            {kQuantityColumn, editors.quantity},  {kRateColumn, editors.rate},
            {kLowPassColumn, editors.lowPass},    {kSettingsColumn, editors.calibration},
        };
        for (const auto& [column, editor] : cells) {
            if (editor == nullptr) {
                continue;
            }
            editor->hide();
            const QModelIndex index = model_->index(static_cast<int>(row), column);
            // The cell is cleared only while it still holds this very editor; the two editors of
            // the mode column share an index, and another widget found there must stay.
            if (table_->indexWidget(index) == editor) {
                table_->setIndexWidget(index, nullptr);
            }
            // A handler of this editor may still be running further up the
            // stack: the editor goes when control is back in the event loop.
            editor->deleteLater();
        }
    }
    // With the slots gone, the next update() finds no editors and creates new ones.
    rows_.clear();
}

void ChannelRowEditors::applyEnableRules(bool idle, const std::string& selectedId, bool calibrationBusy) {
    for (const Row& editors : rows_) {
        // The test for an empty id keeps rows without a channel from counting as selected when the
        // selected id is empty as well.
        const bool selectedRow = !editors.channelId.empty() && editors.channelId == selectedId;
        const std::pair<int, QWidget*> cells[] = {
            {kModeColumn, editors.inputMode},   {kModeColumn, editors.bridgeType}, {kRangeColumn, editors.range},
            {kExcitationColumn, editors.excitation}, {kQuantityColumn, editors.quantity},
            {kRateColumn, editors.rate},        {kLowPassColumn, editors.lowPass},
            {kSettingsColumn, editors.calibration},
        };
        for (const auto& [column, editor] : cells) {
            if (editor != nullptr) {
                setEnabledIfChanged(editor, rowEditorEnabled(column, idle, selectedRow, calibrationBusy));
            }
        }
        // Of all the editors only the rate box gets its tooltip from the enable rules; the
        // quantity box, for one, uses its tooltip for its own current text.
        if (editors.rate != nullptr) {
            setToolTipIfChanged(editors.rate, rowEditorToolTip(kRateColumn, idle, selectedRow, calibrationBusy));
        }
    }
}

// Reuses the box in the slot if it still exists and still sits in its cell; otherwise a new one is
// made. The QPointer turns null by itself when the widget is deleted. The created flag tells the
// caller to add items and connect signals exactly once; connecting on every update would run the
// handler several times for one choice.
QComboBox* ChannelRowEditors::comboIn(QPointer<QComboBox>& slot, int row, int column, const char* namePattern,
                                      const QString& accessibleName, bool& created) {
    const QModelIndex index = model_->index(row, column);
    created = slot == nullptr || table_->indexWidget(index) != slot;
    if (!created) {
        return slot;
    }
    // Measured as the style draws its items: QComboBox's own measure leaves
    // a rate such as "12800 SPS" a pixel or two short under the style sheet.
    auto* box = new WholeItemsComboBox(table_->viewport());
    // A wheel notch would activate the next item and rewrite the
    // instrument's configuration: the wheel scrolls the table instead.
    refuseWheel(box);
    box->setObjectName(QString::fromLatin1(namePattern).arg(row));
    box->setAccessibleName(accessibleName);
    // The view takes ownership of an index widget, so the slot is only an observer and the box
    // needs no deletion in the destructor.
    table_->setIndexWidget(index, box);
    box->ensurePolished(); // measured in the style sheet's font and padding
    slot = box;
    return box;
}

// Follows the same reuse rule as comboIn(): the caller sets up texts and connections only when
// created comes back true.
QPushButton* ChannelRowEditors::buttonIn(QPointer<QPushButton>& slot, int row, int column, const char* namePattern,
                                         bool& created) {
    const QModelIndex index = model_->index(row, column);
    created = slot == nullptr || table_->indexWidget(index) != slot;
    if (!created) {
        return slot;
    }
    auto* button = new QPushButton(table_->viewport());
    button->setObjectName(QString::fromLatin1(namePattern).arg(row));
    table_->setIndexWidget(index, button);
    button->ensurePolished(); // measured in the style sheet's font and padding
    slot = button;
    return button;
}

// The column holds one of two editors: the input mode where the channel can switch it, otherwise
// the bridge type if there are at least two to choose from. With neither, the cell keeps the
// model's text.
void ChannelRowEditors::updateMeasurementType(int row, Row& editors, const ChannelDescriptor& channel) {
    bool created = false;
    // A copy of the id for the handlers, since the descriptor reference need not outlive this
    // call.
    const std::string id = channel.id;
    if (channel.inputModeSwitchable) {
        QComboBox* box =
            comboIn(editors.inputMode, row, kModeColumn, "channelInputSelect_%1", desktop::tr("测量类型"), created);
        if (created) {
            // Adding the first item to an empty combo box changes its current index; the blocker
            // keeps the signals of filling from going out. It ends with this block, and connecting
            // while signals are blocked works as usual.
            const QSignalBlocker blocker(box);
            if (channel.measurementType) {
                for (const MeasurementType type : channel.measurementType->supported) {
                    box->addItem(inputModeLabel(type), static_cast<int>(type));
                }
            }
            // The activated signal comes only from a choice by the user, not from
            // setCurrentIndex(). The refresh below therefore cannot write a setting back to the
            // controller.
            connect(box, &QComboBox::activated, this,
                    [this, id, box](int index) { measurementTypeChosen(id, box->itemData(index).toInt()); });
        }
        // findData() gives -1 for a mode that is not among the items, and the box then shows no
        // selection.
        box->setCurrentIndex(box->findData(static_cast<int>(effectiveMeasurementType(channel))));
        return;
    }
    if (channel.supportedBridgeTypes.size() < 2) {
        return;
    }
    QComboBox* box =
        comboIn(editors.bridgeType, row, kModeColumn, "channelBridgeTypeSelect_%1", desktop::tr("桥型"), created);
    if (created) {
        const QSignalBlocker blocker(box);
        for (const std::uint32_t type : channel.supportedBridgeTypes) {
            box->addItem(bridgeTypeLabel(type), static_cast<int>(type));
        }
        connect(box, &QComboBox::activated, this, [this, id, box](int index) {
            const auto type = static_cast<std::uint32_t>(box->itemData(index).toInt());
            // The value is read from the item before the call, so the change passed on holds only
            // plain copies and does not depend on the box.
            inputSettingChosen(id, [this, id, type](const ChannelDescriptor&) {
                return controller_.setBridgeType(id, type);
            });
        });
    }
    box->setCurrentIndex(box->findData(static_cast<int>(channel.bridgeType)));
}

void ChannelRowEditors::updateRange(int row, Row& editors, const ChannelDescriptor& channel) {
    // With fewer than two limits there is nothing to choose, and the text painted by the model
    // stays visible.
    if (channel.input == InputKind::bridge || channel.supportedVoltageLimits.size() < 2) {
        return;
    }
    bool created = false;
    QComboBox* box = comboIn(editors.range, row, kRangeColumn, "channelVoltageRangeSelect_%1",
                             desktop::tr("输入量程"), created);
    if (created) {
        const QSignalBlocker blocker(box);
        for (const double volts : channel.supportedVoltageLimits) {
            box->addItem(voltageRangeLabel(volts), volts);
        }
        const std::string id = channel.id;
        connect(box, &QComboBox::activated, this, [this, id, box](int index) {
            const double volts = box->itemData(index).toDouble();
            // The input kind comes from the descriptor handed over when the change runs, not from
            // the one seen when the box was created, so changing the range does not bring back an
            // outdated input kind.
            inputSettingChosen(id, [this, id, volts](const ChannelDescriptor& listed) {
                return controller_.setInputType(id, static_cast<int>(listed.input), volts);
            });
        });
    }
    // Without a limit nothing matches and the box shows none.
    box->setCurrentIndex(box->findData(channel.voltageLimit.value_or(0.0)));
}

void ChannelRowEditors::updateExcitation(int row, Row& editors, const ChannelDescriptor& channel) {
    if (channel.input != InputKind::bridge || channel.supportedExcitationVolts.size() < 2) {
        return;
    }
    bool created = false;
    QComboBox* box = comboIn(editors.excitation, row, kExcitationColumn, "channelBridgeExcitationSelect_%1",
                             desktop::tr("激励电压"), created);
    if (created) {
        const QSignalBlocker blocker(box);
        for (const double volts : channel.supportedExcitationVolts) {
            box->addItem(QStringLiteral("%1 V").arg(volts, 0, 'g', 4), volts);
        }
        const std::string id = channel.id;
        connect(box, &QComboBox::activated, this, [this, id, box](int index) {
            const double volts = box->itemData(index).toDouble();
            inputSettingChosen(id, [this, id, volts](const ChannelDescriptor&) {
                return controller_.setExcitationVoltage(id, volts);
            });
        });
    }
    const QSignalBlocker blocker(box);
    // A channel without a reported excitation shows 5 V if that is offered, and no selection
    // otherwise. This only sets the display; nothing is sent to the controller.
    box->setCurrentIndex(box->findData(channel.bridgeExcitationVolts.value_or(kDefaultExcitationVolts)));
}

void ChannelRowEditors::updateQuantity(int row, Row& editors, const ChannelDescriptor& channel,
                                       ColumnWidths& widths) {
    bool created = false;
    QComboBox* box =
        comboIn(editors.quantity, row, kQuantityColumn, "channelQuantity_%1", desktop::tr("物理量"), created);
    if (created) {
        const QSignalBlocker blocker(box);
        box->setMaxVisibleItems(kQuantityVisibleItems);
        // The automatic item must stay at index 0 and the custom item at index 1: their texts are
        // rewritten by index on every update. The catalogue's categories follow and are found by
        // their key.
        box->addItem(desktop::tr("自动"), QString());
        box->addItem(desktop::tr("自定义…"), QString::fromLatin1(kCustomQuantity.data(),
                                                                  static_cast<qsizetype>(kCustomQuantity.size())));
        for (const QuantityCategory& category : quantityCategories()) {
            box->addItem(desktop::tr(category.label),
                         QString::fromLatin1(category.key.data(), static_cast<qsizetype>(category.key.size())));
        }
        const std::string id = channel.id;
        connect(box, &QComboBox::activated, this,
                [this, id, box](int index) { quantityChosen(id, box->itemData(index).toString()); });
    }
    // The automatic item also names the quantity derived from the channel's unit when there is
    // one, so this text has to be renewed at each update and not just on creation.
    const QString automatic = quantityLabelFromUnit(channel);
    box->setItemText(0, automatic.isEmpty() ? desktop::tr("自动") : desktop::tr("自动 · %1").arg(automatic));
    const bool custom = channel.physicalQuantity && channel.physicalQuantity->category == kCustomQuantity;
    // A custom quantity shows the label the user gave it; once another category is chosen, the
    // item goes back to its general text.
    box->setItemText(1, custom ? QString::fromStdString(channel.physicalQuantity->label) : desktop::tr("自定义…"));
    // No quantity is "自动"; a category the catalogue does not know matches nothing.
    box->setCurrentIndex(channel.physicalQuantity ? box->findData(quantityCategoryOf(channel)) : 0);
    // Tooltip and width both read the current text, so they must come after the item texts and the
    // selection are set.
    setToolTipIfChanged(box, box->currentText());
    // Only the selected text is measured, not the whole list: a text 70 pixels wide asks for 70 +
    // 54 = 124. The maximum over all rows decides the column.
    widths.quantity = std::max(widths.quantity, box->fontMetrics().horizontalAdvance(box->currentText()) +
                                                    kComboTextPadding);
}

void ChannelRowEditors::updateRate(int row, Row& editors, const ChannelDescriptor& channel, ColumnWidths& widths) {
    bool created = false;
    QComboBox* box = comboIn(editors.rate, row, kRateColumn, "channelRateSelect_%1", desktop::tr("采样率"), created);
    // This box listens to currentIndexChanged, which setCurrentIndex() does emit. The blocker must
    // cover the whole method, not just the filling, or a mere refresh would call rateChosen() as
    // if the user had picked a rate.
    const QSignalBlocker blocker(box);
    if (created) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setAutoFillBackground(true);
        // The item data is the rate's place in the channel's list, so that
        // the exact fraction the device offered is applied (25600/3 SPS has
        // no exact decimal form).
        for (std::size_t index = 0; index < channel.supportedRates.size(); ++index) {
            box->addItem(sampleRateText(channel.supportedRates[index]), static_cast<int>(index));
        }
        const std::string id = channel.id;
        // A cleared selection is passed on as -1 without reading item data, so the handler can
        // tell it from the first rate, whose index is 0.
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, id, box](int index) { rateChosen(id, index < 0 ? -1 : box->itemData(index).toInt()); });
    }
    box->setCurrentIndex(rateIndexOf(channel));
    const QFontMetrics metrics(box->font());
    // Unlike the quantity, every offered rate is measured, so choosing another one does not change
    // the width. A longest text of 80 pixels gives 80 + 54 = 134, above the floor of 110.
    for (int item = 0; item < box->count(); ++item) {
        widths.rate = std::max(widths.rate, metrics.horizontalAdvance(box->itemText(item)) + kRateTextPadding);
    }
}

void ChannelRowEditors::updateLowPass(int row, Row& editors, const ChannelDescriptor& channel, ColumnWidths& widths) {
    bool created = false;
    QPushButton* button = buttonIn(editors.lowPass, row, kLowPassColumn, "channelLowPass_%1", created);
    if (created) {
        button->setAutoFillBackground(true);
        const std::string id = channel.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            // With this object as the context, a queued call that is still waiting is dropped if
            // the object is destroyed first.
            QMetaObject::invokeMethod(this, [this, id] { editChannelLowPass(id); }, Qt::QueuedConnection);
        });
    }
    // The text depends on both the filter setting and the sample rate, so it is renewed on every
    // update; the size hint below has to be taken afterwards.
    setTextIfChanged(button, lowPassButtonText(controller_.lowPassSetting(channel.id), channel.rate));
    widths.lowPass = std::max(widths.lowPass, button->sizeHint().width() + kLowPassPadding);
}

void ChannelRowEditors::updateCalibrationButton(int row, Row& editors, const ChannelDescriptor& channel,
                                                ColumnWidths& widths) {
    // TTL channels get no calibration button and add nothing to the column's width.
    if (isTtlChannel(channel)) {
        return;
    }
    bool created = false;
    QPushButton* button = buttonIn(editors.calibration, row, kSettingsColumn, "channelCalibrationSettings_%1",
                                   created);
    // Text, tooltip and connection never change, so an existing button is only measured. The width
    // must still be reported, because the widths start from 0 on each update.
    if (!created) {
        widths.calibration = std::max(widths.calibration, button->sizeHint().width() + kButtonPadding);
        return;
    }
    button->setText(desktop::tr("设置"));
    button->setToolTip(desktop::tr("打开该通道当前使用的标定方式"));
    const std::string id = channel.id;
    connect(button, &QPushButton::clicked, this, [this, id] {
        // The callback is looked up at the moment of the click, so callbacks set after the button
        // was created still take effect, and a click without one does nothing.
        if (callbacks_.openCalibration) {
            callbacks_.openCalibration(id);
        }
    });
    // Measured a second time here because a new button has its final size hint only after its text
    // is set.
    widths.calibration = std::max(widths.calibration, button->sizeHint().width() + kButtonPadding);
}

} // namespace tovrin::desktop
