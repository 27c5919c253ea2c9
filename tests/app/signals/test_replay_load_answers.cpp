// The window while a recording of many records loads in the background: its
// event loop keeps running its timers on time, and a termination signal,
// taken the program's own way (the handler's pipe read by the event loop),
// closes it at once. The recording is one that cannot be verified as it is
// made: four instruments whose every short frame carries its voltage block,
// so that each frame is two records and the file has no tail index.
#include "tests/desktop/controller/recording_metadata_channels.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/desktop/window/window_rig.h"

#include "app/signals/termination_signals.h"
#include "desktop/controller/controller.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include <time.h>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

constexpr int kInstruments = 4;
constexpr std::uint64_t kFrames = 48000; // per instrument: past the size read in one pass
constexpr std::size_t kFrameSamples = 15;
// The interface thread must answer within this, whatever has been loaded:
// in the optimised build users run; where the sanitizers slow every step
// several times over, within five times that, still far below the seconds
// that redraws growing with what has been loaded keep the thread busy there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIN_SANITIZED_BUILD 1
#endif
#endif
#ifdef TOVRIN_SANITIZED_BUILD
constexpr qint64 kAnswerMs = 500;
#else
constexpr qint64 kAnswerMs = 100;
#endif
// And a termination signal must end the window within this.
constexpr qint64 kSignalEndMs = 1000;
constexpr int kTickMs = 10;

ChannelDescriptor onInstrument(ChannelDescriptor channel, int instrument) {
    const std::string device = "vmt620/A" + std::to_string(instrument);
    channel.id.replace(0, std::string(kInstrumentId).size(), device);
    channel.deviceId = device;
    channel.groupId = device + "/adc";
    channel.clockId = device;
    channel.name = "通道 " + std::to_string(instrument);
    return channel;
}

// Written by the program's writer in the order the engine hands over a
// frame: each instrument's raw block, then its voltage block.
void writeManyRecords(const QString& path) {
    std::vector<ChannelDescriptor> channels;
    for (int k = 1; k <= kInstruments; ++k) {
        channels.push_back(onInstrument(ratiometricBridge(), k));
        channels.push_back(onInstrument(voltageCompanion(), k));
    }
    std::vector<SampleBlockPtr> blocks;
    blocks.reserve(2 * kInstruments * kFrames);
    for (std::uint64_t frame = 0; frame < kFrames; ++frame) {
        for (int k = 0; k < kInstruments; ++k) {
            const ChannelDescriptor& bridge = channels[std::size_t(2 * k)];
            const ChannelDescriptor& voltage = channels[std::size_t(2 * k + 1)];
            std::vector<std::int32_t> codes(kFrameSamples);
            std::vector<double> nanovolts(kFrameSamples);
            for (std::size_t i = 0; i < kFrameSamples; ++i) {
                const auto n = std::int64_t(frame * kFrameSamples + i);
                codes[i] = std::int32_t((n * 37 + k * 1001) % 20000 - 10000);
                nanovolts[i] = 0.0179 * codes[i];
            }
            blocks.push_back(codeBlock(bridge.id, frame * kFrameSamples, std::move(codes), 0, bridge.rate));
            auto volts = std::make_shared<SampleBlock>();
            volts->channelId = voltage.id;
            volts->firstIndex = frame * kFrameSamples;
            volts->rate = voltage.rate;
            volts->values = std::move(nanovolts);
            blocks.push_back(std::move(volts));
        }
    }
    writeRecording(path, channels, blocks);
}

// How late a timer of the event loop fires, at worst, for the work of the
// interface thread itself: the thread's own processor time between two ticks
// beyond the interval. Its wall time would also count the other programs of
// a loaded machine.
class LatenessWatch {
public:
    LatenessWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = threadMs();
            worst_ = std::max(worst_, now - last_ - kTickMs);
            last_ = now;
        });
        last_ = threadMs();
        timer_.start();
    }
    qint64 worstMs() const { return worst_; }

private:
    static qint64 threadMs() {
        timespec time{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
    }

    QTimer timer_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

} // namespace

class ReplayLoadAnswersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        writeManyRecords(path_);
    }

    // The whole load, watched from the event loop, to its complete end.
    void theWindowAnswersThroughoutTheLoad() {
        PrivateWindowHome home;
        auto window = makeWindow();
        window->show();
        Controller& controller = window->controller();
        QEventLoop loaded;
        QObject::connect(&controller, &Controller::replayProgressChanged, &loaded, [&] {
            if (!controller.replayLoadProgress().loading) {
                loaded.quit();
            }
        });
        // From the moment the open hands the file to the loader: what the
        // open itself does is the same for a recording of any length.
        QVERIFY(window->openRecordingFile(path_));
        QVERIFY(controller.replayLoadProgress().loading);
        LatenessWatch watch;
        loaded.exec();
        QVERIFY(!controller.replayLoadProgress().loading);
        QVERIFY2(watch.worstMs() <= kAnswerMs,
                 qPrintable(QStringLiteral("the interface thread was busy %1 ms at a time").arg(watch.worstMs())));
        QVERIFY(controller.replayComplete());
    }

    // The signal comes once a good part of the file has been read.
    void aSignalEndsTheWindowDuringTheLoad() {
        PrivateWindowHome home;
        auto window = makeWindow();
        window->show();
        Controller& controller = window->controller();
        QEventLoop ended;
        QElapsedTimer sinceSignal;
        qint64 tookMs = -1;
        TerminationSignals termination(
            [&](int) {
                window->close();
                window.reset(); // the controller cancels the load and waits for it
                tookMs = sinceSignal.elapsed();
                ended.quit();
            },
            nullptr);
        QVERIFY(termination.installed());
        bool sent = false;
        QObject::connect(&controller, &Controller::replayProgressChanged, &ended, [&] {
            const ReplayLoadProgress progress = controller.replayLoadProgress();
            if (!sent && progress.loading && progress.bytesDone * 3 >= progress.bytesTotal) {
                sent = true;
                sinceSignal.start();
                std::raise(SIGTERM);
            } else if (!progress.loading) {
                ended.quit(); // too late for the signal: the test fails
            }
        });
        QVERIFY(window->openRecordingFile(path_));
        ended.exec();
        QVERIFY(sent);
        QVERIFY2(tookMs >= 0 && tookMs <= kSignalEndMs,
                 qPrintable(QStringLiteral("the window ended %1 ms after the signal").arg(tookMs)));
    }

private:
    QTemporaryDir folder_;
    QString path_ = folder_.filePath(QStringLiteral("four-instruments.tov"));
};

QTEST_MAIN(ReplayLoadAnswersTest)
#include "test_replay_load_answers.moc"
