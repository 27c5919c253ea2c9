// The live spectrum of the selected channel: computed on the worker from the
// current clean run, hidden once its samples lie before a line break, and
// thrown away when the display changed while the FFT ran without the lock.
#include "engine_channels.h"
#include "engine_rig.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::indexBlock;

namespace {

constexpr auto kPastBothCadences = std::chrono::milliseconds(60);

AcquisitionSnapshot pollSpectrum(EngineRig& rig, const std::string& selected = kBridgeA, bool on = true,
                                 SpectrumResolution resolution = SpectrumResolution::Fast) {
    return rig.engine->pollDisplay(selected, false, DisplayMode::Envelope, {}, {}, on, resolution, 10.0, 0.1);
}

// An FFT that waits, once entered, until the test lets it go on.
class HeldFft {
public:
    AmplitudeSpectrum operator()(const double* values, std::uint64_t count, const SampleRate& rate) {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
        return computeAmplitudeSpectrum(values, count, rate);
    }
    void waitUntilEntered() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

} // namespace

class LiveSpectrumTest : public QObject {
    Q_OBJECT

private slots:
    // 2048 samples make the fast-response window at 4800 S/s.
    void hiddenAfterALineBreakUntilRecomputed() {
        EngineRig rig(engineChannels());
        rig.start();
        QVERIFY(!pollSpectrum(rig).spectrum);
        rig.feed({indexBlock(kBridgeA, 0, 2400)});
        const AmplitudeSpectrumPtr first = pollSpectrum(rig).spectrum;
        QVERIFY(first);
        QCOMPARE(first->windowSize, std::uint64_t(2048));

        // 100 samples lost: the clean run restarts at 2500, after the samples
        // the cached spectrum was computed from.
        rig.clock->advance(kPastBothCadences);
        rig.feed({indexBlock(kBridgeA, 2500, 100)});
        QVERIFY(!pollSpectrum(rig).spectrum);
        QCOMPARE(AcquisitionEngineProbe::cachedSpectrum(*rig.engine), first);

        rig.clock->advance(kPastBothCadences);
        rig.feed({indexBlock(kBridgeA, 2600, 2048)});
        const AmplitudeSpectrumPtr second = pollSpectrum(rig).spectrum;
        QVERIFY(second && second != first);
        rig.stop();
    }

    void aPollDuringTheFftWins_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("display unchanged") << QString() << true;
        QTest::newRow("resolution changed") << QStringLiteral("resolution") << false;
        QTest::newRow("other channel selected") << QStringLiteral("selection") << false;
        QTest::newRow("spectrum switched off") << QStringLiteral("off") << false;
    }

    void aPollDuringTheFftWins() {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        HeldFft fft; // outlives the engine that calls it
        EngineRig rig(engineChannels());
        AcquisitionEngineProbe::setSpectrumFunction(
            *rig.engine, [&](const double* v, std::uint64_t n, const SampleRate& r) { return fft(v, n, r); });
        rig.start();
        pollSpectrum(rig);
        rig.push({indexBlock(kBridgeA, 0, 2400)});
        fft.waitUntilEntered();
        // The worker let the mutex go for the FFT: the poll does not wait.
        if (change == QStringLiteral("resolution")) {
            pollSpectrum(rig, kBridgeA, true, SpectrumResolution::High);
        } else if (change == QStringLiteral("selection")) {
            pollSpectrum(rig, kBridgeB);
        } else if (change == QStringLiteral("off")) {
            pollSpectrum(rig, kBridgeA, false);
        } else {
            pollSpectrum(rig);
        }
        fft.release();
        rig.finishFeed();
        QCOMPARE(bool(AcquisitionEngineProbe::cachedSpectrum(*rig.engine)), kept);
        rig.stop();
    }
};

QTEST_GUILESS_MAIN(LiveSpectrumTest)
#include "test_live_fft.moc"
