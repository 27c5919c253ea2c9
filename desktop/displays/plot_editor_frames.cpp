// The plot editor's first tab: the arrangement, the frame list and the shown
// frame's title, channels and Y range. The controls show one frame at a time;
// every change of the frame list's row stores the frame shown before.
#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/displays/item_delegate.h"
#include "desktop/displays/plot_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace tovrin::desktop {

namespace {

// Both limits share six decimals and the same wide range. A limit with finer digits is rounded
// when shown, and the rounded value is what storeCurrentFrame reads back.
QDoubleSpinBox* limitSpinBox(const char* objectName, QWidget* parent) {
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(objectName));
    spin->setDecimals(6);
    spin->setRange(-1e15, 1e15);
    return spin;
}

// The channel's name, its kind and its unit: raw codes when the channel has
// no valid scale.
QString channelChoiceText(const ChannelDescriptor& channel) {
    const QString unit =
        channel.scale.valid ? QString::fromStdString(channel.sensor.unit) : QStringLiteral("count");
    return translateCoreLabel(channel.name) + (channel.calculated ? tr(" · 运算") : tr(" · 输入")) +
           QStringLiteral(" [") + unit + QStringLiteral("]");
}

// The id stored by fillChannelChoices. The follow item has no such data and would give an empty
// id, so callers compare against followItem_ first.
std::string itemChannelId(const QListWidgetItem& item) {
    return item.data(Qt::UserRole).toString().toStdString();
}

} // namespace

// Creates the controls and lists the frame titles, but selects no row: showFrame also needs the
// time controls of the display tab, which is built after this one. The constructor connects the
// row signal and selects a frame once both exist.
QWidget* PlotEditor::buildFramesTab(int deckArrangement, bool replay) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* arrangementForm = new QFormLayout;
    arrangement_ = new QComboBox(page);
    arrangement_->setObjectName(QStringLiteral("plotArrangement"));
    arrangement_->addItem(tr("独立图框 · 自由排列"), 0);
    arrangement_->addItem(tr("全部曲线 · 同框叠加"), 2);
    // The lookup goes by data, not position: arrangement 2 is at index 1. A value without an item
    // gives -1, which leaves the box without a choice, and arrangement() then returns 0.
    arrangement_->setCurrentIndex(arrangement_->findData(deckArrangement));
    arrangementForm->addRow(tr("显示方式"), arrangement_);
    layout->addLayout(arrangementForm);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    framesList_ = new QListWidget(page);
    framesList_->setObjectName(QStringLiteral("plotFramesList"));
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    framesList_->setItemDelegate(new ItemDelegate(framesList_));
    for (const PlotFrameSpec& frame : frames_) {
        framesList_->addItem(frame.title);
    }
    left->addWidget(framesList_, 1);
    auto* frameButtons = new QHBoxLayout;
    auto* add = new QPushButton(tr("添加图框"), page);
    add->setObjectName(QStringLiteral("addPlotFrame"));
    auto* remove = new QPushButton(tr("删除图框"), page);
    remove->setObjectName(QStringLiteral("removePlotFrame"));
    frameButtons->addWidget(add);
    frameButtons->addWidget(remove);
    left->addLayout(frameButtons);
    columns->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* titleForm = new QFormLayout;
    title_ = new QLineEdit(page);
    title_->setObjectName(QStringLiteral("plotFrameTitle"));
    title_->setMaxLength(kMaximumPlotTitleLength);
    titleForm->addRow(tr("图框名称"), title_);
    right->addLayout(titleForm);
    right->addWidget(new QLabel(tr("选择本图框显示的原始 / 运算通道（可多选）"), page));
    channelChoices_ = new QListWidget(page);
    channelChoices_->setObjectName(QStringLiteral("plotChannelChoices"));
    channelChoices_->setItemDelegate(new ItemDelegate(channelChoices_));
    fillChannelChoices(replay);
    right->addWidget(channelChoices_, 1);
    autoY_ = new QCheckBox(tr("本图框 Y轴自动缩放"), page);
    autoY_->setObjectName(QStringLiteral("plotFrameAutoY"));
    right->addWidget(autoY_);
    auto* limits = new QHBoxLayout;
    low_ = limitSpinBox("plotFrameLow", page);
    high_ = limitSpinBox("plotFrameHigh", page);
    limits->addWidget(new QLabel(tr("下限"), page));
    limits->addWidget(low_);
    limits->addWidget(new QLabel(tr("上限"), page));
    limits->addWidget(high_);
    right->addLayout(limits);
    columns->addLayout(right, 2);
    layout->addLayout(columns, 1);

    auto* hint =
        new QLabel(tr("同框叠加共享数值刻度，各通道单位见图例。独立图框可分别调整显示时间，统计类型由所有"
                      "曲线共用。拖动标题栏移动图框，拖动边缘调整大小。最多8个图框、16个显示通道。"),
                   page);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // The follow item is known only after fillChannelChoices has run, and enforceFollowExclusivity
    // uses it without a check. Connecting this late also keeps the filling itself from calling the
    // slot.
    if (followItem_ != nullptr) {
        connect(channelChoices_, &QListWidget::itemChanged, this, &PlotEditor::enforceFollowExclusivity);
    }
    // Disabled limits keep their values; they are still stored, and plotEditRefusal still checks
    // them.
    connect(autoY_, &QCheckBox::toggled, this, [this](bool checked) {
        low_->setEnabled(!checked);
        high_->setEnabled(!checked);
    });
    connect(add, &QPushButton::clicked, this, &PlotEditor::addPlotFrame);
    connect(remove, &QPushButton::clicked, this, &PlotEditor::removePlotFrame);
    return page;
}

// Adds one checkable item per offered channel, with the channel id as its data, and then the
// follow item last. On a replay followItem_ stays null, which the other methods take as the sign
// that following is not available.
void PlotEditor::fillChannelChoices(bool replay) {
    for (const ChannelDescriptor& channel : channels_) {
        // Passing the list as parent appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(channelChoiceText(channel), channelChoices_);
        item->setData(Qt::UserRole, QString::fromStdString(channel.id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // A replay shows a recording, which has no current selection to follow.
    if (!replay) {
        followItem_ = new QListWidgetItem(tr("跟随当前选择"), channelChoices_);
        followItem_->setFlags(followItem_->flags() | Qt::ItemIsUserCheckable);
        followItem_->setCheckState(Qt::Unchecked);
        followItem_->setToolTip(tr("图框随当前选中的通道切换"));
    }
}

// Copies a frame into the controls and makes it the current one. It overwrites whatever the
// controls held, so the caller must store the previous frame first if its edits are to be kept.
void PlotEditor::showFrame(int index) {
    // Set even for a row out of range, such as -1 when nothing is selected, so that a later store
    // does nothing and cannot write into the wrong frame.
    currentFrame_ = index;
    if (index < 0 || index >= int(frames_.size())) {
        return;
    }
    const PlotFrameSpec& frame = frames_[std::size_t(index)];
    showDisplaySeconds(frame.displaySeconds);
    autoX_->setChecked(frame.autoX);
    // toggled fires only when the check state changes. Going from one frame to another with the
    // same setting would not reach the handlers, so the enabled states are set here and below as
    // well.
    displaySeconds_->setEnabled(!frame.autoX);
    title_->setText(frame.title);
    autoY_->setChecked(frame.autoY);
    low_->setValue(frame.low);
    high_->setValue(frame.high);
    low_->setEnabled(!frame.autoY);
    high_->setEnabled(!frame.autoY);

    // Checking items one by one would otherwise call enforceFollowExclusivity for each and let it
    // alter the states being loaded.
    const QSignalBlocker blocker(channelChoices_);
    for (int row = 0; row < channelChoices_->count(); ++row) {
        QListWidgetItem* item = channelChoices_->item(row);
        const bool checked = item == followItem_ ? frame.followSelection
                                                 : std::find(frame.channels.begin(), frame.channels.end(),
                                                             itemChannelId(*item)) != frame.channels.end();
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Writes the controls back into the frame they were filled from. That frame is currentFrame_, not
// the list's current row, because during a row change the list has already moved on. Fields
// without a control here, such as the frame's place in the deck, are left as they were.
void PlotEditor::storeCurrentFrame() {
    if (currentFrame_ < 0 || currentFrame_ >= int(frames_.size())) {
        return;
    }
    PlotFrameSpec& frame = frames_[std::size_t(currentFrame_)];
    frame.title = title_->text().trimmed();
    // The list is rebuilt from the checked items, so the channels end up in the order they are
    // offered, not the order in which they were ticked.
    frame.channels.clear();
    // A following frame is stored with no channels of its own, which plotEditRefusal accepts
    // because of the flag.
    frame.followSelection = followItem_ != nullptr && followItem_->checkState() == Qt::Checked;
    if (!frame.followSelection) {
        for (int row = 0; row < channelChoices_->count(); ++row) {
            const QListWidgetItem* item = channelChoices_->item(row);
            if (item != followItem_ && item->checkState() == Qt::Checked) {
                frame.channels.push_back(itemChannelId(*item));
            }
        }
    }
    frame.autoY = autoY_->isChecked();
    frame.low = low_->value();
    frame.high = high_->value();
    frame.displaySeconds = displaySeconds_->currentData().toDouble();
    frame.autoX = autoX_->isChecked();
    // Keeps the list entry in step with the title field, whose edits reach the list only here.
    if (QListWidgetItem* item = framesList_->item(currentFrame_)) {
        item->setText(frame.title);
    }
}

// A frame either follows the selection or shows channels of its own.
void PlotEditor::enforceFollowExclusivity(QListWidgetItem* changed) {
    // Only a newly checked item can break the rule. Unchecking may leave the frame with nothing to
    // show, which is refused on applying, not here.
    if (changed == nullptr || changed->checkState() != Qt::Checked) {
        return;
    }
    // Without the blocker each state set below would emit itemChanged and enter this slot again.
    const QSignalBlocker blocker(channelChoices_);
    if (changed != followItem_) {
        followItem_->setCheckState(Qt::Unchecked);
        return;
    }
    for (int row = 0; row < channelChoices_->count(); ++row) {
        QListWidgetItem* item = channelChoices_->item(row);
        if (item != followItem_) {
            item->setCheckState(Qt::Unchecked);
        }
    }
}

// Appends a frame and selects it, which fills the controls with its defaults. At the limit it only
// sets the notice.
void PlotEditor::addPlotFrame() {
    if (frames_.size() >= PlotDeck::kMaximumFrames) {
        notice_->setText(tr("最多8个图框"));
        return;
    }
    storeCurrentFrame();
    // No rectangle: the deck places a frame it gets without one.
    PlotFrameSpec frame;
    // The number is the new frame's position: with two frames present the third is called "曲线框 3".
    frame.title = tr("曲线框 %1").arg(frames_.size() + 1);
    // One channel lets the new frame pass the check as it is. When none are offered it stays empty
    // and is refused until the user makes it follow the selection.
    if (!channels_.empty()) {
        frame.channels = {channels_.front().id};
    }
    frames_.push_back(frame);
    framesList_->addItem(frame.title);
    const int row = int(frames_.size()) - 1;
    // The row change stores the previous frame and shows the new one. frames_ and the list must
    // both have the new entry by now, since the handler uses the row as an index into frames_.
    framesList_->setCurrentRow(row);
    if (currentFrame_ != row) {
        showFrame(row);
    }
}

// Removes the shown frame and shows a neighbour. The last remaining frame cannot be removed.
void PlotEditor::removePlotFrame() {
    const int removed = currentFrame_;
    if (frames_.size() <= 1 || removed < 0 || removed >= int(frames_.size())) {
        notice_->setText(tr("至少保留一个图框"));
        return;
    }
    // The removed frame's controls are not stored anywhere.
    currentFrame_ = -1;
    // currentFrame_ is already -1 here. Taking the list item may move the current row and run the
    // row handler, and a store at that point would write the removed frame's controls into another
    // frame.
    frames_.erase(frames_.begin() + removed);
    // takeItem gives up ownership, so the item must be deleted by hand.
    delete framesList_->takeItem(removed);
    // The frame that moves up into the gap is shown, or the new last one: removing index 2 of
    // three gives min(2, 1) = 1, removing index 0 gives 0.
    const int row = std::min(removed, int(frames_.size()) - 1);
    framesList_->setCurrentRow(row);
    // Called in any case, because the list may already be on this row and stay silent, and rows
    // reported while the item was being taken may still have counted it.
    showFrame(row);
}

} // namespace tovrin::desktop
