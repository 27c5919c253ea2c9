// A display setting changed while the worker runs is built by the worker:
// the polls in between return the series of the setting before, whole and
// marked pending, and the series the worker then delivers equal a build from
// scratch, point for point, on a twin engine that was given the same samples
// and keeps no display buckets. A freeze is built from the display buckets
// the live display keeps for the frozen lengths, and equals a fresh build of
// the same moment too.
#include "engine/display_series.h"
#include "engine_channels.h"
#include "engine_rig.h"

#include <QtTest>

#include <chrono>
#include <cmath>
#include <optional>
#include <exception>
#include <vector>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::rawBlock;

Q_DECLARE_METATYPE(tovrin::DisplayMode)

namespace {

constexpr std::uint64_t kBatchSamples = 2400; // half a second at 4800 S/s

// What the display asks for.
struct Setting {
    DisplayMode mode = DisplayMode::Envelope;
    double interval = 0.1;
    std::vector<PlotWindowRequest> windows;
};

const std::vector<std::string> kShown{kBridgeA, kBridgeB};

Setting minute() {
    return {DisplayMode::Envelope, 0.1, {{{kBridgeA, kBridgeB}, 60.0}, {{kBridgeA}, 2.0}}};
}
Setting halfMinute() {
    return {DisplayMode::Envelope, 0.1, {{{kBridgeA, kBridgeB}, 30.0}, {{kBridgeA}, 2.0}}};
}
Setting meanOfMinute(double interval) {
    Setting setting = minute();
    setting.mode = DisplayMode::Mean;
    setting.interval = interval;
    return setting;
}
Setting moreWindows() {
    Setting setting = minute();
    setting.windows.push_back({{kBridgeB}, 5.0});
    setting.windows.push_back({{kBridgeA}, 0.0});
    return setting;
}
Setting fewerWindows() {
    return {DisplayMode::Envelope, 0.1, {{{kBridgeA, kBridgeB}, 60.0}}};
}

std::int32_t code(std::uint64_t k) {
    return static_cast<std::int32_t>(40000.0 * std::sin(static_cast<double>(k) * 0.0007) +
                                     static_cast<double>((k * 2654435761u) % 3001) - 1500.0);
}

// A read failure whose text is its own constant, so that no string is
// shared between the test and the worker that reads it.
struct DeviceLost : std::exception {
    const char* what() const noexcept override { return "device lost"; }
};

// Two engines on the same samples and clock steps: the one under test, whose
// interface hands setting changes to the worker, and a reference whose
// series are built afresh on every comparison.
class Twins {
public:
    Twins() : subject_(engineChannels()), reference_(engineChannels()) {}
    ~Twins() {
        subject_.stop();
        reference_.stop();
    }

    void start() {
        subject_.start();
        reference_.start();
    }
    // The next batch of both bridges, after `lost` samples that never came.
    void feed(std::uint64_t count, std::uint64_t lost = 0) {
        next_ += lost;
        for (EngineRig* rig : {&subject_, &reference_}) {
            rig->feed({rawBlock(kBridgeA, next_, count, code), rawBlock(kBridgeB, next_, count, code)});
        }
        next_ += count;
    }
    // A worker iteration that brings no samples.
    void feedNothing() {
        subject_.feed({});
        reference_.feed({});
    }
    void advance(std::chrono::milliseconds step) {
        subject_.clock->advance(step);
        reference_.clock->advance(step);
    }
    // One-second batches with the clock in step, shown with the setting.
    void run(const Setting& setting, int seconds) {
        for (int k = 0; k < seconds; ++k) {
            feed(2 * kBatchSamples);
            advance(std::chrono::seconds(1));
            poll(setting);
        }
    }

    AcquisitionSnapshot poll(const Setting& setting) {
        return subject_.engine->pollDisplay(kBridgeA, false, setting.mode, kShown, setting.windows, false,
                                            SpectrumResolution::High, 10.0, setting.interval, SeriesBuild::ByWorker);
    }
    // A poll with the parameters the engine starts with, which changes none.
    AcquisitionSnapshot pollAsStarted() {
        return subject_.engine->pollDisplay({}, false, DisplayMode::Envelope, {}, {}, false, SpectrumResolution::High,
                                            10.0, 0.1, SeriesBuild::ByWorker);
    }
    std::vector<AcquisitionSnapshot> freeze(const std::vector<double>& lengths) {
        return subject_.engine->snapshotsForWindows(lengths, 1.0);
    }
    std::optional<std::vector<AcquisitionSnapshot>> requestFreeze(const std::vector<double>& lengths) {
        return subject_.engine->requestFrozenSnapshots(lengths, 1.0);
    }
    std::optional<std::vector<AcquisitionSnapshot>> takeFrozen() { return subject_.engine->takeFrozenSnapshots(); }
    void cancelFreeze() { subject_.engine->cancelFrozenSnapshots(); }
    // Ends both runs from the interface side.
    void stop() {
        subject_.stop();
        reference_.stop();
    }
    // Ends both runs by a failing read, before the worker's iteration ends.
    void fail() {
        for (EngineRig* rig : {&subject_, &reference_}) {
            const int stops = rig->script->stops();
            rig->script->pushFailure(std::make_exception_ptr(DeviceLost()));
            rig->waitForEndOfRun(stops + 1);
        }
    }
    // The reference's series for the setting, built with no kept buckets.
    AcquisitionSnapshot fresh(const Setting& setting, double displayWindow = 10.0, bool wholeHistory = false) {
        forgetReferenceBuckets();
        return reference_.engine->pollDisplay(kBridgeA, wholeHistory, setting.mode, kShown, setting.windows, false,
                                              SpectrumResolution::High, displayWindow, setting.interval);
    }

private:
    // A poll that displays nothing drops every kept display bucket.
    void forgetReferenceBuckets() {
        reference_.engine->pollDisplay({}, false, DisplayMode::Envelope, {}, {}, false, SpectrumResolution::High,
                                       10.0, 0.1);
    }

    EngineRig subject_;
    EngineRig reference_;
    std::uint64_t next_ = 0;
};

// What differs between the series of two snapshots, or empty.
QString seriesDifference(const AcquisitionSnapshot& got, const AcquisitionSnapshot& expected) {
    const auto pointsDiffer = [](const std::vector<SeriesPoint>& a, const std::vector<SeriesPoint>& b) -> QString {
        if (a.size() != b.size()) {
            return QStringLiteral("%1 points, expected %2").arg(a.size()).arg(b.size());
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].time != b[i].time || a[i].value != b[i].value || a[i].gap != b[i].gap ||
                a[i].overRange != b[i].overRange) {
                return QStringLiteral("point %1: (%2, %3), expected (%4, %5)")
                    .arg(i)
                    .arg(a[i].time, 0, 'g', 17)
                    .arg(a[i].value, 0, 'g', 17)
                    .arg(b[i].time, 0, 'g', 17)
                    .arg(b[i].value, 0, 'g', 17);
            }
        }
        return {};
    };
    if (got.channels.size() != expected.channels.size()) {
        return QStringLiteral("channel count");
    }
    for (std::size_t c = 0; c < got.channels.size(); ++c) {
        const ChannelLiveStatus& a = got.channels[c];
        const ChannelLiveStatus& b = expected.channels[c];
        const QString where = QString::fromStdString(a.id) + QStringLiteral(": ");
        if (a.bucketSeconds != b.bucketSeconds || a.series.size() != b.series.size()) {
            return where + QStringLiteral("bucket width or series count");
        }
        if (const QString fault = pointsDiffer(a.points, b.points); !fault.isEmpty()) {
            return where + QStringLiteral("first window, ") + fault;
        }
        for (std::size_t s = 0; s < a.series.size(); ++s) {
            if (a.series[s].windowSeconds != b.series[s].windowSeconds ||
                a.series[s].bucketSeconds != b.series[s].bucketSeconds) {
                return where + QStringLiteral("window %1 length or bucket width").arg(s);
            }
            if (const QString fault = pointsDiffer(a.series[s].points, b.series[s].points); !fault.isEmpty()) {
                return where + QStringLiteral("window %1, ").arg(s) + fault;
            }
        }
    }
    return {};
}

bool anyPoints(const AcquisitionSnapshot& snapshot) {
    for (const ChannelLiveStatus& status : snapshot.channels) {
        if (!status.points.empty()) {
            return true;
        }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Setting)

class DisplaySettingHandoverTest : public QObject {
    Q_OBJECT

private slots:
    void deliveredSeriesEqualAFreshBuild_data() {
        QTest::addColumn<Setting>("before");
        QTest::addColumn<std::vector<Setting>>("changes"); // polled one after another before the worker builds
        QTest::addColumn<bool>("inGap");          // the worker's next iteration brings no samples, then a gap
        QTest::addColumn<bool>("rightAfterStart"); // changed before the first samples
        QTest::newRow("window length 60 s to 30 s") << minute() << std::vector<Setting>{halfMinute()} << false
                                                    << false;
        QTest::newRow("display mode 0 to 1") << minute() << std::vector<Setting>{meanOfMinute(0.1)} << false << false;
        QTest::newRow("statistics interval") << meanOfMinute(0.1) << std::vector<Setting>{meanOfMinute(0.5)} << false
                                             << false;
        QTest::newRow("plot windows added") << minute() << std::vector<Setting>{moreWindows()} << false << false;
        QTest::newRow("plot windows removed") << moreWindows() << std::vector<Setting>{fewerWindows()} << false
                                              << false;
        QTest::newRow("change during a gap") << minute() << std::vector<Setting>{halfMinute()} << true << false;
        QTest::newRow("two changes before the worker builds")
            << minute() << std::vector<Setting>{meanOfMinute(0.1), moreWindows()} << false << false;
        QTest::newRow("change right after start") << minute() << std::vector<Setting>{meanOfMinute(0.25)} << false
                                                  << true;
    }
    void deliveredSeriesEqualAFreshBuild() {
        QFETCH(Setting, before);
        QFETCH(std::vector<Setting>, changes);
        QFETCH(bool, inGap);
        QFETCH(bool, rightAfterStart);
        const Setting& after = changes.back();
        Twins twins;
        twins.start();
        if (!rightAfterStart) {
            twins.poll(before);
            twins.run(before, 70); // the minute windows are full and cut at their start
        }
        const AcquisitionSnapshot shown = rightAfterStart ? twins.pollAsStarted() : twins.poll(before);
        QVERIFY(!shown.displaySettingPending);
        QCOMPARE(anyPoints(shown), !rightAfterStart);

        // Until the worker builds, every poll gets the whole previous series.
        for (const Setting& change : changes) {
            const AcquisitionSnapshot waiting = twins.poll(change);
            QVERIFY(waiting.displaySettingPending);
            QCOMPARE(waiting.displaySetting, shown.displaySetting);
            QVERIFY2(seriesDifference(waiting, shown).isEmpty(), qPrintable(seriesDifference(waiting, shown)));
        }
        if (inGap) {
            twins.feedNothing();
        } else {
            twins.feed(kBatchSamples);
        }
        const AcquisitionSnapshot delivered = twins.poll(after);
        QVERIFY(!delivered.displaySettingPending);
        QVERIFY(delivered.displaySetting > shown.displaySetting);
        QVERIFY(anyPoints(delivered));
        QString fault = seriesDifference(delivered, twins.fresh(after));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // The display buckets the worker kept go on from there.
        twins.advance(std::chrono::milliseconds(500));
        twins.feed(kBatchSamples, inGap ? 4800 * 3 : 0);
        twins.advance(std::chrono::milliseconds(500));
        twins.feed(kBatchSamples);
        fault = seriesDifference(twins.poll(after), twins.fresh(after));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void frozenSnapshotsEqualAFreshBuild_data() {
        QTest::addColumn<Setting>("shown");
        QTest::addColumn<std::vector<double>>("lengths");
        QTest::addColumn<bool>("changePending"); // a mode switch the worker has not built yet
        QTest::addColumn<bool>("justStarted");   // a freeze before the first refresh
        QTest::addColumn<std::uint64_t>("lostBeforeLast"); // samples missing before the last, partial batch
        const std::vector<double> deckSpans(std::begin(kFrozenWindowSeconds), std::end(kFrozenWindowSeconds));
        QTest::newRow("envelopes, the frozen spans") << minute() << deckSpans << false << false << std::uint64_t{0};
        QTest::newRow("mean curves, the frozen spans")
            << meanOfMinute(0.1) << deckSpans << false << false << std::uint64_t{0};
        QTest::newRow("lengths the live display keeps no buckets for")
            << minute() << std::vector<double>{45.0, 2.5, 0.1} << false << false << std::uint64_t{0};
        QTest::newRow("in the shown mode while a switch is pending")
            << minute() << deckSpans << true << false << std::uint64_t{0};
        QTest::newRow("envelopes right after the start")
            << minute() << deckSpans << false << true << std::uint64_t{0};
        QTest::newRow("mean curves right after the start")
            << meanOfMinute(0.1) << deckSpans << false << true << std::uint64_t{0};
        QTest::newRow("envelopes just after a gap") << minute() << deckSpans << false << false << std::uint64_t{700};
        QTest::newRow("mean curves just after a gap")
            << meanOfMinute(0.1) << deckSpans << false << false << std::uint64_t{700};
    }
    void frozenSnapshotsEqualAFreshBuild() {
        QFETCH(Setting, shown);
        QFETCH(std::vector<double>, lengths);
        QFETCH(bool, changePending);
        QFETCH(bool, justStarted);
        QFETCH(std::uint64_t, lostBeforeLast);
        Twins twins;
        twins.start();
        twins.poll(shown);
        if (!justStarted) {
            twins.run(shown, 30);
            twins.feed(kBatchSamples, 4800 * 2); // a gap inside every frozen window but the shortest
            twins.advance(std::chrono::milliseconds(2500));
            twins.run(shown, 38);
        }
        twins.feed(kBatchSamples / 3, lostBeforeLast); // part of a display bucket after the last refresh
        if (changePending) {
            Setting switched = shown;
            switched.mode = DisplayMode::Rms;
            QVERIFY(twins.poll(switched).displaySettingPending);
        }
        const std::vector<AcquisitionSnapshot> frozen = twins.freeze(lengths);
        QCOMPARE(frozen.size(), lengths.size());
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            // A frozen snapshot is the display of one window without plot windows.
            Setting single = shown;
            single.windows.clear();
            const bool whole = lengths[k] == 0.0;
            const QString fault =
                seriesDifference(frozen[k], twins.fresh(single, whole ? 60.0 : lengths[k], whole));
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 s: ").arg(lengths[k]) + fault));
            QVERIFY(anyPoints(frozen[k]));
        }
    }

    // A freeze asked while the run goes on is built by the worker at its next
    // iteration, in the mode shown when it was asked, and equals a fresh
    // build of that moment; it is handed over once. A newer request replaces
    // an older one, a cancelled one never comes, one the run's end overtook
    // is built when taken, and with no run the snapshots come at once.
    void frozenSnapshotsByTheWorkerEqualAFreshBuild_data() {
        QTest::addColumn<Setting>("shown");
        QTest::addColumn<bool>("changePending"); // a mode switch the worker builds in the same iteration
        QTest::addColumn<std::vector<double>>("askedBefore"); // lengths of an earlier request the worker never built
        QTest::addColumn<QString>("then"); // "iteration", "cancel", "end of run" or "stopped before"
        QTest::addColumn<std::uint64_t>("lostBeforeLast");
        const std::vector<double> none;
        QTest::newRow("envelopes") << minute() << false << none << "iteration" << std::uint64_t{0};
        QTest::newRow("mean curves") << meanOfMinute(0.1) << false << none << "iteration" << std::uint64_t{0};
        QTest::newRow("in the shown mode while a switch is pending")
            << minute() << true << none << "iteration" << std::uint64_t{0};
        QTest::newRow("just after a gap") << minute() << false << none << "iteration" << std::uint64_t{700};
        QTest::newRow("asked again before the worker built")
            << minute() << false << std::vector<double>{45.0, 2.5} << "iteration" << std::uint64_t{0};
        QTest::newRow("cancelled") << minute() << false << none << "cancel" << std::uint64_t{0};
        QTest::newRow("the run ended first") << meanOfMinute(0.1) << false << none << "end of run" << std::uint64_t{0};
        QTest::newRow("no run: at once") << minute() << false << none << "stopped before" << std::uint64_t{0};
    }
    void frozenSnapshotsByTheWorkerEqualAFreshBuild() {
        QFETCH(Setting, shown);
        QFETCH(bool, changePending);
        QFETCH(std::vector<double>, askedBefore);
        QFETCH(QString, then);
        QFETCH(std::uint64_t, lostBeforeLast);
        const std::vector<double> lengths(std::begin(kFrozenWindowSeconds), std::end(kFrozenWindowSeconds));
        Twins twins;
        twins.start();
        twins.poll(shown);
        twins.run(shown, 30);
        twins.feed(kBatchSamples, 4800 * 2);
        twins.advance(std::chrono::milliseconds(2500));
        twins.run(shown, 38);
        const std::uint64_t shownSetting = twins.poll(shown).displaySetting;
        twins.feed(kBatchSamples / 3, lostBeforeLast);
        if (changePending) {
            Setting switched = shown;
            switched.mode = DisplayMode::Rms;
            QVERIFY(twins.poll(switched).displaySettingPending);
        }
        std::optional<std::vector<AcquisitionSnapshot>> frozen;
        if (then == QStringLiteral("stopped before")) {
            twins.stop();
            frozen = twins.requestFreeze(lengths);
            QVERIFY(frozen.has_value());
        } else {
            if (!askedBefore.empty()) {
                QVERIFY(!twins.requestFreeze(askedBefore));
            }
            QVERIFY(!twins.requestFreeze(lengths));
            QVERIFY(!twins.takeFrozen()); // the worker has not built them yet
            if (then == QStringLiteral("cancel")) {
                twins.cancelFreeze();
            }
            if (then == QStringLiteral("end of run")) {
                twins.fail();
            } else {
                twins.feed(kBatchSamples / 3); // the worker's next iteration
            }
            frozen = twins.takeFrozen();
            if (then == QStringLiteral("cancel")) {
                QVERIFY(!frozen);
                return;
            }
            QVERIFY(frozen.has_value());
            QVERIFY(!twins.takeFrozen()); // handed over once
        }
        QCOMPARE(frozen->size(), lengths.size());
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            Setting single = shown;
            single.windows.clear();
            const bool whole = lengths[k] == 0.0;
            const QString fault =
                seriesDifference((*frozen)[k], twins.fresh(single, whole ? 60.0 : lengths[k], whole));
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("%1 s: ").arg(lengths[k]) + fault));
            QVERIFY(anyPoints((*frozen)[k]));
            QCOMPARE((*frozen)[k].displaySetting, shownSetting);
        }
    }
};

QTEST_GUILESS_MAIN(DisplaySettingHandoverTest)
#include "test_display_setting_handover.moc"
