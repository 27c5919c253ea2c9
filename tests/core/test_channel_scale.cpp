// Applying a channel scale and the scale and channel range tests.
#include "core/channel_descriptor.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace tovrin;

namespace {

// The two points lie on a line of slope 0.01, so expected values can be worked out by hand: 500
// gives 5. The factor of 99 acts as a tripwire, because a table wrongly scaled by it would turn
// 500 into 49500.
ChannelScale tableScale(double offset = 0.0) {
    ChannelScale scale;
    scale.valid = true;
    scale.factor = 99.0; // unused once points exist
    scale.offset = offset;
    scale.points = {{0.0, 0.0}, {1000.0, 10.0}};
    return scale;
}

// Leaves the points empty, which sends applyScale down the factor path: input times factor, plus
// offset.
ChannelScale linearScale(double factor, double offset) {
    ChannelScale scale;
    scale.valid = true;
    scale.factor = factor;
    scale.offset = offset;
    return scale;
}

} // namespace

// Each data table names its setup by a small number, and the test body builds the matching scale
// or channel in a switch. The number in a row and the case label must stay in step; a number
// without a case would silently test a default-constructed object.
class ChannelScaleTest : public QObject {
    Q_OBJECT

private slots:
    void apply_data() {
        QTest::addColumn<int>("scaleKind");
        QTest::addColumn<double>("input");
        QTest::addColumn<double>("expected");
        // 0: points {(0,0),(1000,10)}; 1: same, offset 2; 2: invalid with points;
        // 3: linear 2x+1; 4: points with reference frequency (linear 2x+1)
        QTest::newRow("interpolated") << 0 << 500.0 << 5.0;
        QTest::newRow("on a point") << 0 << 1000.0 << 10.0;
        // Outside the table the end segment is continued rather than clamped: 2000 gives 20, not
        // the last point's 10.
        QTest::newRow("extrapolated above") << 0 << 2000.0 << 20.0;
        QTest::newRow("extrapolated below") << 0 << -1000.0 << -10.0;
        // The offset is added to the interpolated output: 5 + 2 = 7. Added to the input instead,
        // it would give 502 and so 5.02.
        QTest::newRow("offset after interpolation") << 1 << 500.0 << 7.0;
        // An invalid scale hands the input back untouched, even though its points would turn 123
        // into 1.23.
        QTest::newRow("invalid passes through") << 2 << 123.0 << 123.0;
        QTest::newRow("linear") << 3 << 4.0 << 9.0;
        QTest::newRow("reference frequency is linear") << 4 << 4.0 << 9.0;
    }
    void apply() {
        QFETCH(int, scaleKind);
        QFETCH(double, input);
        QFETCH(double, expected);
        ChannelScale scale;
        switch (scaleKind) {
        case 0: scale = tableScale(); break;
        case 1: scale = tableScale(2.0); break;
        // The table is kept and only the flag is cleared, so the row proves that the flag is
        // checked ahead of the points.
        case 2: scale = tableScale(); scale.valid = false; break;
        case 3: scale = linearScale(2.0, 1.0); break;
        // A reference frequency makes factor and offset win over the points: 2 × 4 + 1 = 9.
        // Interpolation would have given 0.04 + 1 = 1.04.
        case 4: scale = tableScale(); scale.factor = 2.0; scale.offset = 1.0; scale.referenceFrequencyHz = 159.2; break;
        }
        QCOMPARE(applyScale(scale, input), expected);
    }

    void multiSegmentTable() {
        ChannelScale scale = tableScale();
        // The slopes are 10, 20 and 30, so a wrongly chosen segment shows in the result. Input 15
        // gives 100 + 5 × 20 = 200, input 40 continues the last segment to 600 + 10 × 30 = 900,
        // and input -10 continues the first one to -100.
        scale.points = {{0, 0}, {10, 100}, {20, 300}, {30, 600}};
        QCOMPARE(applyScale(scale, 15.0), 200.0);
        QCOMPARE(applyScale(scale, 10.0), 100.0); // segment ending at the first point above
        QCOMPARE(applyScale(scale, 40.0), 900.0);
        QCOMPARE(applyScale(scale, -10.0), -100.0);
    }

    // Point tables come from files and recordings: a table that cannot define
    // a line gives NaN instead of reading past the table or dividing by zero.
    void unusableTablesGiveNaN() {
        ChannelScale single = tableScale();
        // One point defines no slope, so even an input equal to that point gives NaN rather than
        // its output of 1.
        single.points = {{5.0, 1.0}};
        QVERIFY(std::isnan(applyScale(single, 5.0)));
        ChannelScale duplicate = tableScale();
        // The first two points share input 0. Input -1 falls to that zero-width segment and has no
        // slope, while 5 lies between (0,5) and (10,10) and still gives 5 + 5 × 0.5 = 7.5. One bad
        // segment does not spoil the rest of the table.
        duplicate.points = {{0.0, 0.0}, {0.0, 5.0}, {10.0, 10.0}};
        QVERIFY(std::isnan(applyScale(duplicate, -1.0)));
        QCOMPARE(applyScale(duplicate, 5.0), 7.5);
        // Without an output range the NaN result is not what decides: the input sits on the only
        // point, and the answer is not over. Setting a range below reverses it.
        QVERIFY(!scaleOverRange(single, 5.0));
        ChannelScale ranged = single;
        ranged.outputRange = 10.0;
        QVERIFY(scaleOverRange(ranged, 5.0)); // NaN is never within range
    }

    void overRange_data() {
        QTest::addColumn<int>("scaleKind");
        QTest::addColumn<double>("input");
        QTest::addColumn<bool>("over");
        // 0: linear, range 10; 1: linear, range 10, offset 1 (zero shift 1);
        // 2: points, no range; 3: linear, no range; 4: invalid with range;
        // 5: reference frequency with range; 6: range with base offset equal to offset
        QTest::newRow("at the range") << 0 << 10.0 << false;
        QTest::newRow("beyond the range") << 0 << 10.5 << true;
        QTest::newRow("negative beyond") << 0 << -10.5 << true;
        QTest::newRow("not finite") << 0 << std::numeric_limits<double>::infinity() << true;
        QTest::newRow("NaN") << 0 << std::numeric_limits<double>::quiet_NaN() << true;
        // Input 10 scales to 11, but the zero shift of 1 is subtracted before the comparison,
        // leaving 10. With 10.5 the remainder is 10.5, which is over.
        QTest::newRow("zero shift taken out") << 1 << 10.0 << false;
        QTest::newRow("zero shift, beyond") << 1 << 10.5 << true;
        // A table without an output range is judged by its input span, here 0 to 1000 with both
        // ends included.
        QTest::newRow("inside the points") << 2 << 500.0 << false;
        QTest::newRow("on the last point") << 2 << 1000.0 << false;
        QTest::newRow("above the points") << 2 << 1000.5 << true;
        QTest::newRow("below the points") << 2 << -0.5 << true;
        QTest::newRow("linear never") << 3 << 1e12 << false;
        QTest::newRow("invalid never") << 4 << 1e12 << false;
        QTest::newRow("reference frequency never") << 5 << 1e12 << false;
        // The offset equals the base offset, so there is no zero shift to take out: 9.5 + 1 = 10.5
        // exceeds 10. Compare the rows of kind 1, where the same offset is a shift.
        QTest::newRow("calibration offset counts") << 6 << 9.5 << true;
    }
    void overRange() {
        QFETCH(int, scaleKind);
        QFETCH(double, input);
        QFETCH(bool, over);
        ChannelScale scale;
        switch (scaleKind) {
        case 0: scale = linearScale(1.0, 0.0); scale.outputRange = 10.0; break;
        case 1: scale = linearScale(1.0, 1.0); scale.outputRange = 10.0; break;
        case 2: scale = tableScale(); break;
        case 3: scale = linearScale(1.0, 0.0); break;
        case 4: scale = linearScale(1.0, 0.0); scale.outputRange = 10.0; scale.valid = false; break;
        case 5: scale = linearScale(1.0, 0.0); scale.outputRange = 10.0; scale.referenceFrequencyHz = 100.0; break;
        case 6: scale = linearScale(1.0, 1.0); scale.baseOffset = 1.0; scale.outputRange = 10.0; break;
        }
        QCOMPARE(scaleOverRange(scale, input), over);
    }

    void channelRange_data() {
        QTest::addColumn<int>("channelKind");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("over");
        // 0: bridge gain 32, limit 2 mV/V; 1: bridge without limit; 2: calculated;
        // 3: voltage input limited to 10 V; 4: voltage without limit; 5: bridge gain 0
        QTest::newRow("bridge at limit code") << 0 << 536870.912 << false;
        QTest::newRow("bridge above limit code") << 0 << 536871.0 << true;
        QTest::newRow("bridge negative above") << 0 << -536871.0 << true;
        QTest::newRow("bridge without limit") << 1 << 8388607.0 << false;
        // A calculated channel ignores the bridge limit that its setup deliberately carries.
        QTest::newRow("calculated never") << 2 << 1e12 << false;
        QTest::newRow("voltage within") << 3 << -10.0 << false;
        QTest::newRow("voltage beyond") << 3 << 10.01 << true;
        QTest::newRow("voltage without limit") << 4 << 1e6 << false;
        // Scaling the limit by a gain of 0 would put it at code 0 and flag every nonzero value;
        // the expected answer is that no limit applies.
        QTest::newRow("bridge gain zero") << 5 << 1e9 << false;
    }
    void channelRange() {
        QFETCH(int, channelKind);
        QFETCH(double, value);
        QFETCH(bool, over);
        ChannelDescriptor channel;
        switch (channelKind) {
        // Input kind and gain are left at their defaults, bridge and 32, which defaultDescriptor
        // pins. Changing either default moves the limit code used in the rows.
        case 0: channel.bridgeLimitMvPerV = 2.0; break;
        case 1: break;
        case 2: channel.calculated = true; channel.bridgeLimitMvPerV = 2.0; break;
        case 3: channel.input = InputKind::voltage; channel.voltageLimit = 10.0; break;
        case 4: channel.input = InputKind::voltage; break;
        case 5: channel.bridgeLimitMvPerV = 2.0; channel.gain = 0; break;
        }
        QCOMPARE(channelOverRange(channel, value), over);
    }

    // Guards the defaults that other tests lean on without setting them. The scale starts invalid
    // with factor 1, so a fresh channel passes raw values through.
    void defaultDescriptor() {
        const ChannelDescriptor channel;
        QCOMPARE(channel.input, InputKind::bridge);
        QVERIFY(channel.simulated);
        QVERIFY(sameSampleRate(channel.rate, {4800, 1}));
        QCOMPARE(channel.gain, std::uint16_t(32));
        QVERIFY(!channel.scale.valid);
        QCOMPARE(channel.scale.factor, 1.0);
        QCOMPARE(channel.bridgeType, BridgeType::full);
        QVERIFY(!channel.measurementType && !channel.physicalQuantity && !channel.deviceElectrical);
    }
};

QTEST_APPLESS_MAIN(ChannelScaleTest)
#include "test_channel_scale.moc"
