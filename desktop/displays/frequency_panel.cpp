// The spectrum panel's widget tree, its theme and the feed from the refresh.
#include "desktop/displays/frequency_panel.h"

#include "core/channel_descriptor.h"
#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/displays/badge_style.h"
#include "desktop/displays/frequency_plot.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/whole_items_combo_box.h"
#include "desktop/displays/wrapping_label.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tovrin::desktop {

namespace {

Theme currentTheme() {
    return isDarkTheme() ? Theme::Dark : Theme::Light;
}

// The panel's object names differ by mode, so that style sheets and the
// main window tell the live and replay panels apart.
QString modeName(SpectrumPanel::Mode mode, const char* live, const char* replay) {
    return QString::fromUtf8(mode == SpectrumPanel::Mode::Live ? live : replay);
}

QLabel* plainLabel(QWidget* parent, const QString& objectName, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

SpectrumPanel::SpectrumPanel(QWidget* parent, Mode mode) : QFrame(parent), mode_(mode) {
    setObjectName(modeName(mode, "liveSpectrumPanel", "replaySpectrumPanel"));
    setStyleSheet(spectrumPanelStyleSheet(currentTheme()));

    title_ = plainLabel(this, modeName(mode, "spectrumTitle", "replaySpectrumTitle"), desktop::tr("FFT 频谱"));
    cursorReading_ = plainLabel(this, modeName(mode, "spectrumCursorReading", "replaySpectrumCursorReading"));
    applyBadgeStyle(cursorReading_);
    cursorReading_->hide();
    // The limit label and both selectors move together: beside the title
    // when the row is wide enough, else on a row of their own.
    controls_ = new QWidget(this);
    limitLabel_ = new QLabel(desktop::tr("频率上限"), controls_);

    frequencyLimit_ = new WholeItemsComboBox(controls_);
    frequencyLimit_->setObjectName(modeName(mode, "spectrumFrequencyLimit", "replaySpectrumFrequencyLimit"));
    frequencyLimit_->setAccessibleName(desktop::tr("频率上限"));
    frequencyLimit_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    frequencyLimit_->addItem(desktop::tr("全频段"), 0.0);
    frequencyLimit_->setEnabled(false);

    resolution_ = new QComboBox(controls_);
    resolution_->setObjectName(modeName(mode, "spectrumResolution", "replaySpectrumResolution"));
    resolution_->setAccessibleName(desktop::tr("频谱模式"));
    resolution_->setToolTip(desktop::tr("快速响应用较短的采样窗口；高分辨率可区分更接近的频率。"));
    resolution_->addItem(desktop::tr("快速响应"), static_cast<int>(SpectrumResolution::Fast));
    resolution_->addItem(desktop::tr("高分辨率"), static_cast<int>(SpectrumResolution::High));
    resolution_->setCurrentIndex(0);

    controlsGrid_ = new QGridLayout(controls_);
    controlsGrid_->setContentsMargins(0, 0, 0, 0);
    controlsGrid_->addWidget(limitLabel_, 0, 0);
    controlsGrid_->addWidget(frequencyLimit_, 0, 1);
    controlsGrid_->addWidget(resolution_, 0, 2);

    // Its lines wrapped at a narrow width all stay above the plot.
    reading_ = new WrappingLabel(this);
    reading_->setObjectName(modeName(mode, "spectrumReading", "replaySpectrumReading"));

    plot_ = new SpectrumPlot(this);
    plot_->setObjectName(modeName(mode, "liveSpectrumPlot", "replaySpectrumPlot"));

    headerRow_ = new QHBoxLayout;
    headerRow_->addWidget(title_);
    headerRow_->addWidget(cursorReading_);
    headerRow_->addStretch();
    headerRow_->addWidget(controls_);
    controlsRow_ = new QHBoxLayout;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(13, 8, 13, 4);
    layout->addLayout(headerRow_);
    layout->addLayout(controlsRow_);
    layout->addWidget(reading_);
    // The spectrum stays readable, with its axes, whatever the window gives
    // the panel: the panel's lowest height follows its rows and this plot.
    plot_->setMinimumHeight(kReadablePlotHeight);
    layout->addWidget(plot_, 1);

    plot_->setCursorChangedCallback([this] { updateCursorReading(); });
    connect(frequencyLimit_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(resolution_, &QComboBox::currentIndexChanged, this, [this] {
        // The owner changes the spectrum window first, so the refresh below
        // already waits for the new window's samples.
        emit resolutionChanged(static_cast<SpectrumResolution>(resolution_->currentData().toInt()));
        refresh();
    });
    refresh();
}

void SpectrumPanel::setPlotMinimum(int height) {
    plot_->setMinimumHeight(std::clamp(height, kSmallestPlotHeight, kReadablePlotHeight));
}

int SpectrumPanel::plotMinimum() const {
    return plot_->minimumHeight();
}

void SpectrumPanel::applyTheme() {
    setStyleSheet(spectrumPanelStyleSheet(currentTheme()));
    applyBadgeStyle(cursorReading_);
    plot_->update();
    update();
}

void SpectrumPanel::setSpectrum(const ChannelDescriptor* channel, AmplitudeSpectrumPtr spectrum, bool acquiring,
                                const QColor& colour, std::optional<ReplayWindow> replayWindow) {
    std::string channelId = channel ? channel->id : std::string();
    if (channelId != channelId_) {
        channelId_ = std::move(channelId);
        plot_->resetValueLabelWidth();
        plot_->clearSelection();
    }

    QString title = desktop::tr("FFT 频谱");
    if (channel) {
        const QString name = translateCoreLabel(channel->name);
        if (!name.isEmpty()) {
            title += QStringLiteral(" · ") + name;
        }
    }
    QString unit;
    if (channel) {
        unit = channel->scale.valid ? QString::fromStdString(channel->sensor.unit) : QStringLiteral("count");
    }
    const SampleRate rate = channel ? channel->rate : SampleRate{0, 1};

    if (title == title_->text() && unit == unit_ && sameSampleRate(rate, rate_) && spectrum == spectrum_ &&
        acquiring == acquiring_ && colour == colour_ && replayWindow == replayWindow_) {
        return;
    }
    if (title != title_->text()) {
        title_->setText(title);
        placeHeader();
    }
    unit_ = unit;
    rate_ = rate;
    spectrum_ = std::move(spectrum);
    replayWindow_ = replayWindow;
    acquiring_ = acquiring;
    colour_ = colour;
    refresh();
}

} // namespace tovrin::desktop
