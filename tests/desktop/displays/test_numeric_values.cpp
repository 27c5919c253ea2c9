// Numeric cards' values: the formats of the twelve display types, the cards
// that are due on a steady refresh, over-range marks, activity badges,
// captions, units and colours, on a deck driven by a hand-moved clock and a
// recording statistics provider.
#include "core/language.h"
#include "core/sample_flags.h"
#include "desktop/displays/display_settings_button.h"
#include "desktop/displays/numeric_card_widgets.h"
#include "desktop/displays/numeric_value_format.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "numeric_fixture.h"
#include "waveform_fixture.h"

#include <QFrame>
#include <QMainWindow>
#include <QSettings>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace numericfixture;

namespace {

// The minus sign U+2212, not the ASCII hyphen; a comparison with "-" would fail.
const QString kMinus = QStringLiteral("\u2212");

// True for exactly QFont::Bold; a half-bold font does not count.
bool isBold(const QLabel* label) {
    return label->font().weight() == QFont::Bold;
}

// Every card shows channel AI1 in the given types.
QJsonObject cardsOf(const std::vector<int>& types, int intervalMs = 100) {
    // One card per type in the given order, so the card at index i shows types[i]. The shared
    // interval defaults to 100 ms.
    QJsonArray cards;
    for (const int type : types) {
        cards.append(cardJson("AI1", type, intervalMs));
    }
    return layoutJson(cards);
}

// Where a label's text lands inside the card frame that holds it: right-
// aligned in the label, as wide as its widest line.
QRect inkRect(const QLabel& label, const QFrame& card) {
    // Measures with the label's own font and takes the widest line, since a value may hold a line
    // break, as the binary format does.
    const QFontMetrics metrics(label.font());
    int widest = 0;
    for (const QString& line : label.text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const QRect inCard(label.mapTo(&card, QPoint(0, 0)), label.size());
    // QRect::right() is left + width - 1, hence the + 1. A label at 20 that is 100 wide has
    // right() 119; text 30 wide then starts at 90. Text wider than the label starts left of it,
    // which is how the callers notice an overflow.
    return QRect(inCard.right() + 1 - widest, inCard.top(), widest, inCard.height());
}

} // namespace

// The tests feed snapshots to a DeckRig and read the labels back. Time passes when a test calls
// advanceMs(), window figures come from rig.statistics, and rig.calls lists the requests made to
// the provider, so refreshes can be counted without waiting.
class NumericValuesTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsFolder_;

private slots:
    // Runs before the first init(), whose clear() depends on it.
    void initTestCase() { fixture::usePrivateSettings(settingsFolder_); }
    // Live decks load stored layouts, so settings left by an earlier test could replace the
    // default cards that several tests count on.
    void init() {
        setTheme(Theme::Light, false);
        QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement")).clear();
    }

    // The sign is a field of its own, a space when there is none to show, so the value text never
    // carries a minus here.
    void formats_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("rawAllowed");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Minus zero compares equal to zero, so the expected sign can only come from the sign bit
        // and not from x < 0.
        QTest::newRow("negative zero") << -0.0 << 0 << 3 << true << kMinus << "0.000";
        QTest::newRow("rounded negative") << -12.3456 << 1 << 2 << true << kMinus << "12.35";
        // A half is expected to round up to 3; rounding half to even would give 2.
        QTest::newRow("no decimals") << 2.5 << 5 << 0 << true << " " << "3";
        QTest::newRow("not a number") << nan << 0 << 3 << true << " " << "无效";
        // A value that is not finite shows a word, and the minus of minus infinity is dropped with
        // the digits.
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << 2 << 3 << true << " " << "无效";
        QTest::newRow("hex 255") << 255.0 << 10 << 3 << true << " " << "000000FF";
        // Raw formats show the 32-bit two's complement pattern, so -1 has all bits set and no
        // separate sign.
        QTest::newRow("hex -1") << -1.0 << 10 << 3 << true << " " << "FFFFFFFF";
        // The lowest 32-bit integer is still accepted. 2147483648, two rows on, is one more than
        // the highest and is refused, although its bits would fit an unsigned number.
        QTest::newRow("hex lowest") << -2147483648.0 << 10 << 3 << true << " " << "80000000";
        QTest::newRow("hex fraction") << 2.5 << 10 << 3 << true << " " << "不适用";
        QTest::newRow("hex beyond 32 bits") << 2147483648.0 << 10 << 3 << true << " " << "不适用";
        // The same 255 as above, refused because rawAllowed is false: a calculated channel has no
        // raw value to show.
        QTest::newRow("hex calculated channel") << 255.0 << 10 << 3 << false << " " << "不适用";
        // The 32 bits are split into two lines of 16, high half first; 5 is 101 at the end of the
        // second line.
        QTest::newRow("binary on two lines") << 5.0 << 11 << 3 << true << " "
                                             << "0000000000000000\n0000000000000101";
        // 3725.25 s is 1 h (3600), 2 min (120) and 5.25 s.
        QTest::newRow("time") << 3725.25 << 9 << 3 << true << " " << "01:02:05.250";
        // 360000 s is exactly 100 hours. The hour field grows to three digits; it neither wraps at
        // 24 nor stops at 99.
        QTest::newRow("time beyond 99 hours") << 360000.0 << 9 << 3 << true << " " << "100:00:00.000";
    }
    void formats() {
        QFETCH(double, x);
        QFETCH(int, type);
        QFETCH(int, decimals);
        QFETCH(bool, rawAllowed);
        const NumericValueText text = formatNumericValue(x, type, decimals, rawAllowed);
        QTEST(text.sign, "sign");
        QTEST(text.value, "value");
    }

    // Checks the deck before any update: three cards that follow the selection, built without
    // reading or writing a setting. The second rig argument turns on the precision look, which has
    // the activity badges.
    void defaultCardsFollowTheSelection() {
        DeckRig rig(false, true);
        const std::vector<NumericCard>& cards = rig.deck->cards();
        QCOMPARE(cards.size(), std::size_t(3));
        const NumericDisplayType types[3] = {Current, Maximum, Rms};
        for (std::size_t i = 0; i < 3; ++i) {
            QVERIFY(cards[i].channel.isEmpty());
            QCOMPARE(cards[i].type, types[i]);
            QCOMPARE(cards[i].intervalMs, 100);
            QCOMPARE(cards[i].decimals, 3);
            QCOMPARE(QSize(cards[i].width, cards[i].height), QSize(280, 100));
            QVERIFY(rig.label(QStringLiteral("numericActivity_%1").arg(i)) != nullptr);
        }
        // The first card's value label is found as "currentReading"; numbered names are used from
        // the second card on.
        QCOMPARE(rig.label("currentReading"), cards[0].valueLabel);
        QCOMPARE(rig.label("numericValue_1"), cards[1].valueLabel);
        QCOMPARE(rig.caption(1), QStringLiteral("最大值"));
        QVERIFY(QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement")).allKeys().isEmpty());

        // A deck without the precision look has no badge labels at all, so code that looks them up
        // must expect null.
        DeckRig plain;
        QVERIFY(plain.label("numericActivity_0") == nullptr);
    }

    // A status for AI1 is present, yet with nothing selected a following card must not fall back
    // to it. It shows a dash, no unit and the grey of an unavailable channel.
    void emptySelectionShowsAnUnavailableChannel() {
        DeckRig rig;
        rig.update(snapshotOf({status("AI1", 1.0)}), {bridge("AI1")}, "");
        QCOMPARE(rig.caption(0), QStringLiteral("通道不可用 · 实时值 · 每0.1秒"));
        QCOMPARE(rig.value(0), QStringLiteral("—"));
        QCOMPARE(rig.deck->cards()[0].unitLabel->text(), QString());
        QCOMPARE(rig.deck->cards()[0].valueLabel->styleSheet(), QStringLiteral("color:#687381;"));
    }

    // Calls come every 33 ms and the interval is 100 ms. The fourth call is at 99 ms and still too
    // early, the fifth at 132 ms refreshes. The next refresh is counted from there: 231 ms is 99
    // later, 264 ms is due. Hence the values of calls 0, 4 and 8.
    void aCardRefreshesAtItsOwnInterval() {
        DeckRig rig;
        const std::vector<ChannelDescriptor> channels = {bridge("AI1")};
        QStringList shown;
        for (int call = 0; call < 9; ++call) {
            ChannelLiveStatus live = status("AI1", call);
            live.windowMaximum = 10.0 + call;
            rig.update(snapshotOf({live}), channels, "AI1");
            shown << rig.value(0);
            rig.advanceMs(33);
        }
        QCOMPARE(shown, QStringList({"0.000", "0.000", "0.000", "0.000", "4.000", "4.000", "4.000", "4.000",
                                     "8.000"}));
        // The maximum and RMS cards ask for their 0.1 s window at each refresh.
        QCOMPARE(rig.calls.size(), std::size_t(6));
        for (const ProviderCall& call : rig.calls) {
            QCOMPARE(call.id, std::string("AI1"));
            QCOMPARE(call.seconds, 0.1);
        }
    }

    // Each row alters one thing compared with the first update: the force argument, the selection,
    // the channel list or the running flag.
    void everyCardIsDueAfterAChange_data() {
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("extraChannel");
        QTest::addColumn<bool>("running");
        QTest::newRow("forced") << true << "AI1" << false << true;
        QTest::newRow("new selection") << false << "AI2" << false << true;
        QTest::newRow("changed list") << false << "AI1" << true << true;
        QTest::newRow("running flag") << false << "AI1" << false << false;
    }
    void everyCardIsDueAfterAChange() {
        QFETCH(bool, force);
        QFETCH(QString, selection);
        QFETCH(bool, extraChannel);
        QFETCH(bool, running);
        DeckRig rig;
        std::vector<ChannelDescriptor> channels = {bridge("AI1"), bridge("AI2")};
        rig.update(snapshotOf({status("AI1", 1.0), status("AI2", 2.0)}), channels, "AI1");
        // 33 ms is well short of the 100 ms interval, so without the change under test the second
        // update would leave the old values standing.
        rig.advanceMs(33);
        // Forgets the requests of the first update, so the count at the end belongs to the second
        // one.
        rig.calls.clear();
        if (extraChannel) {
            channels.push_back(iepe("AI3"));
        }
        rig.update(snapshotOf({status("AI1", 5.0), status("AI2", 6.0)}, running), channels,
                   selection.toStdString(), force);
        // The cards follow the selection, so the row that selects AI2 expects that channel's
        // 6.000.
        QCOMPARE(rig.value(0), selection == "AI1" ? QStringLiteral("5.000") : QStringLiteral("6.000"));
        // One request each from the maximum and the RMS card, which shows that the change made
        // those due too and not just the first.
        QCOMPARE(rig.calls.size(), std::size_t(2));
    }

    // An over-range sample must not wait for the card's interval. At 5000 ms the card is far from
    // due after 33 ms, yet it has to show 12.500 and the mark at once, and lose the mark just as
    // quickly.
    void currentCardMarksOverRangeAtTheNextCall() {
        DeckRig rig;
        const std::vector<ChannelDescriptor> channels = {bridge("AI1")};
        QVERIFY(rig.load(cardsOf({Current}, 5000), channels));
        rig.update(snapshotOf({status("AI1", 1.0)}), channels, "AI1");
        rig.advanceMs(33);
        ChannelLiveStatus over = status("AI1", 12.5);
        over.flags = SampleFlags::overRange;
        rig.update(snapshotOf({over}), channels, "AI1");
        // The reference is used again after the next update. That holds because the channel list
        // stays the same there and the cards are not rebuilt.
        const NumericCard& card = rig.deck->cards()[0];
        QCOMPARE(card.valueLabel->text(), QStringLiteral("12.500"));
        QCOMPARE(card.valueLabel->styleSheet(), QStringLiteral("color:#bf2026;"));
        QCOMPARE(card.unitLabel->styleSheet(), QStringLiteral("color:#bf2026;"));
        QVERIFY(isBold(card.valueLabel));
        // The frame's tooltip carries the mark alone, the value's tooltip adds the number on a
        // second line.
        QCOMPARE(card.cardFrame->toolTip(), QStringLiteral("⚠ 超量程"));
        QCOMPARE(card.valueLabel->toolTip(), QStringLiteral("⚠ 超量程\n12.500"));

        rig.advanceMs(33);
        // Again only 33 ms later: colour and weight return to normal without waiting for the
        // interval.
        rig.update(snapshotOf({status("AI1", 2.0)}), channels, "AI1");
        QCOMPARE(card.valueLabel->styleSheet(), QStringLiteral("color:#3876ce;"));
        QVERIFY(!isBold(card.valueLabel));
    }

    // Each type has its own source for the mark. Window statistics use the flags delivered with
    // the figures, run extremes use the status's alarm memory, and time and raw values have none.
    void overRangeMarkSources_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("providerInstalled");
        QTest::addColumn<std::uint8_t>("statisticsFlags");
        QTest::addColumn<std::uint32_t>("statusFlags");
        QTest::addColumn<bool>("alarmSeen");
        QTest::addColumn<bool>("marked");
        QTest::newRow("window statistic flag") << 5 << true << std::uint8_t(1) << 0u << false << true;
        // Only the lowest bit means over range; 2 sets another bit and must not mark the card.
        QTest::newRow("window statistic, other bit") << 5 << true << std::uint8_t(2) << 0u << false << false;
        // All the possible sources are set here, yet a window card without a provider stays
        // unmarked.
        QTest::newRow("without provider never") << 5 << false << std::uint8_t(1) << SampleFlags::overRange << true
                                                << false;
        QTest::newRow("run extreme alarm") << 7 << true << std::uint8_t(0) << 0u << true << true;
        // The flag describes the latest block, while the extreme may be much older, so it says
        // nothing about this card.
        QTest::newRow("run extreme ignores the block flag") << 8 << true << std::uint8_t(0)
                                                            << SampleFlags::overRange << false << false;
        QTest::newRow("time never") << 9 << true << std::uint8_t(1) << SampleFlags::overRange << true << false;
        QTest::newRow("raw never") << 10 << true << std::uint8_t(1) << SampleFlags::overRange << true << false;
    }
    void overRangeMarkSources() {
        QFETCH(int, type);
        QFETCH(bool, providerInstalled);
        QFETCH(std::uint8_t, statisticsFlags);
        QFETCH(std::uint32_t, statusFlags);
        QFETCH(bool, alarmSeen);
        QFETCH(bool, marked);
        DeckRig rig;
        if (!providerInstalled) {
            // Taken away before the layout is loaded, so that no refresh in this test can reach
            // the provider.
            rig.deck->statisticsProvider = nullptr;
        }
        WindowStatistics figures;
        // A count above zero is needed: with 0 the window is treated as empty and the card shows a
        // dash.
        figures.count = 10;
        figures.maximum = 3.0;
        figures.flags = statisticsFlags;
        rig.statistics["AI1"] = figures;
        QVERIFY(rig.load(cardsOf({type}), {bridge("AI1")}));
        ChannelLiveStatus live = status("AI1", 1.0);
        live.flags = statusFlags;
        live.rangeAlarmSeen = alarmSeen;
        rig.update(snapshotOf({live}), {bridge("AI1")}, "AI1");
        // Reads the card's own state, so the result does not depend on colours or the theme.
        QCOMPARE(rig.deck->cards()[0].overRangeShown, marked);
    }

    // The same quantity is given different numbers in the statistics and in the status, so the
    // text reveals which source was used: a maximum of 7 comes from the provider, 4 from the
    // status.
    void valuesFromStatisticsOrTheStatus_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("providerInstalled");
        QTest::addColumn<QString>("value");
        QTest::newRow("maximum from the provider") << 5 << true << "7.000";
        // Not a figure of its own: the maximum 7 less the minimum -2 gives 9.
        QTest::newRow("peak-to-peak from the provider") << 6 << true << "9.000";
        QTest::newRow("AC RMS is the standard deviation") << 3 << true << "0.500";
        QTest::newRow("maximum from the status without provider") << 5 << false << "4.000";
        // Run extremes come from the status even when a provider is there. The minimum is -1.5;
        // its minus goes to the sign label, so the value reads 1.500.
        QTest::newRow("run minimum from the status") << 8 << true << "1.500";
    }
    void valuesFromStatisticsOrTheStatus() {
        QFETCH(int, type);
        QFETCH(bool, providerInstalled);
        DeckRig rig;
        if (!providerInstalled) {
            rig.deck->statisticsProvider = nullptr;
        }
        WindowStatistics figures;
        figures.count = 10;
        figures.minimum = -2.0;
        figures.maximum = 7.0;
        figures.standardDeviation = 0.5;
        rig.statistics["AI1"] = figures;
        QVERIFY(rig.load(cardsOf({type}), {bridge("AI1")}));
        ChannelLiveStatus live = status("AI1", 1.0);
        live.windowMaximum = 4.0;
        live.minimum = -1.5;
        rig.update(snapshotOf({live}), {bridge("AI1")}, "AI1");
        QTEST(rig.value(0), "value");
        QCOMPARE(rig.sign(0), type == 8 ? kMinus : QStringLiteral(" "));
        // Window types ask the provider once, if it exists. The run minimum must not ask, as its
        // figure covers the whole run and not a window.
        QCOMPARE(rig.calls.size(), std::size_t(providerInstalled && type <= 6 ? 1 : 0));
    }

    // Four cards, four reasons for having no number: a notice, an empty window, a channel without
    // samples and a value that is not a number. The first and last read as invalid, the two in the
    // middle as a dash, because there nothing has arrived yet.
    void missingDataTexts() {
        DeckRig rig;
        WindowStatistics empty;
        empty.count = 0;
        rig.statistics["AI2"] = empty;
        const std::vector<ChannelDescriptor> channels = {bridge("AI1"), bridge("AI2"), bridge("AI3"), bridge("AI4")};
        QVERIFY(rig.load(layoutJson({cardJson("AI1"), cardJson("AI2", 1), cardJson("AI3"), cardJson("AI4", 0)}),
                         channels));
        ChannelLiveStatus noticed = status("AI1", 1.0);
        // A notice outranks the value: 1.0 is present but not shown. The notice text itself goes
        // to the tooltips of the label and the frame.
        noticed.notice = "传感器未连接";
        ChannelLiveStatus invalid = status("AI4", std::numeric_limits<double>::quiet_NaN());
        rig.update(snapshotOf({noticed, status("AI2", 1.0), status("AI3", 1.0, 0), invalid}), channels, "AI1");
        QCOMPARE(rig.value(0), QStringLiteral("无效"));
        QCOMPARE(rig.deck->cards()[0].valueLabel->toolTip(), QStringLiteral("传感器未连接"));
        QCOMPARE(rig.deck->cards()[0].cardFrame->toolTip(), QStringLiteral("传感器未连接"));
        QCOMPARE(rig.value(1), QStringLiteral("—"));
        QCOMPARE(rig.value(2), QStringLiteral("—"));
        QCOMPARE(rig.value(3), QStringLiteral("无效"));
        // NaN can carry a sign bit, so the blank sign has to be ensured separately.
        QCOMPARE(rig.sign(3), QStringLiteral(" "));
    }

    // The value area grows with the longest integer part seen and does not shrink again, so the
    // layout does not jitter when a value moves between 5 and 1234.
    void valueAreaKeepsItsWidth() {
        DeckRig rig;
        const std::vector<ChannelDescriptor> channels = {bridge("AI1")};
        QVERIFY(rig.load(cardsOf({Current}), channels));
        rig.update(snapshotOf({status("AI1", 0.5)}), channels, "AI1");
        const QWidget* row = rig.deck->cards()[0].valueRow;
        const int narrow = row->width();
        // One full interval, which makes the card due; with less the old text would remain and the
        // width would not be tested.
        rig.advanceMs(100);
        rig.update(snapshotOf({status("AI1", 1234.5)}), channels, "AI1");
        QCOMPARE(rig.value(0), QStringLiteral("1234.500"));
        // 1234.5 has four digits before the point; that count, not the text width, is what the
        // card remembers.
        QCOMPARE(rig.deck->cards()[0].reservedDigits, 4);
        const int wide = row->width();
        QVERIFY(wide > narrow);
        rig.advanceMs(100);
        rig.update(snapshotOf({status("AI1", 5.0)}), channels, "AI1");
        QCOMPARE(rig.value(0), QStringLiteral("5.000"));
        // Only one digit is shown now, but the room for four is kept.
        QCOMPARE(row->width(), wide);
        // A new selection lets a following card shrink again.
        QVERIFY(rig.load(layoutJson({cardJson()}), {bridge("AI1"), bridge("AI2")}));
        rig.update(snapshotOf({status("AI1", 1234.5), status("AI2", 1.0)}), {bridge("AI1"), bridge("AI2")}, "AI1");
        QCOMPARE(rig.deck->cards()[0].reservedDigits, 4);
        // The same statuses with AI2 selected: the card now shows 1.0, and the digits reserved for
        // AI1 are forgotten.
        rig.update(snapshotOf({status("AI1", 1234.5), status("AI2", 1.0)}), {bridge("AI1"), bridge("AI2")}, "AI2");
        QCOMPARE(rig.deck->cards()[0].reservedDigits, 1);
    }

    // A caption joins the channel label, the type, a word on the period for run extremes, and the
    // interval. The period and the wording for a single value differ between a live deck and a
    // replay.
    void captionsAndUnits_data() {
        QTest::addColumn<bool>("replay");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("unit");
        QTest::newRow("live run maximum") << false << "AI1" << 7 << 100 << "桥路 AI1 · 整段最大值 · 本次采集 · 0.1秒"
                                          << "kN";
        // The extreme covers the whole record on a replay, where the live deck speaks of the
        // current acquisition.
        QTest::newRow("replay run minimum") << true << "AI1" << 8 << 100
                                            << "桥路 AI1 · 整段最小值 · 整段记录 · 0.1秒" << "kN";
        // The interval is printed in seconds without trailing zeros: 2500 ms becomes 2.5 and 60000
        // ms becomes 60.
        QTest::newRow("interval 2.5 s") << false << "AI2" << 2 << 2500 << "IEPE AI2 · RMS · 2.5秒" << "g";
        QTest::newRow("sixty seconds") << false << "AI2" << 3 << 60000 << "IEPE AI2 · AC RMS · 60秒" << "g";
        // A clock text carries its own units.
        QTest::newRow("time") << false << "AI1" << 9 << 100 << "桥路 AI1 · 采集时间 · 0.1秒" << "";
        // Raw values are shown unscaled, so the unit is "raw" and not the channel's kN.
        QTest::newRow("raw") << false << "AI1" << 10 << 100 << "桥路 AI1 · 十六进制·原始值 · 0.1秒" << "raw";
        // "不适用" is no number, so it takes no unit.
        QTest::newRow("raw of a calculated channel")
            << false << "calc" << 11 << 100 << "计算 calc · 二进制·原始值 · 0.1秒" << "";
        // A channel without a scale is measured in counts.
        QTest::newRow("unscaled") << false << "AI9" << 0 << 100 << "未标定 AI9 · 实时值 · 每0.1秒" << "count";
        // A single value says how often it is taken; on a replay it is the
        // value at the cursor.
        QTest::newRow("live value every 0.5 s") << false << "AI1" << 0 << 500 << "桥路 AI1 · 实时值 · 每0.5秒" << "kN";
        QTest::newRow("replay value at the cursor")
            << true << "AI1" << 0 << 100 << "桥路 AI1 · 光标处值 · 每0.1秒" << "kN";
    }
    void captionsAndUnits() {
        QFETCH(bool, replay);
        QFETCH(QString, channel);
        QFETCH(int, type);
        QFETCH(int, intervalMs);
        DeckRig rig(replay);
        const std::vector<ChannelDescriptor> channels = {bridge("AI1"), iepe("AI2"), calculated("calc"),
                                                         unscaled("AI9")};
        QVERIFY(rig.load(layoutJson({cardJson(channel, type, intervalMs)}), channels));
        // The card names its channel, so the selected AI1 has no influence; the status must be
        // that of the channel under test.
        rig.update(snapshotOf({status(channel.toStdString(), 1.0)}), channels, "AI1");
        QTEST(rig.caption(0), "caption");
        // The tooltip repeats the full caption, which helps where the card is too narrow for it.
        QCOMPARE(rig.deck->cards()[0].caption->toolTip(), rig.caption(0));
        QTEST(rig.deck->cards()[0].unitLabel->text(), "unit");
    }

    // The badge depends on the deck and the selected channel. A replay shows the snapshot text
    // even with the running flag set and the simulated AI2 selected, so that case has to be
    // decided first.
    void activityBadges_data() {
        QTest::addColumn<bool>("replay");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("style");
        QTest::newRow("real channel running") << false << true << "AI1" << "↗ 采集中" << "color:#1e7a5c;font-size:11px;";
        QTest::newRow("simulated channel running") << false << true << "AI2" << "↗ 模拟采集中"
                                                   << "color:#1e7a5c;font-size:11px;";
        QTest::newRow("stopped") << false << false << "AI1" << "● 采集停止" << "color:#646c78;font-size:11px;";
        QTest::newRow("replay") << true << true << "AI2" << "记录快照" << "color:#646c78;font-size:11px;";
    }
    // The default cards follow the selection, which is how the choice between AI1 and AI2 reaches
    // the badge.
    void activityBadges() {
        QFETCH(bool, replay);
        QFETCH(bool, running);
        QFETCH(QString, selection);
        DeckRig rig(replay, true);
        rig.update(snapshotOf({status("AI1", 1.0), status("AI2", 1.0)}, running), {bridge("AI1"), iepe("AI2")},
                   selection.toStdString());
        QTEST(rig.label("numericActivity_0")->text(), "badge");
        QTEST(rig.label("numericActivity_0")->styleSheet(), "style");
    }

    // Badges are updated on each call, independently of the cards' intervals, so a fault becomes
    // visible at once while the numbers stay as they were.
    void failureTurnsEveryBadgeAtOnce() {
        DeckRig rig(false, true);
        const std::vector<ChannelDescriptor> channels = {bridge("AI1")};
        rig.update(snapshotOf({status("AI1", 1.0)}), channels, "AI1");
        rig.advanceMs(33); // no card is due
        AcquisitionSnapshot failed = snapshotOf({status("AI1", 2.0)});
        failed.failureText = "串口断开";
        // Emptied so that the check below proves the failed snapshot caused no card to refresh.
        rig.calls.clear();
        rig.update(failed, channels, "AI1");
        QVERIFY(rig.calls.empty());
        // Still the value of the first update; 2.0 arrived before the card was due.
        QCOMPARE(rig.value(0), QStringLiteral("1.000"));
        for (int i = 0; i < 3; ++i) {
            const QLabel* badge = rig.label(QStringLiteral("numericActivity_%1").arg(i));
            QCOMPARE(badge->text(), QStringLiteral("● 采集异常"));
            QCOMPARE(badge->styleSheet(), QStringLiteral("color:#bf2026;font-size:11px;"));
        }
    }

    // Follows the colour of a card through three stages: the palette, an empty colour map and a
    // map with one entry. Over-range red has priority over each of them for sign and value, but
    // not for the caption.
    void curveColours() {
        DeckRig rig(true); // keeps its cards when a channel leaves
        const std::vector<ChannelDescriptor> channels = {bridge("AI1"), bridge("AI2")};
        // The fourth card names a channel that later leaves the list.
        QVERIFY(rig.load(layoutJson({cardJson("AI1"), cardJson("AI1", 1), cardJson("AI2"), cardJson("AI7")}),
                         {bridge("AI1"), bridge("AI2"), bridge("AI7")}));
        WindowStatistics flagged;
        // The lowest flag bit marks AI1's window card, the second one. The first card shows the
        // current value, takes its mark from the status and stays unmarked.
        flagged.count = 10;
        flagged.flags = 1;
        rig.statistics["AI1"] = flagged;
        // AI7 is missing from this list, which turns the fourth card into one with an unavailable
        // channel.
        rig.update(snapshotOf({status("AI1", 1.0), status("AI2", 1.0)}), channels, "AI1");
        const std::vector<NumericCard>& cards = rig.deck->cards();
        QCOMPARE(cards[0].valueLabel->styleSheet(), QStringLiteral("color:#3876ce;"));
        QCOMPARE(cards[2].valueLabel->styleSheet(), QStringLiteral("color:#33846d;"));
        QCOMPARE(cards[3].valueLabel->styleSheet(), QStringLiteral("color:#687381;"));
        QCOMPARE(cards[3].caption->styleSheet(), QStringLiteral("color:#687381;"));

        // An empty map must leave the palette colours in place.
        CurveColorMap same;
        rig.deck->setCurveColors(same);
        QCOMPARE(cards[0].caption->styleSheet(), QStringLiteral("color:#3876ce;"));

        CurveColorMap map{{"AI1", QColor("#123456")}};
        rig.deck->setCurveColors(map);
        // Both cards show AI1 and get the new caption colour, but only the unmarked first one uses
        // it for its sign; the second keeps the red.
        for (const std::size_t i : {std::size_t(0), std::size_t(1)}) {
            QCOMPARE(cards[i].caption->styleSheet(), QStringLiteral("color:#123456;"));
            QCOMPARE(cards[i].signLabel->styleSheet(),
                     i == 0 ? QStringLiteral("color:#123456;") : QStringLiteral("color:#bf2026;"));
        }
        QCOMPARE(cards[0].valueLabel->styleSheet(), QStringLiteral("color:#123456;"));
        QCOMPARE(cards[1].valueLabel->styleSheet(), QStringLiteral("color:#bf2026;"));
        // AI2 has no entry in the map and stays with its palette colour.
        QCOMPARE(cards[2].valueLabel->styleSheet(), QStringLiteral("color:#33846d;"));
    }

    // A status text is wider than the digit pattern the value area is sized
    // for; it must still show whole, without a unit, on the smallest card.
    void statusTextsFitTheSmallestCard_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expected"); // in the language
        // Each entry holds the state's name and the expected text in Chinese and in English.
        // Crossed with the two languages that makes twelve rows.
        const std::vector<std::tuple<const char*, const char*, const char*>> states = {
            {"notice", "无效", "Invalid"},
            {"not a number", "无效", "Invalid"},
            {"no samples", "—", "—"},
            {"empty window", "—", "—"},
            {"raw of a calculated channel", "不适用", "N/A"},
            {"time not a number", "无效", "Invalid"},
        };
        for (const auto& [state, chinese, english] : states) {
            QTest::addRow("zh_CN, %s", state) << "zh_CN" << state << chinese;
            QTest::addRow("en, %s", state) << "en" << state << english;
        }
    }
    // Brings about one of the six states, loads a card of the smallest width and checks both the
    // text and where it lands.
    void statusTextsFitTheSmallestCard() {
        QFETCH(QString, language);
        QFETCH(QString, state);
        installLanguage(QCoreApplication::instance(), language);
        DeckRig rig(false, true, 300);
        // Set up for each state, but it matters only to the mean card; the other types used here
        // do not read window statistics.
        WindowStatistics empty;
        empty.count = 0;
        rig.statistics["AI1"] = empty;
        int type = Current;
        std::string id = "AI1";
        ChannelLiveStatus live = status("AI1", 1.0);
        if (state == "notice") {
            live.notice = "传感器未连接";
        } else if (state == "not a number") {
            live.lastValue = std::numeric_limits<double>::quiet_NaN();
        } else if (state == "no samples") {
            live.samples = 0;
        } else if (state == "empty window") {
            type = Mean;
        } else if (state == "raw of a calculated channel") {
            type = RawHex;
            id = "calc";
            live.id = id;
        } else {
            // The remaining state, a time that is not a number. The clock text is taken from
            // lastTime, and infinity cannot be split into hours and minutes.
            type = AcquisitionTime;
            live.lastTime = std::numeric_limits<double>::infinity();
        }
        QJsonObject card = cardJson(QString::fromStdString(id), type);
        // 200 is the smallest width the layout reader accepts; 199 is rejected.
        card.insert(QStringLiteral("width"), 200);
        const std::vector<ChannelDescriptor> channels = {bridge("AI1"), calculated("calc")};
        QVERIFY(rig.load(layoutJson({card}), channels));
        rig.update(snapshotOf({live}), channels, "AI1");
        // Label positions are valid only after the deck has been shown and its layout events have
        // run.
        rig.deck->show();
        QCoreApplication::processEvents();
        // The labels keep the text the update gave them, so the language can go back before the
        // checks, any of which may end the test early.
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));

        const NumericCard& shown = rig.deck->cards()[0];
        QTEST(shown.valueLabel->text(), "expected");
        // None of these texts is a number, and an empty unit also leaves them more room.
        QCOMPARE(shown.unitLabel->text(), QString());
        // Uses the position of the text and not of the label, because a label can fit the card
        // while its text is cut off.
        const QRect ink = inkRect(*shown.valueLabel, *shown.cardFrame);
        QVERIFY2(shown.cardFrame->rect().contains(ink),
                 qPrintable(QStringLiteral("text at %1..%2 in a card %3 wide")
                                .arg(ink.left())
                                .arg(ink.right())
                                .arg(shown.cardFrame->width())));
        // The text starts inside its label and the label inside the value row.
        QVERIFY(ink.left() >= shown.valueLabel->mapTo(shown.cardFrame, QPoint(0, 0)).x());
        // Completes the chain: text within label, label within value row. A label reaching past
        // the row would be clipped by it.
        QVERIFY(shown.valueRow->rect().contains(shown.valueLabel->geometry()));
    }

    // The main window sheet styles every label; the caption still ends
    // before the edit button.
    void captionsStayClearOfTheEditButton_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Theme>("theme");
        QTest::newRow("zh_CN light") << "zh_CN" << Theme::Light;
        QTest::newRow("en light") << "en" << Theme::Light;
        QTest::newRow("en dark") << "en" << Theme::Dark;
    }
    // Puts the deck into a real main window, since the sheet set there applies to its labels and
    // can change fonts and margins, and so the room a caption needs.
    void captionsStayClearOfTheEditButton() {
        QFETCH(QString, language);
        QFETCH(Theme, theme);
        installLanguage(QCoreApplication::instance(), language);
        setTheme(theme, false);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        DeckRig rig(false, true, 640);
        const std::vector<ChannelDescriptor> channels = {bridge("AI1", "Supply voltage"), bridge("AI2")};
        // Chosen for long captions: a named channel with a raw type in one card, a run extreme
        // with its extra words in the other.
        QVERIFY(rig.load(layoutJson({cardJson("AI1", RawHex, 2500), cardJson("AI2", RunMaximum, 60000)}), channels));
        // The window takes ownership of its central widget, so the rig has to give up the deck
        // first or it would be deleted twice. From here on the rig has no deck, and the update
        // below goes to the widget directly.
        window.setCentralWidget(rig.deck.release());
        window.resize(640, 400);
        window.show();
        auto* deck = static_cast<NumericDeck*>(window.centralWidget());
        // Forced, so that the captions are written whether or not a card is due.
        deck->updateNumericValues(snapshotOf({status("AI1", 1.0), status("AI2", 2.0)}), channels, "AI1", true);
        flushDeferredDeletes();
        QCoreApplication::processEvents();
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        for (const NumericCard& card : deck->cards()) {
            const QRect caption(card.caption->mapTo(card.cardFrame, QPoint(0, 0)), card.caption->size());
            // Where the text itself ends: the label's left edge, its inner margin and the width of
            // the text. This is checked apart from the label's edge, as a text can be wider than
            // its label.
            const int textRight = caption.left() + card.caption->contentsRect().left() +
                                  card.caption->fontMetrics().horizontalAdvance(card.caption->text());
            QVERIFY2(textRight < card.editButton->geometry().left(),
                     qPrintable(QStringLiteral("%1 ends at %2, the button starts at %3")
                                    .arg(card.caption->text())
                                    .arg(textRight)
                                    .arg(card.editButton->geometry().left())));
            // The label must end before the button as well; otherwise the two would overlap even
            // with a short text.
            QVERIFY(caption.right() < card.editButton->geometry().left());
        }
    }

    // A theme switch changes a badge's colour, never what it says.
    void badgesKeepTheirStateAcrossThemeSwitches_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<Theme>("theme"); // switched to
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        QTest::newRow("fault to dark") << "fault" << Theme::Dark << "● 采集异常" << "#f87171";
        QTest::newRow("fault to light") << "fault" << Theme::Light << "● 采集异常" << "#bf2026";
        QTest::newRow("running to dark") << "running" << Theme::Dark << "↗ 采集中" << "#22c55e";
        QTest::newRow("stopped to dark") << "stopped" << Theme::Dark << "● 采集停止" << "#8b93a1";
        QTest::newRow("stopped to light") << "stopped" << Theme::Light << "● 采集停止" << "#646c78";
    }
    // The deck starts in the opposite theme, so the switch is always a real one. No update follows
    // it: applyTheme() has to recolour the badge from the state the deck remembers.
    void badgesKeepTheirStateAcrossThemeSwitches() {
        QFETCH(QString, state);
        QFETCH(Theme, theme);
        setTheme(theme == Theme::Dark ? Theme::Light : Theme::Dark, false);
        DeckRig rig(false, true);
        // Any state except "stopped" runs; the fault is added on top of a running snapshot and
        // must win over it.
        AcquisitionSnapshot snapshot = snapshotOf({status("AI1", 1.0)}, state != "stopped");
        if (state == "fault") {
            snapshot.failureText = "串口断开";
        }
        rig.update(snapshot, {bridge("AI1")}, "AI1");
        setTheme(theme, false);
        rig.deck->applyTheme();
        for (int i = 0; i < 3; ++i) {
            const QLabel* badge = rig.label(QStringLiteral("numericActivity_%1").arg(i));
            QTEST(badge->text(), "badge");
            QFETCH(QString, colour);
            QCOMPARE(badge->styleSheet(), QStringLiteral("color:%1;font-size:11px;").arg(colour));
        }
    }

    // In the precision look the caption is a neutral grey rather than the curve colour, and the
    // value uses a font of 34 px.
    void precisionCaptionsAreNeutral() {
        DeckRig rig(false, true);
        rig.update(snapshotOf({status("AI1", 1.0)}), {bridge("AI1")}, "AI1");
        QCOMPARE(rig.deck->cards()[0].caption->styleSheet(), QStringLiteral("color:#646c78;font-size:12px;"));
        QCOMPARE(rig.deck->cards()[0].valueLabel->font().pixelSize(), 34);
    }

    // Values and captions in every palette colour, an over-range value, an
    // unavailable channel and the badges, read in both themes, also after a
    // switch from the other theme.
    void contrastInBothThemes_data() {
        // Three flags combined give eight rows: theme, precision look, and whether the deck was
        // built in the other theme first.
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("precision");
        QTest::addColumn<bool>("switched");
        for (const bool switched : {false, true}) {
            for (const bool precision : {false, true}) {
                for (const Theme theme : {Theme::Light, Theme::Dark}) {
                    QTest::addRow("%s%s%s", theme == Theme::Dark ? "dark" : "light", precision ? " precision" : "",
                                  switched ? " after a switch" : "")
                        << int(theme) << precision << switched;
                }
            }
        }
    }
    void contrastInBothThemes() {
        QFETCH(int, theme);
        QFETCH(bool, precision);
        QFETCH(bool, switched);
        // With a switch the deck is created in the opposite theme, so a colour that applyTheme()
        // fails to renew would show up as poor contrast later on.
        setTheme(switched ? (Theme(theme) == Theme::Dark ? Theme::Light : Theme::Dark) : Theme(theme), false);
        // Both kinds of deck are needed, as no single one shows all the states: the live deck has
        // the over-range value and the fault badge, the replay has the unavailable channel.
        for (const bool replay : {false, true}) {
            DeckRig rig(replay, precision, 1200);
            std::vector<ChannelDescriptor> channels;
            std::vector<ChannelLiveStatus> statuses;
            QJsonArray cards;
            for (int i = 0; i < 8; ++i) {
                const std::string id = "AI" + std::to_string(i + 1);
                channels.push_back(bridge(id));
                // The values are negative so that the sign labels hold visible text and are
                // measured too: AI1 gets -3, AI8 gets -10.
                statuses.push_back(status(id, -3.0 - i));
                cards.append(cardJson(QString::fromStdString(id), i == 1 ? Maximum : Current));
            }
            AcquisitionSnapshot snapshot = snapshotOf(statuses);
            if (replay) {
                // The first card follows an empty selection: an unavailable
                // channel; its channel's colour shows in the other deck.
                cards.replace(0, cardJson());
            } else {
                // The first card shows the current value of AI1, so this flag is enough to turn it
                // red.
                snapshot.channels[0].flags = SampleFlags::overRange;
                snapshot.failureText = "串口断开";
            }
            QVERIFY(rig.load(layoutJson(cards), channels));
            // Nothing is selected, which is what makes the replay's first card an unavailable
            // channel. The other cards name theirs and are not affected.
            rig.update(snapshot, channels, "");
            // Done without a switch as well; the theme is then simply set again, and the result
            // must be the same.
            setTheme(Theme(theme), false);
            rig.deck->applyTheme();
            rig.deck->show();
            QCoreApplication::processEvents();
            // Returns one entry for each text that is hard to read, so the failure message names
            // them together. The deck has to be shown before this, so that colours and sizes are
            // in effect.
            const QStringList problems = testsupport::lowContrastTexts(*rig.deck, {});
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        }
    }
};

// Supplies main() and the application object the widgets need. The moc output follows because the
// test class lives in this .cpp file.
QTEST_MAIN(NumericValuesTest)
#include "test_numeric_values.moc"
