// The live page's share of the window's refresh: the acquisition badge, the
// task hint with the plots' waiting message, and the live views.
#include "desktop/window/live_page.h"

#include "core/channel_texts.h"
#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/task_file_count_text.h"
#include "desktop/displays/curve_palette.h"
#include "desktop/displays/elided_line.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/window/widget_updates.h"

#include <QLabel>
#include <QStringList>

#include <cstddef>
#include <optional>

namespace tovrin::desktop {

namespace {

enum class BadgeState { Failure, RealAcquiring, SimulatedAcquiring, Stopped };

// A failure shows even while the running flag is still set.
BadgeState badgeState(const WindowTick& tick) {
    if (tick.snapshot != nullptr && !tick.snapshot->failureText.empty()) {
        return BadgeState::Failure;
    }
    if (tick.running) {
        return tick.realDevices ? BadgeState::RealAcquiring : BadgeState::SimulatedAcquiring;
    }
    return BadgeState::Stopped;
}

QString badgeText(BadgeState state) {
    switch (state) {
    case BadgeState::Failure: return desktop::tr("● 采集异常");
    case BadgeState::RealAcquiring: return desktop::tr("● 真实设备采集中");
    case BadgeState::SimulatedAcquiring: return desktop::tr("● 模拟采集中");
    case BadgeState::Stopped: break;
    }
    return desktop::tr("● 采集停止");
}

// The light theme's acquiring and stopped texts are the nearest darker
// colours of their hue that read at 4.5 : 1 on their fills.
QLatin1String badgeStyle(BadgeState state, bool dark) {
    switch (state) {
    case BadgeState::Failure:
        return dark ? QLatin1String("color:#f87171;background:#3a181e;border-radius:12px;padding:5px 12px;font-size:12px;")
                    : QLatin1String("color:#bf2026;background:#fcecef;border-radius:12px;padding:5px 12px;font-size:12px;");
    case BadgeState::RealAcquiring:
    case BadgeState::SimulatedAcquiring:
        return dark ? QLatin1String("color:#4ade80;background:#133122;border-radius:12px;padding:5px 12px;font-size:12px;")
                    : QLatin1String("color:#1f7d5e;background:#e5f6f0;border-radius:12px;padding:5px 12px;font-size:12px;");
    case BadgeState::Stopped: break;
    }
    return dark ? QLatin1String("color:#a1a9b8;background:#232730;border-radius:12px;padding:5px 12px;font-size:12px;")
                : QLatin1String("color:#5f6c81;background:#e8edf3;border-radius:12px;padding:5px 12px;font-size:12px;");
}

// Green while a task records or finishes its file, amber while it waits.
QString taskHintStyle(bool recording, bool dark) {
    if (recording) {
        return dark ? QStringLiteral("color:#4ade80;background:#133122;border:1px solid #1f513b;border-radius:12px;"
                                     "padding:4px 12px;font-size:12px;")
                    : QStringLiteral("color:#15803d;background:#e6f7ee;border:1px solid #a7e3c2;border-radius:12px;"
                                     "padding:4px 12px;font-size:12px;");
    }
    return dark ? QStringLiteral("color:#fbbf24;background:#2b2414;border:1px solid #59411a;border-radius:12px;"
                                 "padding:4px 12px;font-size:12px;")
                : QStringLiteral("color:#b45309;background:#fff7e6;border:1px solid #f5d08a;border-radius:12px;"
                                 "padding:4px 12px;font-size:12px;");
}

// The hint's title of a single task's mode.
QString modeTitle(int mode) {
    switch (mode) {
    case 0: return desktop::tr("常规采集");
    case 1: return desktop::tr("周期采集");
    case 2: return desktop::tr("定时采集");
    case 3: return desktop::tr("倒计时采集");
    case 4: return desktop::tr("触发采集");
    default: return desktop::tr("采集任务");
    }
}

// The waiting message's first line and explanation of a waiting mode; none
// for a mode that starts acquiring at once.
struct WaitingLines {
    QString first;
    QString explanation;
};

std::optional<WaitingLines> waitingLines(int mode) {
    switch (mode) {
    case 1: return WaitingLines{desktop::tr("周期采集等待中"), desktop::tr("到达本轮开始时间后将自动开始采集并显示实时曲线")};
    case 2: return WaitingLines{desktop::tr("定时采集等待中"), desktop::tr("到达开始时间后将自动开始采集并显示实时曲线")};
    case 3: return WaitingLines{desktop::tr("倒计时采集等待中"), desktop::tr("倒计时结束后将自动开始采集并显示实时曲线")};
    case 4: return WaitingLines{desktop::tr("触发采集等待中"), desktop::tr("等待采集数据与触发条件，满足条件后自动记录")};
    default: return std::nullopt;
    }
}

// The task line: its title, the tasks' status and the recordings saved.
QString taskLine(const QString& title, const TaskRuntimeStatus& tasks) {
    QString line = title;
    if (!tasks.statusText.isEmpty()) {
        line += QStringLiteral(" · ") + tasks.statusText;
    }
    return line + taskFileCountText(tasks, FileCountWording::recordings);
}

constexpr int kTaskRecorderRecording = 2;
constexpr int kTaskRecorderFinalizing = 3;

// The curve colour of the selected channel in the live plots, else the
// palette colour of its place among the listed channels.
QColor spectrumColour(const WindowTick& tick, const PlotDeck& deck) {
    std::size_t position = 0;
    if (tick.selected != nullptr) {
        const auto chosen = deck.curveColors().find(tick.selected->id);
        if (chosen != deck.curveColors().end()) {
            return chosen->second;
        }
        if (tick.listedChannels != nullptr) {
            for (std::size_t i = 0; i < tick.listedChannels->size(); ++i) {
                if ((*tick.listedChannels)[i].id == tick.selected->id) {
                    position = i;
                    break;
                }
            }
        }
    }
    return defaultCurveColor(position);
}

QString captionOf(const ChannelDescriptor& channel, bool running) {
    QString caption = translateCoreLabel(channel.name) + QStringLiteral(" / ") + deviceLabelWithoutPort(channel);
    if (!running) {
        caption += desktop::tr(" · 未采集或最后值");
    } else if (channel.simulated) {
        caption += desktop::tr(" · 模拟预览");
    } else {
        caption += desktop::tr(" · 真实设备预览");
    }
    return caption;
}

} // namespace

void LivePage::refreshBadge(const WindowTick& tick) {
    if (acquisitionBadge_ == nullptr) {
        return;
    }
    const BadgeState state = badgeState(tick);
    setTextIfChanged(acquisitionBadge_, badgeText(state));
    setStyleSheetIfChanged(acquisitionBadge_, badgeStyle(state, tick.darkTheme));
}

void LivePage::refreshTaskHint(const WindowTick& tick) {
    const TaskRuntimeStatus* tasks = tick.taskSummary;
    const bool shown =
        tick.taskActive && tasks != nullptr && (tasks->mode.has_value() || tasks->taskCount >= 2);
    const bool acquisitionStarted = tick.running && !wasRunning_;
    wasRunning_ = tick.running;
    if (!shown) {
        // The last task's outcome and count stay in view until the next
        // acquisition or task starts.
        if (tick.taskActive || acquisitionStarted || tasks == nullptr) {
            endedTaskTitle_.clear();
        }
        if (liveTaskHint_ != nullptr) {
            if (!endedTaskTitle_.isEmpty()) {
                liveTaskHintLine_->setText(taskLine(endedTaskTitle_, *tasks));
                setStyleSheetIfChanged(liveTaskHint_, taskHintStyle(false, tick.darkTheme));
            }
            setVisibleIfChanged(liveTaskHint_, !endedTaskTitle_.isEmpty());
        }
        livePlotDeck_->setWaitingMessage(QString());
        return;
    }

    // One task names its mode; several are shown together.
    const bool oneTask = tasks->mode.has_value();
    const int mode = oneTask ? static_cast<int>(*tasks->mode) : -1;
    const QString title = oneTask ? modeTitle(mode) : desktop::tr("多任务采集");
    endedTaskTitle_ = title;
    if (liveTaskHint_ != nullptr) {
        liveTaskHintLine_->setText(taskLine(title, *tasks));
        const bool recording =
            tick.taskRecorderState == kTaskRecorderRecording || tick.taskRecorderState == kTaskRecorderFinalizing;
        setStyleSheetIfChanged(liveTaskHint_, taskHintStyle(recording, tick.darkTheme));
        setVisibleIfChanged(liveTaskHint_, true);
    }

    // Several tasks wait in different ways: the plots name none of them.
    const std::optional<WaitingLines> lines =
        oneTask ? waitingLines(mode) : std::optional<WaitingLines>(WaitingLines{desktop::tr("多任务采集"), QString()});
    if (!lines) {
        livePlotDeck_->setWaitingMessage(QString());
        return;
    }
    QStringList message{lines->first};
    if (!tasks->statusText.isEmpty()) {
        message.append(tasks->statusText);
    }
    if (!lines->explanation.isEmpty()) {
        message.append(lines->explanation);
    }
    livePlotDeck_->setWaitingMessage(message.join(QLatin1Char('\n')));
}

void LivePage::refreshLiveViews(const WindowTick& tick) {
    if (tick.snapshot == nullptr) {
        return;
    }
    const AcquisitionSnapshot& snapshot = *tick.snapshot;
    livePlotDeck_->updateLive(snapshot);

    // A device-calculated channel has no spectrum, caption or cards of its
    // own: they keep what they showed.
    if (tick.selected != nullptr && tick.selected->deviceCalculated) {
        return;
    }
    if (!liveSpectrumPanel_->isHidden()) {
        liveSpectrumPanel_->setSpectrum(tick.selected, snapshot.spectrum, tick.running,
                                        spectrumColour(tick, *livePlotDeck_));
    }
    if (tick.selected == nullptr) {
        return;
    }
    setTextIfChanged(liveCaption_, captionOf(*tick.selected, tick.running));
    if (tick.allChannels != nullptr) {
        liveNumericDeck_->updateNumericValues(snapshot, *tick.allChannels, tick.selected->id, false);
    }
}

} // namespace tovrin::desktop
