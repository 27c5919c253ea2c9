/*
 * Turns the facts of one moment into the session status line and the device card. For the card,
 * deviceStatusView lists one page per device, lets choosePage pick one, fills a CardContent from
 * it and renders that content twice: as escaped HTML lines and as a plain tooltip. Replay skips
 * the pages and fills the same CardContent from the replay channel. The pages point into the
 * caller's channel list, so they must not outlive the call. What lasts between calls is
 * currentKey, which the caller holds.
 */
#include "desktop/window/status_texts.h"

#include "core/channel_texts.h"
#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/recording_failure_text.h"
#include "desktop/window/replay_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace tovrin::desktop {

namespace {

// Matches index 4 of the texts in recordingStateText; both follow the numeric order of the
// writer's states and have to change together.
constexpr int kRecordingFailed = 4;
constexpr std::uint32_t kConditionAlarmFlag = 1U << 0U;
constexpr std::uint32_t kOverRangeFlag = 1U << 3U;

// The prefix keeps device-list keys apart from the simulated devices'.
const QString kPortKeyPrefix = QStringLiteral("port:");
const QString kSimulatedKeyPrefix = QStringLiteral("sim:");

// A simulated device's page has a channel and no entry. A page from the device list has an entry,
// and a null channel when no measured channel carries its device id.
struct StatusPage {
    QString key;
    QString label;
    const ChannelDescriptor* channel = nullptr;
    std::optional<DeviceListEntry> entry;
};

// Holds plain text; escaping happens once, when the card is rendered. An empty detail or secondary
// adds no line.
struct CardContent {
    QString header;
    QString state;
    QString colour = QString::fromLatin1(kStatusNeutral);
    QString detail;
    QString secondary;
};

// No snapshot reads as 0, the same as not recording.
int recordingState(const StatusFacts& facts) {
    return facts.snapshot == nullptr ? 0 : static_cast<int>(facts.snapshot->recording.state);
}

// The recording's state; while it runs, the file it writes, its size and
// how long it has run.
QString recordingText(const StatusFacts& facts) {
    const int state = recordingState(facts);
    const QString file = facts.snapshot == nullptr
                             ? QString()
                             : QFileInfo(QString::fromStdString(facts.snapshot->recording.path)).fileName();
    if (state != static_cast<int>(RecordingWriter::State::Recording) || file.isEmpty()) {
        return recordingStateText(state);
    }
    // One arg call with three strings replaces all the places in a single pass, so a "%2" inside a
    // file name stays as it is.
    return tr("记录中：%1 · %2 · %3").arg(file, formatByteSize(facts.recordingBytes), replayDurationText(facts.recordingSeconds));
}

std::size_t presentCount(const std::vector<DeviceListEntry>& devices) {
    return static_cast<std::size_t>(
        std::count_if(devices.begin(), devices.end(), [](const DeviceListEntry& entry) { return entry.present; }));
}

QString connectionText(const StatusFacts& facts) {
    if (facts.sleeping) {
        return tr("系统休眠");
    }
    if (facts.reconnecting) {
        return tr("正在重新连接");
    }
    const std::size_t present = presentCount(facts.connectedDevices);
    // With two connected devices and one present, the link counts as interrupted, even though the
    // other still works.
    if (present < facts.connectedDevices.size()) {
        return tr("设备连接中断");
    }
    // Past the check above every connected device is present, so 0 means that the list is empty.
    if (present == 0) {
        return tr("模拟设备 · VMT620 未连接");
    }
    return tr("%1 台 VMT620 已连接").arg(present);
}

QString acquisitionText(const StatusFacts& facts) {
    // A failure outranks the running flag, so it shows even if the snapshot still says running.
    if (facts.snapshot != nullptr && !facts.snapshot->failureText.empty()) {
        return tr("采集异常");
    }
    return facts.snapshot != nullptr && facts.snapshot->running ? tr("采集中") : tr("采集停止");
}

QString clockText(bool multiDevice) {
    return multiDevice ? tr("独立时钟，未硬件同步") : tr("设备本地时钟");
}

// The result points into the snapshot and is valid as long as its channel list is unchanged.
const ChannelLiveStatus* liveStatus(const AcquisitionSnapshot& snapshot, const std::string& id) {
    const auto found = std::find_if(snapshot.channels.begin(), snapshot.channels.end(),
                                    [&id](const ChannelLiveStatus& status) { return status.id == id; });
    return found == snapshot.channels.end() ? nullptr : &*found;
}

std::vector<StatusPage> statusPages(const StatusFacts& facts) {
    std::vector<StatusPage> pages;
    static const std::vector<ChannelDescriptor> none;
    // Has to be a reference: the pages keep pointers to these elements, which would dangle if this
    // were a local copy.
    const std::vector<ChannelDescriptor>& channels = facts.channels != nullptr ? *facts.channels : none;
    for (const ChannelDescriptor& channel : channels) {
        if (!channel.simulated || channel.calculated) {
            continue;
        }
        const QString key = kSimulatedKeyPrefix + QString::fromStdString(channel.deviceId);
        // Three measured channels of simulated device "A" give one page "sim:A", represented by
        // the first of them.
        if (std::none_of(pages.begin(), pages.end(), [&key](const StatusPage& page) { return page.key == key; })) {
            pages.push_back({key, deviceLabelWithoutPort(channel), &channel, std::nullopt});
        }
    }
    for (const DeviceListEntry& entry : facts.deviceList) {
        const auto representative = std::find_if(channels.begin(), channels.end(), [&entry](const ChannelDescriptor& c) {
            return !c.calculated && c.deviceId == entry.deviceId;
        });
        const QString label = entry.serialNumber.empty()
                                  ? tr("VMT620 · %1（待识别）").arg(QString::fromStdString(entry.devicePath))
                                  : tr("VMT620 · SN %1").arg(QString::fromStdString(entry.serialNumber));
        pages.push_back({deviceStatusKey(QString::fromStdString(entry.devicePath),
                                         QString::fromStdString(entry.usbSerialNumber)),
                         label, representative == channels.end() ? nullptr : &*representative, entry});
    }
    return pages;
}

// Tries currentKey first, then selectorKey, and the selected channel's device just when
// selectorKey is empty. A selectorKey that matches no page therefore gives page 0, not the
// selected device. The chosen key is not written back to currentKey. With no pages the result is
// also 0, so the caller must check for an empty list before indexing.
std::size_t choosePage(const std::vector<StatusPage>& pages, const StatusFacts& facts, QString& currentKey) {
    const auto keyed = [&pages](const QString& key) {
        return std::find_if(pages.begin(), pages.end(), [&key](const StatusPage& page) { return page.key == key; });
    };
    auto chosen = keyed(currentKey);
    if (chosen == pages.end()) {
        // A device that disappears loses its place here; its return alone does not choose it
        // again.
        currentKey.clear();
        if (!facts.selectorKey.isEmpty()) {
            chosen = keyed(facts.selectorKey);
        } else if (facts.selected != nullptr) {
            chosen = std::find_if(pages.begin(), pages.end(), [&facts](const StatusPage& page) {
                return page.channel != nullptr && page.channel->deviceId == facts.selected->deviceId;
            });
        }
    }
    return chosen == pages.end() ? 0 : static_cast<std::size_t>(chosen - pages.begin());
}

// The card's state for a live page (step by step as the card reads).
void evaluateChannel(const StatusFacts& facts, const ChannelDescriptor* channel, CardContent& card) {
    const AcquisitionSnapshot* snapshot = facts.snapshot;
    if (snapshot == nullptr) {
        return;
    }
    // The returns in this function leave card.state as liveCard set it, here the acquisition
    // failure text, and change at most the colour.
    if (!snapshot->failureText.empty()) {
        card.colour = QString::fromLatin1(kStatusFault);
        return;
    }
    if (!snapshot->running) {
        return;
    }
    const ChannelLiveStatus* status = channel == nullptr ? nullptr : liveStatus(*snapshot, channel->id);
    // A notice with 0 samples is a channel fault, not a wait for data, so both have to be empty
    // here.
    if (status == nullptr || (status->notice.empty() && status->samples == 0)) {
        card.state = tr("等待采样数据");
        card.colour = QString::fromLatin1(kStatusWarning);
    } else if (!status->notice.empty()) {
        card.state = tr("通道异常");
        card.colour = QString::fromLatin1(kStatusFault);
    } else if ((status->flags & kConditionAlarmFlag) != 0U) {
        card.state = tr("采集中 · 测量条件报警");
        card.colour = QString::fromLatin1(kStatusWarning);
    } else if ((status->flags & kOverRangeFlag) != 0U) {
        card.state = tr("⚠ 超量程");
        card.colour = QString::fromLatin1(kStatusWarning);
    } else {
        card.colour = QString::fromLatin1(kStatusHealthy);
    }
}

CardContent liveCard(const StatusFacts& facts, const StatusPage* page) {
    CardContent card;
    card.state = acquisitionText(facts);
    const ChannelDescriptor* channel = page == nullptr ? nullptr : page->channel;
    if (page != nullptr) {
        card.header = page->label;
        // The selected channel replaces the page's representative if it is on the same device, so
        // the state and rate below are those of the channel the user is looking at.
        if (channel != nullptr && facts.selected != nullptr && facts.selected->deviceId == channel->deviceId) {
            channel = facts.selected;
        }
        if (channel != nullptr && channel->simulated &&
            !QString::fromStdString(channel->deviceName).endsWith(QStringLiteral("（模拟）"))) {
            card.header += QStringLiteral(" · ") + tr("模拟设备");
        }
    }
    if (card.header.isEmpty()) {
        card.header = connectionText(facts);
    }

    const std::optional<DeviceListEntry> entry = page == nullptr ? std::nullopt : page->entry;
    // The first match wins: sleep and reconnection hide the device's own state, and a device not
    // connected stays neutral while one that has vanished turns to the fault colour. Simulated
    // pages have no entry and go on to evaluateChannel.
    if (facts.sleeping || facts.reconnecting) {
        card.state = connectionText(facts);
    } else if (entry && !entry->connected) {
        card.state = tr("设备未连接");
    } else if (entry && !entry->present) {
        card.state = tr("设备连接中断");
        card.colour = QString::fromLatin1(kStatusFault);
    } else {
        evaluateChannel(facts, channel, card);
    }
    // Compares translated text, so this literal must stay the same as the one in acquisitionText.
    if (entry && entry->connected && card.state == tr("采集停止")) {
        card.state = tr("已连接 · 采集停止");
    }

    if (channel != nullptr) {
        card.detail = statusRateText(*channel);
    }
    const int recording = recordingState(facts);
    // One line serves both uses: any recording state but 0 displaces the note about separate
    // clocks.
    if (recording != 0) {
        card.secondary = recordingStateText(recording);
    } else if (facts.multiDevice) {
        card.secondary = clockText(true);
    }
    return card;
}

CardContent replayCard(const StatusFacts& facts) {
    CardContent card;
    card.header = tr("回放");
    card.state = tr("未打开记录");
    if (facts.replayChannel == nullptr) {
        return card;
    }
    const ChannelDescriptor& channel = *facts.replayChannel;
    card.header += QStringLiteral(" · ") + deviceLabelWithoutPort(channel);
    if (facts.replayPlaying) {
        card.state = tr("播放中");
        card.colour = QString::fromLatin1(kStatusHealthy);
    } else {
        card.state = tr("回放已暂停");
    }
    card.detail = statusRateText(channel);
    card.secondary = facts.replayComplete ? tr("使用记录配置快照") : tr("记录不完整");
    return card;
}

} // namespace

// The newline keeps the two parts distinct: "a" with "bc" and "ab" with "c" give different keys.
// Another serial on the same port is another key.
QString deviceStatusKey(const QString& portPath, const QString& usbSerial) {
    return kPortKeyPrefix + portPath + QLatin1Char('\n') + usbSerial;
}

QString statusRateText(const ChannelDescriptor& channel) {
    // Up to 8 significant digits without trailing zeros: 1000 gives "1000" and 0.5 gives "0.5".
    return QStringLiteral("%1 SPS · %2").arg(sampleRateHz(channel.rate), 0, 'g', 8).arg(signalChainText(channel));
}

QString recordingStateText(int state) {
    // Holds the source strings and translates at each call, so the table keeps no text of an
    // earlier language.
    static const std::array<const char*, 5> texts{"未记录", "记录中", "正在结束记录", "记录已保存",
                                                  "记录失败 · 文件不完整"};
    if (state < 0 || static_cast<std::size_t>(state) >= texts.size()) {
        return {};
    }
    return tr(texts[static_cast<std::size_t>(state)]);
}

QString recordingFailureDetail(const StatusFacts& facts) {
    // A null snapshot has state 0, so the first test also guards the dereferences after it.
    if (recordingState(facts) != kRecordingFailed || facts.snapshot->recording.error.empty()) {
        return {};
    }
    const RecordingWriter::Status& recording = facts.snapshot->recording;
    const QString failure = recordingFailureText(recording);
    const QString file = QDir::toNativeSeparators(
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(recording.path))).absoluteFilePath());
    // The system's refusal names the file itself.
    return recording.path.empty() || failure.contains(file) ? failure
                                                            : failure + QLatin1Char('\n') + tr("记录文件：%1").arg(file);
}

QString sessionStatusText(const StatusFacts& facts) {
    // Counts the whole list, calculated channels included, though statusPages skips those.
    const std::size_t channels = facts.channels == nullptr ? 0 : facts.channels->size();
    // English counts one channel in the singular.
    const QString count = channels == 1 ? tr("1 个通道") : tr("%1 个通道").arg(channels);
    const QStringList parts{connectionText(facts), acquisitionText(facts), recordingText(facts), count,
                            clockText(facts.multiDevice)};
    return parts.join(QStringLiteral("  ·  "));
}

// The replay page leaves currentKey alone and the view's keys and index at their defaults, so
// returning to live data finds the same device if it is still listed.
DeviceStatusView deviceStatusView(const StatusFacts& facts, QString& currentKey) {
    DeviceStatusView view;
    CardContent card;
    if (facts.replayPage) {
        card = replayCard(facts);
    } else {
        const std::vector<StatusPage> pages = statusPages(facts);
        // The keys keep the order of the pages, so view.index fits both lists.
        for (const StatusPage& page : pages) {
            view.keys.push_back(page.key);
        }
        view.index = choosePage(pages, facts, currentKey);
        card = liveCard(facts, pages.empty() ? nullptr : &pages[view.index]);
    }

    // Device names and paths can hold "<" or "&", so each text is escaped before it joins the
    // markup.
    QStringList lines{card.header.toHtmlEscaped(), QStringLiteral("<span style=\"color:%1\">●</span> %2")
                                                       .arg(card.colour, card.state.toHtmlEscaped())};
    QStringList tips{card.header, card.state};
    for (const QString& line : {card.detail, card.secondary}) {
        if (!line.isEmpty()) {
            lines << line.toHtmlEscaped();
            tips << line;
        }
    }
    // Failure details go to the tooltip alone; the card keeps its short state line.
    if (!facts.replayPage && facts.snapshot != nullptr) {
        if (!facts.snapshot->failureText.empty()) {
            tips << translateRuntimeText(QString::fromStdString(facts.snapshot->failureText));
        }
        if (const QString failure = recordingFailureDetail(facts); !failure.isEmpty()) {
            tips << failure;
        }
    }
    view.html = lines.join(QStringLiteral("<br>"));
    view.toolTip = tips.join(QLatin1Char('\n'));
    return view;
}

} // namespace tovrin::desktop
