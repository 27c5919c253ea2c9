// The per-sample test of a trigger condition, its edge latch and its reset,
// and which conditions are valid.
#include "engine/trigger_condition.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace tovrin;

Q_DECLARE_METATYPE(tovrin::TriggerConditionKind)

namespace {

// One step of a row: "2" a usable sample, "g2" one after a gap, "u" an unusable one.
ConditionSample parseStep(const QString& step, double time) {
    // A step starts out usable, without a gap and with value 0. An unusable step returns with that
    // 0 still in place.
    ConditionSample sample{true, false, time, 0.0};
    if (step == QLatin1String("u")) {
        sample.usable = false;
        return sample;
    }
    // Strips the gap mark before the number is read: "g2" becomes a sample of 2 after a gap. Text
    // that is not a number converts to 0 without an error, so a typing mistake in a row would pass
    // as a real sample.
    QString value = step;
    if (value.startsWith(QLatin1Char('g'))) {
        sample.afterGap = true;
        value.remove(0, 1);
    }
    sample.value = value.toDouble();
    return sample;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TriggerConditionTest : public QObject {
    Q_OBJECT

private slots:
    void followsSamples_data() {
        QTest::addColumn<TriggerConditionKind>("kind");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QString>("samples");  // space-separated steps
        QTest::addColumn<QString>("expected"); // T or F per step

        const auto rising = TriggerConditionKind::risingEdge;
        const auto falling = TriggerConditionKind::fallingEdge;
        // Traced: 0 has no predecessor, 0 to 2 crosses the threshold, and 3 stays true because the
        // edge is latched while the value is above 1. Falling to 1 releases the latch, so the next
        // 2 fires again. After the gap, 2 has no predecessor, and the 3 behind it comes from a
        // value already above.
        QTest::newRow("rising edge, then after a gap") << rising << 1.0 << 0.0 << "0 2 3 1 2 g2 3"
                                                       << "FTTFTFF";
        // A signal that starts above the threshold has not crossed it. It must first come down to
        // 1 or below, so only the final 5 fires.
        QTest::newRow("rising edge, first value above") << rising << 1.0 << 0.0 << "2 3 0 1 5"
                                                        << "FFFFT";
        // The unusable sample drops both latch and predecessor, so the 3 after it is no edge until
        // the signal has been at 0 again.
        QTest::newRow("rising edge, unusable sample resets") << rising << 1.0 << 0.0 << "0 2 u 3 0 3"
                                                             << "FTFFFT";
        // A predecessor equal to the threshold counts as being below it, while the new value has
        // to be strictly above.
        QTest::newRow("rising edge from the threshold") << rising << 1.0 << 0.0 << "1 1.5"
                                                        << "FT";
        // The mirror image of the rising edge: 2 to 0 fires, -1 is latched, 1 releases, 0 fires
        // again, and after the gap 0 has nothing to fall from.
        QTest::newRow("falling edge") << falling << 1.0 << 0.0 << "2 0 -1 1 0 g0"
                                      << "FTTFTF";
        // There is no tolerance: 0.50001 is already different. The gap changes nothing, since this
        // kind looks at the current value alone.
        QTest::newRow("equal, exact") << TriggerConditionKind::equal << 0.5 << 0.0 << "0.5 0.50001 g0.5"
                                      << "TFT";
        QTest::newRow("greater") << TriggerConditionKind::greater << 1.0 << 0.0 << "1 1.1 u"
                                 << "FTF";
        QTest::newRow("less") << TriggerConditionKind::less << 1.0 << 0.0 << "1 0.9"
                              << "FT";
        QTest::newRow("between, equal bounds") << TriggerConditionKind::between << 1.0 << 1.0 << "0.9 1 1.1"
                                               << "FTF";
        QTest::newRow("between, bounds inclusive") << TriggerConditionKind::between << 1.0 << 2.0 << "1 2 2.1"
                                                   << "TTF";
        // The exact opposite of the between row with the same bounds: the single value 1 is
        // inside, and everything else is outside.
        QTest::newRow("outside, equal bounds") << TriggerConditionKind::outside << 1.0 << 1.0 << "0.9 1 1.1"
                                               << "TFT";
        QTest::newRow("outside, bounds exclusive") << TriggerConditionKind::outside << 1.0 << 2.0 << "1 2 0 3"
                                                   << "FFTT";
    }
    void followsSamples() {
        QFETCH(TriggerConditionKind, kind);
        QFETCH(double, threshold);
        QFETCH(double, upper);
        QFETCH(QString, samples);
        QFETCH(QString, expected);

        ConditionState state = makeConditionState({"ai1", kind, threshold, upper, 0});
        QString results;
        double time = 0.0;
        // The time grows by 0.1 before each step, so the samples arrive in order. Each step adds
        // one letter, so a failed comparison shows which step went wrong.
        for (const QString& step : samples.split(QLatin1Char(' '))) {
            results += updateConditionState(state, parseStep(step, time += 0.1)) ? QLatin1Char('T')
                                                                                 : QLatin1Char('F');
        }
        QCOMPARE(results, expected);
    }

    void keepsItsTimesAcrossResets() {
        ConditionState state = makeConditionState({"ai1", TriggerConditionKind::greater, 1.0, 0.0, 7});
        QCOMPARE(state.group, 7u);
        QVERIFY(state.armed);
        updateConditionState(state, {true, false, 1.0, 2.0});
        // Set by hand so that the gap below has something to clear.
        state.satisfiedSince = 1.0;
        updateConditionState(state, {true, false, 2.0, 3.0});
        QCOMPARE(state.firstSampleTime, std::optional<double>(1.0));
        QCOMPARE(state.lastSampleTime, std::optional<double>(2.0));

        // A gap starts the history again but keeps the time of the latest sample.
        QVERIFY(updateConditionState(state, {true, true, 3.0, 3.0}));
        // The first sample time restarts at the sample after the gap, which itself still meets the
        // condition.
        QCOMPARE(state.firstSampleTime, std::optional<double>(3.0));
        QCOMPARE(state.lastSampleTime, std::optional<double>(3.0));
        // A new state is armed, but one that has gone through a gap is not, even though its
        // condition is met.
        QVERIFY(!state.armed);
        QVERIFY(!state.satisfiedSince);

        // An unusable sample clears everything but the latest sample time.
        QVERIFY(!updateConditionState(state, {false, false, 4.0, 9.0}));
        // The value 9.0 is above the threshold and the previous result was true, so the usable
        // flag alone makes this false. Time 4.0 is not recorded either; the latest sample stays at
        // 3.0.
        QVERIFY(!state.satisfied);
        QVERIFY(!state.previousValue);
        QVERIFY(!state.firstSampleTime);
        QCOMPARE(state.lastSampleTime, std::optional<double>(3.0));

        // Group 0 is turned into group 1, while other numbers such as the 7 above are kept.
        QCOMPARE(makeConditionState({"ai1", TriggerConditionKind::greater, 0.0, 0.0, 0}).group, 1u);
    }

    void validity_data() {
        QTest::addColumn<TriggerConditionKind>("kind");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("upper");
        QTest::addColumn<bool>("valid");

        // A level condition does not use the upper bound, so NaN there does no harm.
        QTest::newRow("level") << TriggerConditionKind::greater << 1.0 << kNaN << true;
        QTest::newRow("infinite threshold") << TriggerConditionKind::greater << kInf << 0.0 << false;
        QTest::newRow("NaN threshold") << TriggerConditionKind::risingEdge << kNaN << 0.0 << false;
        // Equal bounds are a valid range holding a single value.
        QTest::newRow("range, equal bounds") << TriggerConditionKind::between << 1.0 << 1.0 << true;
        QTest::newRow("range, upper below lower") << TriggerConditionKind::outside << 1.0 << 0.5 << false;
        QTest::newRow("range, infinite upper") << TriggerConditionKind::between << 1.0 << kInf << false;
        // Any comparison with NaN is false, so a check that only asks whether upper is below the
        // threshold would let this row through. The bound has to be tested for being finite as
        // well.
        QTest::newRow("range, NaN upper") << TriggerConditionKind::outside << 1.0 << kNaN << false;
    }
    void validity() {
        QFETCH(TriggerConditionKind, kind);
        QFETCH(double, threshold);
        QFETCH(double, upper);
        QFETCH(bool, valid);
        QCOMPARE(isValidTriggerCondition({"", kind, threshold, upper, 1}), valid);
    }
};

QTEST_GUILESS_MAIN(TriggerConditionTest)
#include "test_trigger_condition.moc"
