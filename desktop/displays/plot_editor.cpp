/*
 * Builds the editing dialog from three tabs, checks the edited frames and hands the results back
 * through getters. The tab builders create the controls, and the constructor then selects a frame,
 * which fills them. From there the controls hold one frame while frames_ holds them all, so their
 * contents go back into frames_ on a row change and again when the user applies. applyEdits
 * stores, checks with plotEditRefusal and accepts; a refusal leaves the dialog open with its
 * reason in the notice label.
 */
#include "desktop/displays/plot_editor.h"

#include "core/translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace tovrin::desktop {

QString plotEditRefusal(const std::vector<PlotFrameSpec>& frames, int arrangement) {
    for (const PlotFrameSpec& frame : frames) {
        const bool named = !frame.title.trimmed().isEmpty();
        const bool shows = frame.followSelection || !frame.channels.empty();
        // The negated comparison refuses equal limits such as 5 and 5, and also a NaN limit, for
        // which low < high is false.
        if (!named || !shows || !(frame.low < frame.high)) {
            return tr("每个图框需要名称和至少一个通道，且下限小于上限");
        }
    }
    // A set counts a channel once however many frames show it: frames with {a, b} and {b, c} make
    // 3 curves.
    std::set<std::string> distinct;
    bool following = false;
    for (const PlotFrameSpec& frame : frames) {
        distinct.insert(frame.channels.begin(), frame.channels.end());
        following = following || frame.followSelection;
    }
    // With the limit at 16, 16 distinct channels pass, but 16 plus a following frame make 17 and
    // are refused.
    if (distinct.size() + (following ? 1 : 0) > PlotDeck::kMaximumChannels) {
        return tr("最多显示16个通道");
    }
    if (arrangement != 2 && frames.size() == 1 && frames.front().channels.size() > PlotDeck::kMaximumFrames) {
        return tr("独立排列最多8个图框，请减少通道或选择同框叠加");
    }
    return {};
}

PlotEditor::PlotEditor(PlotDeck* deck, std::vector<ChannelDescriptor> channels, int frame, QWidget* parent,
                       WaveformDisplayOptions options)
    : QDialog(parent), frames_(deck->frameSpecs()), curveColors_(deck->curveColors()),
      background_(deck->backgroundColor()), channels_(std::move(channels)) {
    // Channels the device computes are never plotted: the deck would refuse a
    // layout that names one, so they are not offered, and the colour list
    // then counts the channels as the deck does for its default colours.
    std::erase_if(channels_, [](const ChannelDescriptor& channel) { return channel.deviceCalculated; });
    setObjectName(QStringLiteral("plotEditor"));
    setWindowTitle(tr("编辑测量显示"));
    resize(760, 570);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("displayEditorTabs"));
    tabs->addTab(buildFramesTab(deck->arrangement(), deck->isReplay()), tr("图框与曲线"));
    tabs->addTab(buildDisplayTab(options), tr("时间轴与显示"));
    tabs->addTab(buildColorsTab(), tr("配色"));
    layout->addWidget(tabs, 1);

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("plotEditorNotice"));
    layout->addWidget(notice_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("plotEditorButtons"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("应用"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &PlotEditor::applyEdits);
    layout->addWidget(buttons);

    // Connected once every control exists; the row is set last and shows
    // the chosen frame in the controls.
    connect(framesList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // currentFrame_ still names the frame being left here, not the new row. On the first
        // selection it is -1 and nothing is stored.
        storeCurrentFrame();
        showFrame(row);
    });
    if (!frames_.empty()) {
        const int row = std::clamp(frame, 0, int(frames_.size()) - 1);
        framesList_->setCurrentRow(row);
        // The signal fires only when the row really changes, so a row that was already current is
        // shown directly.
        if (currentFrame_ != row) {
            showFrame(row);
        }
    }
}

int PlotEditor::arrangement() const {
    return arrangement_->currentData(Qt::UserRole).toInt();
}

WaveformDisplayOptions PlotEditor::waveformOptions() const {
    WaveformDisplayOptions options;
    options.bufferedScrolling = bufferedScrolling_->isChecked();
    options.displayMode = displayType_->currentIndex();
    options.statisticsSeconds = statisticsSeconds_->value();
    return options;
}

void PlotEditor::applyEdits() {
    // The shown frame's latest edits exist only in the controls until this call, so it must come
    // before the check.
    storeCurrentFrame();
    const QString refusal = plotEditRefusal(frames_, arrangement());
    if (!refusal.isEmpty()) {
        notice_->setText(refusal);
        return;
    }
    accept();
}

} // namespace tovrin::desktop
