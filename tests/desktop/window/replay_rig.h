// The replay page alone, shown offscreen, on a controller whose settings and
// data are the test's own: a status model and table stand in for the
// window's, and the playback and card clocks are driven by hand. Also the
// recordings the replay tests open.
#pragma once

#include "desktop/panels/channel_model.h"
#include "desktop/window/replay_window_link.h"
#include "desktop/window/replay_workspace.h"
#include "tests/desktop/controller/controller_rig.h"
#include "tests/desktop/controller/loader_gate_clock.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/support/manual_clock.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The window's side of the page: shown page and status table, as a test sets them.
class TestReplayLink final : public tovrin::desktop::ReplayWindowLink {
public:
    TestReplayLink() { view.setModel(&model); }
    bool replayPageShown() const override { return shown; }
    tovrin::desktop::ChannelModel& statusModel() const override { return model; }
    QTableView& valuesTable() const override { return view; }

    bool shown = true;
    mutable tovrin::desktop::ChannelModel model;
    mutable QTableView view;
};

struct ShownReplay {
    std::shared_ptr<ManualClock> playbackClock = makeManualClock(false);
    std::shared_ptr<ManualClock> cardClock = makeManualClock(false);
    QWidget host;
    QWidget* actions = new QWidget;
    TestReplayLink* link = new TestReplayLink;
    tovrin::desktop::ReplayWorkspace* page = nullptr;

    explicit ShownReplay(tovrin::desktop::Controller& controller) {
        auto* layout = new QVBoxLayout(&host);
        new QHBoxLayout(actions);
        layout->addWidget(actions);
        page = new tovrin::desktop::ReplayWorkspace(
            controller, actions, std::unique_ptr<tovrin::desktop::ReplayWindowLink>(link), playbackClock, cardClock);
        layout->addWidget(page, 1);
        host.resize(1000, 760);
        host.show();
        if (!QTest::qWaitForWindowExposed(&host)) {
            qWarning("the replay page was not exposed");
        }
        QCoreApplication::processEvents();
    }

    // Opens through the controller and lets the page follow its signals.
    bool open(tovrin::desktop::Controller& controller, const QString& path) {
        QObject::connect(&controller, &tovrin::desktop::Controller::replayChanged, page,
                         &tovrin::desktop::ReplayWorkspace::onReplayChanged, Qt::UniqueConnection);
        QObject::connect(&controller, &tovrin::desktop::Controller::replayProgressChanged, page,
                         &tovrin::desktop::ReplayWorkspace::updateReplayProgress, Qt::UniqueConnection);
        return controller.openRecording(path);
    }

    void advance(double seconds) {
        playbackClock->advance(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
    }
};

// A channel with a plain linear scale: value = code / 2, in "kN", at 100 S/s,
// so that codes and times give round values.
inline tovrin::ChannelDescriptor linearChannel(int k) {
    tovrin::ChannelDescriptor channel = ratiometricBridge();
    std::string id(kInstrumentId);
    id.append("/lin").append(std::to_string(k));
    channel.id = id;
    channel.name = "通道 " + std::to_string(k);
    channel.rate = {100, 1};
    channel.scale = tovrin::ChannelScale{};
    channel.scale.revision = "test-linear";
    channel.scale.factor = 0.5;
    channel.scale.offset = 0.0;
    channel.scale.valid = true;
    return channel;
}

inline std::vector<tovrin::ChannelDescriptor> linearChannels(int count) {
    std::vector<tovrin::ChannelDescriptor> channels;
    for (int k = 1; k <= count; ++k) {
        channels.push_back(linearChannel(k));
    }
    return channels;
}

// codes[i] at index first + i of the channel, at its rate.
inline tovrin::SampleBlockPtr linearBlock(const tovrin::ChannelDescriptor& channel, std::uint64_t first,
                                          std::vector<std::int32_t> codes, std::uint32_t flags = 0) {
    return codeBlock(channel.id, first, std::move(codes), flags, channel.rate);
}

// A block whose samples lie on the acquisition time base from `anchor` on,
// one sample period apart.
inline tovrin::SampleBlockPtr anchoredBlock(const tovrin::ChannelDescriptor& channel, std::uint64_t first,
                                            std::vector<std::int32_t> codes, double anchor, double period = 0.01,
                                            std::uint32_t flags = 0) {
    auto block = std::make_shared<tovrin::SampleBlock>(*linearBlock(channel, first, std::move(codes), flags));
    block->timeAnchor = anchor;
    block->samplePeriod = period;
    return block;
}

// `count` samples of every channel, channel k's codes rising from k * 1000.
inline std::vector<tovrin::SampleBlockPtr> risingBlocks(const std::vector<tovrin::ChannelDescriptor>& channels,
                                                        std::size_t count) {
    std::vector<tovrin::SampleBlockPtr> blocks;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        std::vector<std::int32_t> codes(count);
        for (std::size_t i = 0; i < count; ++i) {
            codes[i] = static_cast<std::int32_t>((k + 1) * 1000 + i);
        }
        blocks.push_back(linearBlock(channels[k], 0, std::move(codes)));
    }
    return blocks;
}

// A recording of `channels` linear channels, 200 rising samples each, in a
// folder of its own that goes with it.
struct RisingRecordingFile {
    explicit RisingRecordingFile(int channels) {
        const std::vector<tovrin::ChannelDescriptor> descriptors = linearChannels(channels);
        writeRecording(path, descriptors, risingBlocks(descriptors, 200));
    }
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("rising.tov"));
};

// The channels' metadata with a "displayLayout" (none when null).
inline QString metadataWithLayout(const std::vector<tovrin::ChannelDescriptor>& channels, const QJsonValue& layout) {
    QJsonObject document = QJsonDocument::fromJson(metadataOf(channels).toUtf8()).object();
    if (layout.isNull()) {
        document.remove(QStringLiteral("displayLayout"));
    } else {
        document.insert(QStringLiteral("displayLayout"), layout);
    }
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

// Over the one-pass budget, so that it opens through the archive: 40 apart
// blocks of a ramp on one bridge, without tail index so that it loads in the
// background (about 40 MB decoded).
inline void writeArchiveRecording(const QString& path) {
    std::vector<tovrin::SampleBlockPtr> blocks;
    for (std::uint64_t i = 0; i < 40; ++i) {
        blocks.push_back(rampBlock(i * 300000, 250000));
    }
    writeRecording(path, {ratiometricBridge()}, blocks);
    dropTailIndex(path);
}

} // namespace testsupport
