/*
 * Builds the replay page's widget tree and wires its controls to the page's slots. The constructor
 * runs the build steps from top to bottom of the page, then connects the decks and the playback
 * controls, and creates the spectrum jobs last, since each step uses widgets made by earlier ones.
 * Clicks, waveform signals and two timers then drive the page: playback ticks move it along the
 * timeline, and the spectrum timer asks for new spectra while the FFT button is on. The small
 * slots at the end act on the shared position, playback base and clock, or on the waveforms of the
 * frames.
 */
#include "desktop/window/replay_workspace.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/controller/csv_export_job.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/displays/wrapping_label.h"
#include "desktop/window/action_flow.h"
#include "desktop/window/measurement_splitter.h"
#include "desktop/window/toolbar_rows.h"
#include "desktop/window/numeric_scroll_area.h"
#include "desktop/window/replay_fft_job.h"
#include "desktop/window/replay_window_link.h"
#include "desktop/window/frequency_split.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace tovrin::desktop {

namespace {

// kStartSpeedIndex counts into this list, so a speed inserted before 1.0 needs the index moved
// with it.
constexpr double kPlaybackSpeeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};
constexpr int kStartSpeedIndex = 2; // 1×

// The button has no parent yet; the caller must add it to a layout, which gives it an owner.
QPushButton* namedButton(const char* objectName, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

} // namespace

ReplayWorkspace::ReplayWorkspace(Controller& controller, QWidget* displayActions,
                                 std::unique_ptr<ReplayWindowLink> link, SteadyClockPtr playbackClock,
                                 SteadyClockPtr cardClock)
    : controller_(controller), link_(std::move(link)), playbackClock_(std::move(playbackClock)) {
    // Each build step appends to this layout, so the order of the calls below is also the order on
    // the page.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    buildHeader(layout);
    buildLoadBar(layout);
    // Must come before buildDecks, which passes toggleReplaySpectrum_ on and connects to it.
    buildDisplayButtons(displayActions);
    buildPlaybackRow(layout);
    buildDecks(layout, std::move(cardClock));
    // Both connect steps use the decks and the primary waveform, so they have to follow
    // buildDecks.
    connectDecks();
    connectPlayback();
    // Gives the playback clock a real starting point; until here playbackStart_ holds only its
    // default value.
    playbackStart_ = playbackClock_->now();
    // Created last because the result callback writes to replaySpectrumPanel_, which buildDecks
    // makes. The callbacks capture this; being a member, spectrumJobs_ is destroyed before the
    // QWidget base deletes the child widgets, so the panel is still there while a running job is
    // cancelled and waited for.
    spectrumJobs_ = std::make_unique<ReplaySpectrumJobs>(
        // Asked on this thread when a job starts: the job then reads nothing
        // of the controller.
        [this] { return controller_.replayArchiveLoader(); },
        [this](const ChannelDescriptor* channel, AmplitudeSpectrumPtr spectrum, const QColor& colour,
               std::optional<SpectrumPanel::ReplayWindow> window) {
            replaySpectrumPanel_->setSpectrum(channel, std::move(spectrum), false, colour, window);
        },
        [this](const QString& text) { emit statusNotice(text); });
}

ReplayWorkspace::~ReplayWorkspace() {
    // The constructor does not create the poll timer, so it may still be null here. It is stopped
    // before the export is dropped, so that no further poll looks for it.
    if (csvPoll_ != nullptr) {
        csvPoll_->stop();
    }
    // The controller may already be gone: the export is dropped unreported.
    csvExport_.reset();
}

void ReplayWorkspace::buildHeader(QBoxLayout* layout) {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(desktop::tr("回放分析"));
    title->setObjectName(QStringLiteral("sectionTitle"));
    // On a narrow page the times wrap onto a second line, whole, and the
    // page counts that line in its height.
    replayTimestamp_ = new WrappingLabel;
    replayTimestamp_->setObjectName(QStringLiteral("replayTimestamp"));
    replayTimestamp_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    replayTimestamp_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    replayTimestamp_->hide();
    header->addWidget(title);
    // All the room beside the title, its text kept to the right.
    header->addWidget(replayTimestamp_, 1);
    layout->addLayout(header);
}

void ReplayWorkspace::buildLoadBar(QBoxLayout* layout) {
    replayLoadBar_ = new QWidget;
    replayLoadBar_->setObjectName(QStringLiteral("replayLoadBar"));
    auto* bar = new QHBoxLayout(replayLoadBar_);
    bar->setContentsMargins(10, 6, 10, 6);
    bar->setSpacing(12);
    replayLoadLabel_ = new QLabel(desktop::tr("正在后台加载剩余数据…"));
    replayLoadLabel_->setObjectName(QStringLiteral("replayLoadLabel"));
    replayLoadProgress_ = new QProgressBar;
    replayLoadProgress_->setObjectName(QStringLiteral("replayLoadProgress"));
    // A finer scale than percent: a load that is 42.5 % done can be shown as 425.
    replayLoadProgress_->setRange(0, 1000); // per mille
    replayLoadProgress_->setValue(0);
    replayLoadProgress_->setTextVisible(false);
    replayLoadProgress_->setFixedHeight(8);
    replayLoadProgress_->setMinimumWidth(180);
    replayLoadProgress_->setMaximumWidth(320);
    replayLoadCancel_ = namedButton("replayLoadCancel", desktop::tr("取消加载"));
    bar->addWidget(replayLoadLabel_);
    bar->addWidget(replayLoadProgress_, 1);
    bar->addWidget(replayLoadCancel_);
    bar->addStretch();
    // Hidden at first; the bar takes no room on the page until it is shown for a load.
    replayLoadBar_->hide();
    layout->addWidget(replayLoadBar_);
    // The click goes straight to the controller and changes nothing on the page itself. Qt drops
    // the connection if the controller is destroyed first.
    connect(replayLoadCancel_, &QPushButton::clicked, &controller_, &Controller::cancelReplayLoad);
}

void ReplayWorkspace::buildDisplayButtons(QWidget* displayActions) {
    openRecording_ = namedButton("openRecording", desktop::tr("打开记录"));
    editReplayDisplay_ = namedButton("editReplayDisplay", desktop::tr("编辑显示"));
    editReplayNumericDisplays_ = namedButton("editReplayNumericDisplays", desktop::tr("编辑数值"));
    editReplayNumericDisplays_->setEnabled(false);
    toggleReplaySpectrum_ = namedButton("toggleReplaySpectrum", desktop::tr("FFT 频谱"));
    toggleReplaySpectrum_->setToolTip(desktop::tr("显示当前回放通道在游标附近的频谱"));
    toggleReplaySpectrum_->setEnabled(false);
    // The container must already have a layout, as the pointer is used unchecked. Adding the
    // buttons makes them children of that container, not of this page, so the page's pointers to
    // them are valid only while the container lives.
    QLayout* actions = displayActions->layout();
    actions->addWidget(editReplayDisplay_);
    actions->addWidget(editReplayNumericDisplays_);
    actions->addWidget(toggleReplaySpectrum_);
    actions->addWidget(openRecording_);
}

void ReplayWorkspace::buildPlaybackRow(QBoxLayout* layout) {
    replayPlayPause_ = namedButton("replayPlayPause", desktop::tr("播放"));
    replayHome_ = namedButton("replayHome", desktop::tr("回到开始"));
    replayTare_ = namedButton("replayTare", desktop::tr("调零"));
    replayTare_->setToolTip(desktop::tr("将当前回放通道在游标处的样本设为零点"));
    replayTare_->setEnabled(false);
    replayRestore_ = namedButton("replayRestore", desktop::tr("恢复"));
    replayRestore_->setToolTip(desktop::tr("撤销当前回放通道的调零"));
    replayRestore_->setEnabled(false);
    replaySpeed_ = new QComboBox;
    replaySpeed_->setObjectName(QStringLiteral("replaySpeed"));
    // Each item carries its speed as a double in the item data, which playbackSpeed() reads back,
    // so the label is free to change. The shortest format writes 0.25 as "0.25×" and 1.0 as "1×".
    for (const double speed : kPlaybackSpeeds) {
        replaySpeed_->addItem(QStringLiteral("%1×").arg(QString::number(speed, 'g', QLocale::FloatingPointShortest)),
                              speed);
    }
    // Set before connectPlayback connects the box, so choosing the start speed does not run
    // keepPositionForNewSpeed.
    replaySpeed_->setCurrentIndex(kStartSpeedIndex);
    replayFullView_ = namedButton("replayFullView", desktop::tr("全览"));
    replayClearSelection_ = namedButton("replayClearSelection", desktop::tr("清除选区"));
    // Both act on a recording's plots: without one they do nothing.
    replayFullView_->setEnabled(false);
    replayClearSelection_->setEnabled(false);
    // Playback on the left, speed and view on the right; on a narrow page
    // the second group moves under the first rather than squeezing both.
    auto* playback = new QWidget;
    QLayout* playbackLayout = actionFlow(playback);
    for (QWidget* control : {replayPlayPause_, replayHome_, replayTare_, replayRestore_}) {
        playbackLayout->addWidget(control);
    }
    auto* view = new QWidget;
    QLayout* viewLayout = actionFlow(view);
    viewLayout->addWidget(new QLabel(desktop::tr("播放速度")));
    // The casts give the list one element type; a combo box pointer and button pointers side by
    // side could not be deduced. The first group needs none, as it holds only buttons.
    for (QWidget* control : {static_cast<QWidget*>(replaySpeed_), static_cast<QWidget*>(replayFullView_),
                             static_cast<QWidget*>(replayClearSelection_)}) {
        viewLayout->addWidget(control);
    }
    auto* rows = new ToolbarRows(playback, view, 0, 0);
    rows->setObjectName(QStringLiteral("replayPlaybackRows"));
    layout->addWidget(rows);
    // Zeroing and undoing it share one slot; the flag says which of the two is meant.
    connect(replayTare_, &QPushButton::clicked, this, [this] { setReplayTare(true); });
    connect(replayRestore_, &QPushButton::clicked, this, [this] { setReplayTare(false); });
}

void ReplayWorkspace::buildDecks(QBoxLayout* layout, SteadyClockPtr cardClock) {
    replayWaveform_ = new Waveform(nullptr);
    replayWaveform_->setObjectName(QStringLiteral("replayWaveform"));
    // The deck is given the primary waveform, which the page also keeps so that connectPlayback
    // can connect its signals directly.
    replayPlotDeck_ = new PlotDeck(replayWaveform_, nullptr, true);
    replayPlotDeck_->setObjectName(QStringLiteral("replayPlotDeck"));
    replayNumericDeck_ = new NumericDeck(nullptr, true, std::move(cardClock));
    replayNumericDeck_->setObjectName(QStringLiteral("replayNumericDeck"));
    replayNumericDeck_->setProperty("precisionTheme", true);
    // The cards ask the page for their statistics through this callback, so the tare and the cache
    // stay in one place. It captures this and must not be called once the page is gone.
    replayNumericDeck_->statisticsProvider = [this](const std::string& id, double seconds) {
        return replayWindowStatistics(id, seconds);
    };
    connect(replayPlotDeck_, &PlotDeck::channelActivated, this,
            [this](const QString& id) { selectReplayChannel(id.toStdString()); });
    // Passes the plot colours on to the numeric cards whenever the plot configuration changes, so
    // a channel keeps the same colour in both.
    connect(replayPlotDeck_, &PlotDeck::configurationChanged, this,
            [this] { replayNumericDeck_->setCurveColors(replayPlotDeck_->curveColors()); });
    showWhetherARecordingIsOpen();

    // Shown once a recording with listed channels is open.
    replayNumericScrollArea_ = new NumericScrollArea(replayNumericDeck_, QStringLiteral("replayNumericScrollArea"));
    replayNumericScrollArea_->hide();
    layout->addWidget(replayNumericScrollArea_);

    replaySpectrumPanel_ = new SpectrumPanel(nullptr, SpectrumPanel::Mode::Replay);
    // The plot deck is handed over together with the spectrum panel and the layout, instead of
    // being added to the layout here like the numeric cards.
    replaySpectrumSplit_ = addSpectrumPanel(layout, replayPlotDeck_, replaySpectrumPanel_, toggleReplaySpectrum_,
                                            QStringLiteral("replaySpectrumSplit"));

    replaySpectrumTimer_ = new QTimer(this);
    replaySpectrumTimer_->setInterval(kSpectrumIntervalMs);
    connect(replaySpectrumTimer_, &QTimer::timeout, this, &ReplayWorkspace::updateReplaySpectrum);
    // The timer runs only while the button is on. The direct call brings the first update at once
    // instead of after the first 80 ms interval.
    connect(toggleReplaySpectrum_, &QPushButton::toggled, this, [this](bool on) {
        if (on) {
            replaySpectrumTimer_->start();
            updateReplaySpectrum();
        } else {
            replaySpectrumTimer_->stop();
        }
    });
    // Stores the choice before the update, so that the update already finds the new resolution,
    // and does not wait for the next timer tick.
    connect(replaySpectrumPanel_, &SpectrumPanel::resolutionChanged, this, [this](SpectrumResolution resolution) {
        replaySpectrumResolution_ = static_cast<int>(resolution);
        updateReplaySpectrum();
    });
}

void ReplayWorkspace::connectDecks() {
    // The button in the display row opens the editor for frame 0; a request from the deck,
    // connected below, names its own frame.
    connect(editReplayDisplay_, &QPushButton::clicked, this, [this] { editReplayDisplay(0); });
    connect(editReplayNumericDisplays_, &QPushButton::clicked, replayNumericDeck_,
            &NumericDeck::editNumericDisplays);
    // Forces the cards to refresh, so an edited configuration shows its values without waiting for
    // the cards' own pace.
    connect(replayNumericDeck_, &NumericDeck::configurationEdited, this, [this] { refreshReplayValues(true); });
    connect(replayPlotDeck_, &PlotDeck::editRequested, this, &ReplayWorkspace::editReplayDisplay);
}

void ReplayWorkspace::connectPlayback() {
    replayPlaybackTimer_ = new QTimer(this);
    // About 30 ticks a second. The timer is only set up here and not started, so nothing moves
    // until playback begins.
    replayPlaybackTimer_->setInterval(kPlaybackIntervalMs);
    // Usable once a recording gives the selected channel points.
    replayPlayPause_->setEnabled(false);
    replayHome_->setEnabled(false);
    replaySpeed_->setEnabled(false);

    connect(replayPlayPause_, &QPushButton::clicked, this, &ReplayWorkspace::toggleReplayPlayback);
    connect(replayHome_, &QPushButton::clicked, this, &ReplayWorkspace::goToStart);
    // The index the signal carries is dropped; the slot works from the position, and the speed is
    // read from the box when needed.
    connect(replaySpeed_, &QComboBox::currentIndexChanged, this, &ReplayWorkspace::keepPositionForNewSpeed);
    connect(replayFullView_, &QPushButton::clicked, this, &ReplayWorkspace::showFullRange);
    connect(replayClearSelection_, &QPushButton::clicked, this, &ReplayWorkspace::clearSelections);
    // These connections cover the primary waveform only. Its cursor request names the waveform as
    // the source, so that seekReplay can tell it from a request without one, such as goToStart's.
    connect(replayWaveform_, &Waveform::replayWindowChanged, this, &ReplayWorkspace::updateReplayPlots);
    connect(replayWaveform_, &Waveform::replayCursorRequested, this,
            [this](double seconds) { seekReplay(seconds, replayWaveform_); });
    connect(replayWaveform_, &Waveform::replayCursorCleared, this, &ReplayWorkspace::clearReplayCursor);
    connect(replayWaveform_, &Waveform::replayInteractionStarted, this, &ReplayWorkspace::pauseReplay);
    connect(replayPlaybackTimer_, &QTimer::timeout, this, &ReplayWorkspace::replayPlaybackTick);
}

double ReplayWorkspace::playbackSpeed() const {
    return replaySpeed_->currentData().toDouble();
}

void ReplayWorkspace::goToStart() {
    // Pauses even when there is no point to go to. The start is the time of the selected channel's
    // first point, which need not be 0.
    pauseReplay();
    const std::span<const SeriesPoint> points = timeline();
    if (!points.empty()) {
        // The time is copied into the call before seekReplay runs, so the span is not read again
        // should the cache change meanwhile.
        seekReplay(points.front().time, nullptr);
    }
}

void ReplayWorkspace::keepPositionForNewSpeed() {
    // The new speed applies from the position reached, without a jump.
    replayPlaybackBase_ = replayPosition_;
    restartPlaybackClock();
}

void ReplayWorkspace::showFullRange() {
    // Goes through the waveforms of all frames the deck lists, not just the primary one, so one
    // click resets them together.
    for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
        binding.waveform->showFullReplayRange();
    }
}

void ReplayWorkspace::clearSelections() {
    // Clears the selections only; the visible ranges are left to showFullRange.
    for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
        binding.waveform->clearReplaySelection();
    }
}

} // namespace tovrin::desktop
