// The spectrum panel fed with hand-built spectra and channels: its
// frequency-limit list, the reading with the main peak, the waiting texts,
// the resolution choice, feeds that change nothing, the cursor reading, the
// value-axis margin, and readable texts in both themes.
#include "core/language.h"
#include "desktop/displays/control_style_sheets.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/frequency_plot.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "frequency_fixture.h"
#include "tests/support/contrast_check.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

const QColor kCurve(0, 160, 0);
// The whole-band item of a 1000 Hz channel: its maximum is half the sample rate.
const QString kWholeBand500 = QStringLiteral("全频段（500 Hz）");

// Turns "0:9 3:1" into amplitude 9 at bin 0 and 1 at bin 3. An empty text gives an empty map, and
// a bin named twice keeps its last value. An item needs its colon, because parts[1] is read
// without a check.
std::map<std::size_t, double> peaksOf(const QString& text) {
    std::map<std::size_t, double> peaks;
    for (const QString& item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        peaks[parts[0].toULong()] = parts[1].toDouble();
    }
    return peaks;
}

QStringList itemTexts(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) {
        texts.append(combo.itemText(i));
    }
    return texts;
}

// A panel on screen inside a main window with the theme's sheet, as the
// application shows it.
struct ShownPanel {
    QMainWindow window;
    // Owned by the window once it is the central widget, so the pointer is good for as long as
    // this struct lives.
    SpectrumPanel* panel;

    // Decides which object names child() and plot() look for.
    bool replay;

    // Reads the current theme for the window's sheet, so a test that wants another theme has to
    // call setTheme() before it builds this.
    explicit ShownPanel(SpectrumPanel::Mode mode = SpectrumPanel::Mode::Live)
        : replay(mode == SpectrumPanel::Mode::Replay) {
        window.setStyleSheet(mainWindowStyleSheet(isDarkTheme() ? Theme::Dark : Theme::Light));
        panel = new SpectrumPanel(&window, mode);
        window.setCentralWidget(panel);
        window.resize(720, 360);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            // A failed QVERIFY would merely return from the constructor and let the test go on
            // with a window that is not on screen; qFatal ends the program.
            qFatal("the panel's window was not exposed");
        }
        // The paints of the first showing are dealt with here, before the test feeds anything.
        fixture::flushPaints();
    }
    // A child by its live name ("spectrumReading"), "replay" put before it in
    // the replay panel.
    template <typename T>
    T* child(const char* liveName) const {
        QString name = QString::fromLatin1(liveName);
        if (replay) {
            // The capital comes before the prefix: "spectrumReading" turns into "SpectrumReading"
            // and then "replaySpectrumReading".
            name[0] = name[0].toUpper();
            name.prepend(QLatin1String("replay"));
        }
        T* found = panel->findChild<T*>(name);
        if (!found) {
            // Stops with the missing name, so callers can use the result without a null check.
            qFatal("no child %s", qPrintable(name));
        }
        return found;
    }
    QComboBox* limits() const { return child<QComboBox>("spectrumFrequencyLimit"); }
    QComboBox* resolution() const { return child<QComboBox>("spectrumResolution"); }
    SpectrumPlot* plot() const {
        // The plot has no meta-object of its own, so it is found as a widget.
        auto* widget = panel->findChild<QWidget*>(replay ? QStringLiteral("replaySpectrumPlot")
                                                         : QStringLiteral("liveSpectrumPlot"));
        // Nothing checks this cast: the two object names must belong to a SpectrumPlot. A name
        // that is not found stays a null pointer.
        return static_cast<SpectrumPlot*>(widget);
    }
    // The reading's words; the spaces that keep a number with its unit
    // read as spaces.
    QString reading() const {
        return child<QLabel>("spectrumReading")->text().replace(QChar(0x00a0), QLatin1Char(' '));
    }
    QLabel* cursorReading() const { return child<QLabel>("spectrumCursorReading"); }
    // Chooses an item by its exact text, as a user would from the list. The item must already be
    // there, so the panel needs a channel first. A failed check returns from this helper and not
    // from the calling test, which is marked as failed but runs on.
    void chooseLimit(const QString& text) {
        const int index = limits()->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        limits()->setCurrentIndex(index);
        fixture::flushPaints();
    }
    // Paints, then clicks the plot on bin's point of spectrum.
    void clickBin(const AmplitudeSpectrum& spectrum, double shownHz, std::size_t bin) {
        // The point of a bin is worked out from the plot's present geometry, so pending layout and
        // paint work has to be finished before it is asked for. shownHz has to be the maximum now
        // on the axis; the tests here click with the whole band of 500 Hz shown.
        fixture::flushPaints();
        fixture::click(*plot(), fixture::binPoint(*plot(), spectrum, shownHz, bin));
    }
};

} // namespace

// The tests share one pattern: build a ShownPanel, feed it through setSpectrum() with a channel
// and a spectrum from the fixture, then read the result back from the child widgets and the plot.
// Theme and language belong to the whole process and not to a panel, so init() and cleanup() reset
// them around each data row, and a test that needs others sets them before it builds its panel.
class SpectrumPanelTest : public QObject {
    Q_OBJECT

private slots:
    // Moves the standard paths to test locations, so that settings stored by the panel's code
    // cannot mix with those of the user running the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { setTheme(Theme::Light, false); }
    // Most expected texts in this class are the Chinese ones, so a row that installed another
    // language has to be undone. QtTest calls this after a failed row as well.
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // The catalogue's texts in the interface language, the preset items and
    // the separator as they are.
    void textsFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QStringList>("limits");
        QTest::addColumn<QString>("cursor");

        // The cursor is put on bin 40 of a 256-point spectrum at 1000 Hz: 40 × 1000 / 256 = 156.25
        // Hz.
        QTest::newRow("en") << "en" << "FFT spectrum · Load" << "Spectrum shown after the preview starts"
                            << QStringList{"Full band (500 Hz)", "25 Hz", "50 Hz", "100 Hz", "250 Hz"}
                            << "Cursor 156.250 Hz · 5.000 N";
        QTest::newRow("zh_TW") << "zh_TW" << "FFT 頻譜 · Load" << "開始預覽後顯示頻譜"
                               << QStringList{"全頻段（500 Hz）", "25 Hz", "50 Hz", "100 Hz", "250 Hz"}
                               << "游標 156.250 Hz · 5.000 N";
    }
    void textsFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, waiting);
        QFETCH(QStringList, limits);
        QFETCH(QString, cursor);
        // Installed before the panel exists, so the texts are those a panel takes on when it is
        // built in that language.
        installLanguage(QCoreApplication::instance(), language);
        ShownPanel shown;
        // Has to be read before the first spectrum arrives, because the waiting message gives way
        // to the curve then.
        QCOMPARE(shown.plot()->message(), waiting);
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", 1000);
        const AmplitudeSpectrumPtr spectrum = fixture::kiloHertzSpectrum({{40, 5.0}});
        shown.panel->setSpectrum(&channel, spectrum, true, kCurve);
        shown.clickBin(*spectrum, 500.0, 40);
        QCOMPARE(shown.child<QLabel>("spectrumTitle")->text(), title);
        QCOMPARE(itemTexts(*shown.limits()), limits);
        QCOMPARE(shown.cursorReading()->text(), cursor);
    }

    void frequencyLimitsBelowTheMaximum_data() {
        QTest::addColumn<int>("rateHz"); // 0: no channel
        QTest::addColumn<bool>("withSpectrum");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("enabled");

        // A preset is offered when it lies below half the sample rate. At 1000 Hz the 500 Hz
        // preset would equal the whole band and is left out; at 1001 Hz the maximum is 500.5 Hz
        // and it appears.
        const QStringList kiloHertz{kWholeBand500, "25 Hz", "50 Hz", "100 Hz", "250 Hz"};
        QTest::newRow("1000 Hz, 256 points: no 500 Hz") << 1000 << true << kiloHertz << true;
        QTest::newRow("1000 Hz before the first spectrum") << 1000 << false << kiloHertz << true;
        QTest::newRow("a maximum just above 500 Hz offers it")
            << 1001 << false
            << QStringList{"全频段（500.5 Hz）", "25 Hz", "50 Hz", "100 Hz", "250 Hz", "500 Hz"} << true;
        QTest::newRow("40 kHz offers every preset")
            << 40000 << false
            << QStringList{"全频段（20000 Hz）", "25 Hz", "50 Hz", "100 Hz", "250 Hz", "500 Hz", "1000 Hz",
                           "2000 Hz", "5000 Hz", "10000 Hz", "15000 Hz"}
            << true;
        // Without a channel there is no maximum to name, so the single item carries no frequency
        // and the list is disabled.
        QTest::newRow("no channel") << 0 << false << QStringList{"全频段"} << false;
    }
    void frequencyLimitsBelowTheMaximum() {
        QFETCH(int, rateHz);
        QFETCH(bool, withSpectrum);
        QFETCH(QStringList, items);
        QFETCH(bool, enabled);
        ShownPanel shown;
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", static_cast<std::uint64_t>(rateHz));
        // Rate 0 stands for no channel: the descriptor built above is then left unused and a null
        // pointer is passed.
        shown.panel->setSpectrum(rateHz > 0 ? &channel : nullptr,
                                 withSpectrum ? fixture::kiloHertzSpectrum({}) : nullptr, true, kCurve);
        QCOMPARE(itemTexts(*shown.limits()), items);
        QCOMPARE(shown.limits()->isEnabled(), enabled);
        // The whole band comes first and is what a new panel starts with.
        QCOMPARE(shown.limits()->currentIndex(), 0);
    }

    // 100 Hz chosen at a maximum of 500 Hz, then the rate changes.
    void chosenLimitSurvivesRebuilds_data() {
        QTest::addColumn<int>("newRateHz");
        QTest::addColumn<QString>("chosen");

        // The new maximum is half the new rate: 400 Hz gives 200, which still leaves room for the
        // 100 Hz preset, while 160 Hz gives 80 and drops it.
        QTest::newRow("still offered at 200 Hz") << 400 << "100 Hz";
        QTest::newRow("gone at 80 Hz: the whole band") << 160 << "全频段（80 Hz）";
    }
    void chosenLimitSurvivesRebuilds() {
        QFETCH(int, newRateHz);
        QFETCH(QString, chosen);
        ShownPanel shown;
        const ChannelDescriptor first = fixture::channel("AI1", "Load", 1000);
        shown.panel->setSpectrum(&first, nullptr, false, kCurve);
        shown.chooseLimit(QStringLiteral("100 Hz"));
        // Same id and name as before, so the panel sees a new rate on the channel it already shows
        // and not a change of channel.
        const ChannelDescriptor second = fixture::channel("AI1", "Load", static_cast<std::uint64_t>(newRateHz));
        shown.panel->setSpectrum(&second, nullptr, false, kCurve);
        QCOMPARE(shown.limits()->currentText(), chosen);
    }

    void readingNamesTheMainPeak_data() {
        QTest::addColumn<QString>("peaks");
        // The amplitude given to the bins that the peaks column does not list. The row that wants
        // nothing above DC sets it to 0.
        QTest::addColumn<double>("floor");
        QTest::addColumn<QString>("limit"); // empty: the whole band
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<bool>("replayWindow");
        QTest::addColumn<QString>("reading");

        // The bin width is 1000 / 256 = 3.90625 Hz, shown with five significant digits. The peak
        // frequencies below are multiples of it: bin 3 is 11.719, bin 6 is 23.438 and bin 8 is
        // 31.25 Hz.
        const QString n = QStringLiteral("峰值幅度 [N] · Δf 3.9063 Hz · 256 点");
        QTest::newRow("main peak") << "8:2.5" << 0.1 << "" << true << false << n + " · 主峰 31.25 Hz / 2.5 N";
        QTest::newRow("DC largest: the peak from bin 1 up")
            << "0:9 3:1" << 0.1 << "" << true << false << n + " · 主峰 11.719 Hz / 1 N";
        QTest::newRow("equal peaks: the lower frequency")
            << "8:2 20:2" << 0.1 << "" << true << false << n + " · 主峰 31.25 Hz / 2 N";
        QTest::newRow("all zero above DC: no peak") << "0:5" << 0.0 << "" << true << false << n;
        // The amplitudes run 9, 4, 1 and then stay at 0.1, so no bin rises above the one before
        // it, and the reading ends after the point count.
        QTest::newRow("a slow signal's slope down from DC: no peak")
            << "0:9 1:4 2:1" << 0.1 << "" << true << false << n;
        QTest::newRow("a rise at the first bin is a peak")
            << "0:1 1:5" << 0.1 << "" << true << false << n + " · 主峰 3.9063 Hz / 5 N";
        // Bin 6 lies at 23.438 Hz and bin 7 at 27.344 Hz, so a 25 Hz limit ends the search at bin
        // 6, and the amplitude 3 on bin 20 is not considered.
        QTest::newRow("the limit hides a larger peak")
            << "6:1 20:3" << 0.1 << "25 Hz" << true << false << n + " · 主峰 23.438 Hz / 1 N";
        // Without a valid scale the channel's unit N is not used; both the heading and the peak
        // say count.
        QTest::newRow("raw counts without a valid scale")
            << "8:2.5" << 0.1 << "" << false << false
            << "峰值幅度 [count] · Δf 3.9063 Hz · 256 点 · 主峰 31.25 Hz / 2.5 count";
        QTest::newRow("with the replay window")
            << "8:2.5" << 0.1 << "" << true << true << n + " · 主峰 31.25 Hz / 2.5 N · 回放窗口 1.500 至 2.250 s";
    }
    void readingNamesTheMainPeak() {
        QFETCH(QString, peaks);
        QFETCH(double, floor);
        QFETCH(QString, limit);
        QFETCH(bool, scaled);
        QFETCH(bool, replayWindow);
        QFETCH(QString, reading);
        ShownPanel shown;
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", 1000, "N", scaled);
        // A panel without a channel offers the whole band and nothing else, so the channel is fed
        // once without a spectrum to fill the list before the limit is chosen. The second feed
        // below must then keep that choice.
        if (!limit.isEmpty()) {
            shown.panel->setSpectrum(&channel, nullptr, true, kCurve);
            shown.chooseLimit(limit);
        }
        std::optional<SpectrumPanel::ReplayWindow> window;
        if (replayWindow) {
            window = SpectrumPanel::ReplayWindow{1.5, 2.25};
        }
        shown.panel->setSpectrum(&channel, fixture::kiloHertzSpectrum(peaksOf(peaks), floor), true, kCurve, window);
        QCOMPARE(shown.reading(), reading);
        QCOMPARE(shown.child<QLabel>("spectrumTitle")->text(), QStringLiteral("FFT 频谱 · Load"));
        // An empty message means the plot is drawing the spectrum and not a waiting text.
        QCOMPARE(shown.plot()->message(), QString());
    }

    void waitingTexts_data() {
        QTest::addColumn<SpectrumPanel::Mode>("mode");
        QTest::addColumn<int>("rateHz"); // 0: no channel
        QTest::addColumn<bool>("acquiring");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("message");

        const auto live = SpectrumPanel::Mode::Live;
        const auto replay = SpectrumPanel::Mode::Replay;
        QTest::newRow("live, no channel") << live << 0 << false << 0 << "开始预览后显示频谱";
        QTest::newRow("live, stopped") << live << 1000 << false << 0 << "开始预览后显示频谱";
        QTest::newRow("live, acquiring, fast") << live << 1000 << true << 0 << "等待 256 个连续有效样本";
        QTest::newRow("live, acquiring, high") << live << 1000 << true << 1 << "等待 1024 个连续有效样本";
        // The number of samples waited for depends on the rate as well as the resolution: the high
        // setting needs 1024 at 1000 Hz and 4096 at 4800 Hz.
        QTest::newRow("live, acquiring at 4800 Hz, high") << live << 4800 << true << 1 << "等待 4096 个连续有效样本";
        QTest::newRow("replay, no channel") << replay << 0 << false << 0 << "打开记录并选择通道";
        // Replay names the smallest usable stretch of samples, 32, and not the full window that
        // the live panel waits for.
        QTest::newRow("replay, a channel") << replay << 1000 << false << 0 << "当前位置附近需要至少 32 个连续有效样本";
    }
    void waitingTexts() {
        QFETCH(SpectrumPanel::Mode, mode);
        QFETCH(int, rateHz);
        QFETCH(bool, acquiring);
        QFETCH(int, resolution);
        QFETCH(QString, message);
        ShownPanel shown(mode);
        // Item 0 is the fast setting and item 1 the high one. It is chosen before the channel is
        // fed, so the message must take up a choice made while the panel was empty.
        shown.resolution()->setCurrentIndex(resolution);
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", static_cast<std::uint64_t>(rateHz));
        shown.panel->setSpectrum(rateHz > 0 ? &channel : nullptr, nullptr, acquiring, kCurve);
        QCOMPARE(shown.plot()->message(), message);
        // With no spectrum there is no bin width or peak to report, so the reading describes the
        // method instead, in the same words for both modes.
        QCOMPARE(shown.reading(), QStringLiteral("单边峰值幅度 · Hann 窗 · 去直流"));
    }

    // The order is proved by what the plot says while the signal is being delivered. The
    // connection is direct, so the handler runs inside setCurrentIndex() and notes the new setting
    // beside the message of that moment. That message still asks for 256 samples; once the call
    // has returned it asks for 1024. A listener may therefore feed new data from the signal before
    // the panel refreshes itself.
    void resolutionIsReportedBeforeTheRefresh() {
        ShownPanel shown;
        QCOMPARE(shown.resolution()->currentText(), QStringLiteral("快速响应"));
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", 1000);
        shown.panel->setSpectrum(&channel, nullptr, true, kCurve);
        QStringList seen;
        QObject::connect(shown.panel, &SpectrumPanel::resolutionChanged, shown.panel,
                         [&](SpectrumResolution resolution) {
                             seen.append(QStringLiteral("%1 %2").arg(static_cast<int>(resolution)).arg(
                                 shown.plot()->message()));
                         });
        shown.resolution()->setCurrentIndex(1);
        // The list has one entry, so this also shows that a single choice emits the signal once.
        QCOMPARE(seen, QStringList{"1 等待 256 个连续有效样本"});
        QCOMPARE(shown.plot()->message(), QStringLiteral("等待 1024 个连续有效样本"));
    }

    // Fed once, then again with one thing changed (or nothing).
    void onlyAVisibleChangeRepaints_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("repaints");

        QTest::newRow("nothing") << "" << false;
        QTest::newRow("the colour") << "colour" << true;
        QTest::newRow("a new spectrum with the same bins") << "spectrum" << true;
        QTest::newRow("the acquiring flag") << "acquiring" << true;
        QTest::newRow("a replay window") << "window" << true;
        QTest::newRow("another channel") << "channel" << true;
        QTest::newRow("the unit") << "unit" << true;
    }
    void onlyAVisibleChangeRepaints() {
        QFETCH(QString, change);
        QFETCH(bool, repaints);
        ShownPanel shown;
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", 1000);
        const AmplitudeSpectrumPtr spectrum = fixture::kiloHertzSpectrum({{8, 2.0}});
        const std::optional<SpectrumPanel::ReplayWindow> window;
        shown.panel->setSpectrum(&channel, spectrum, true, kCurve, window);
        fixture::flushPaints();

        // Created after the flush, so the paints caused by the first feed are not counted.
        fixture::PaintCounter counter(shown.window);
        // A copy at another address. In the row that changes nothing it must still cause no paint,
        // so the panel has to compare what the descriptor holds and not the pointer.
        ChannelDescriptor next = channel;
        if (change == QLatin1String("channel")) {
            next.id = "AI2";
            next.name = "Torque";
        }
        next.sensor.unit = change == QLatin1String("unit") ? "kN" : channel.sensor.unit;
        shown.panel->setSpectrum(&next,
                                 change == QLatin1String("spectrum") ? fixture::kiloHertzSpectrum({{8, 2.0}}) : spectrum,
                                 change != QLatin1String("acquiring"),
                                 change == QLatin1String("colour") ? QColor(Qt::red) : kCurve,
                                 change == QLatin1String("window") ? std::optional(SpectrumPanel::ReplayWindow{0, 1})
                                                                   : window);
        fixture::flushPaints();
        // The number of paints is left open, because Qt may merge several update requests into one
        // paint event.
        QCOMPARE(counter.paints > 0, repaints);
    }

    void cursorReadingFollowsTheCursor() {
        ShownPanel shown;
        const ChannelDescriptor ai1 = fixture::channel("AI1", "Load", 1000);
        const AmplitudeSpectrumPtr spectrum = fixture::kiloHertzSpectrum({{40, 5.0}});
        shown.panel->setSpectrum(&ai1, spectrum, true, kCurve);
        QVERIFY(!shown.cursorReading()->isVisible());
        shown.clickBin(*spectrum, 500.0, 40);
        // The click has to land on bin 40 itself, since the reading checked next is worked out
        // from that bin.
        QCOMPARE(shown.plot()->cursorBin(), std::optional<std::size_t>(40));
        QVERIFY(shown.cursorReading()->isVisible());
        QCOMPARE(shown.cursorReading()->text(), QStringLiteral("光标 156.250 Hz · 5.000 N"));
        // The tooltip repeats the whole reading, which keeps it available when the label is too
        // narrow for its text.
        QCOMPARE(shown.cursorReading()->toolTip(), shown.cursorReading()->text());

        // The next spectrum of the same channel updates the value.
        shown.panel->setSpectrum(&ai1, fixture::kiloHertzSpectrum({{40, 4.0}}), true, kCurve);
        QCOMPARE(shown.cursorReading()->text(), QStringLiteral("光标 156.250 Hz · 4.000 N"));

        // Another channel starts without a cursor.
        const ChannelDescriptor ai2 = fixture::channel("AI2", "Torque", 1000);
        shown.panel->setSpectrum(&ai2, fixture::kiloHertzSpectrum({{40, 4.0}}), true, kCurve);
        // The cursor and the following of a peak both belong to the channel, so a change of id
        // drops both, even though the new spectrum has its peak on the same bin.
        QVERIFY(!shown.plot()->cursorBin());
        QVERIFY(!shown.plot()->followsPeak());
        QVERIFY(!shown.cursorReading()->isVisible());
    }

    // The cursor on bin 40, 156.25 Hz.
    void aLowerLimitRemovesTheCursor_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<bool>("kept");
        QTest::newRow("100 Hz: below the cursor") << "100 Hz" << false;
        QTest::newRow("250 Hz: above the cursor") << "250 Hz" << true;
    }
    void aLowerLimitRemovesTheCursor() {
        QFETCH(QString, limit);
        QFETCH(bool, kept);
        ShownPanel shown;
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", 1000);
        const AmplitudeSpectrumPtr spectrum = fixture::kiloHertzSpectrum({{40, 5.0}});
        shown.panel->setSpectrum(&channel, spectrum, true, kCurve);
        shown.clickBin(*spectrum, 500.0, 40);
        QVERIFY(shown.cursorReading()->isVisible());
        shown.chooseLimit(limit);
        // The cursor and its reading go together: a cursor beyond the new maximum is removed and
        // not moved to the edge, and the label is hidden with it.
        QCOMPARE(shown.plot()->cursorBin().has_value(), kept);
        QCOMPARE(shown.cursorReading()->isVisible(), kept);
    }

    // The space left of the plot is made wide by the labels of a large value and must not shrink
    // when the next spectrum is smaller, or the plot would jump sideways while running. A new
    // channel starts over, so the same peak of 1.0 leaves a narrower margin on AI2 than it did on
    // AI1.
    void valueAxisMarginOnlyGrowsUntilTheChannelChanges() {
        ShownPanel shown;
        const ChannelDescriptor ai1 = fixture::channel("AI1", "Load", 1000);
        const ChannelDescriptor ai2 = fixture::channel("AI2", "Torque", 1000);
        const auto leftAfter = [&](const ChannelDescriptor& channel, double peak) {
            shown.panel->setSpectrum(&channel, fixture::kiloHertzSpectrum({{40, peak}}), true, kCurve);
            fixture::flushPaints();
            // Read after the flush, when the labels of the new value range have been laid out.
            return shown.plot()->plotRect().left();
        };
        const double wide = leftAfter(ai1, 123456.0);
        QCOMPARE(leftAfter(ai1, 1.0), wide);
        QVERIFY(leftAfter(ai2, 1.0) < wide);
    }

    // A panel of 640 px or less keeps both selectors whole and inside it (on
    // a row of their own when the title's row is full) and the cursor
    // reading's numbers whole, in both languages.
    void narrowPanelKeepsItsSelectorsWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cursor");
        for (const char* language : {"zh_CN", "en"}) {
            for (const int width : {640, 520}) {
                for (const bool cursor : {false, true}) {
                    QTest::addRow("%s, %d px%s", language, width, cursor ? ", cursor" : "")
                        << QString::fromLatin1(language) << width << cursor;
                }
            }
        }
    }
    void narrowPanelKeepsItsSelectorsWhole() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, cursor);
        installLanguage(QCoreApplication::instance(), language);
        ShownPanel shown;
        // mV/V makes the cursor reading longer than N would, which leaves less room for the
        // selectors beside it.
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", 1000, "mV/V");
        const AmplitudeSpectrumPtr spectrum = fixture::kiloHertzSpectrum({{40, 5.0}});
        shown.panel->setSpectrum(&channel, spectrum, true, kCurve);
        shown.window.resize(width, 360);
        fixture::flushPaints();
        if (cursor) {
            shown.clickBin(*spectrum, 500.0, 40);
        }
        // Showing the cursor reading changes the layout, so it has to settle again before anything
        // is measured.
        fixture::flushPaints();
        // Fails if the panel's minimum width kept the window from shrinking, in which case the
        // checks below would measure a wider panel than the row asks for.
        QCOMPARE(shown.panel->width(), width);
        // The sides are drawn in by 13 px each; top and bottom stay as they are.
        const QRect inside = shown.panel->contentsRect().adjusted(13, 0, -13, 0);
        for (QComboBox* selector : {shown.limits(), shown.resolution()}) {
            const QRect at(selector->mapTo(shown.panel, QPoint(0, 0)), selector->size());
            QVERIFY2(inside.contains(at), qPrintable(selector->objectName()));
            // A combo box narrower than its size hint may cut its text, so lying inside the panel
            // is not enough.
            QVERIFY2(selector->width() >= selector->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 of %3 px")
                                    .arg(selector->currentText())
                                    .arg(selector->width())
                                    .arg(selector->sizeHint().width())));
        }
        QLabel* reading = shown.cursorReading();
        QCOMPARE(reading->isVisible(), cursor);
        if (cursor) {
            // The tooltip holds the full text, so a label that had been shortened would differ
            // from it. The next check makes sure that the full text also fits the label's width.
            QCOMPARE(reading->text(), reading->toolTip());
            QVERIFY(reading->fontMetrics().horizontalAdvance(reading->text()) <= reading->contentsRect().width());
            const QRect at(reading->mapTo(shown.panel, QPoint(0, 0)), reading->size());
            QVERIFY(inside.contains(at));
        }
    }

    void textsAreReadableInBothThemes_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<SpectrumPanel::Mode>("mode");
        QTest::addColumn<QString>("state");

        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char* name = theme == Theme::Dark ? "dark" : "light";
            for (const auto& [mode, modeName] : {std::pair{SpectrumPanel::Mode::Live, "live"},
                                                 std::pair{SpectrumPanel::Mode::Replay, "replay"}}) {
                for (const char* state : {"waiting", "spectrum", "cursor", "cursor after a theme switch"}) {
                    // Two themes, two modes and four states make 16 rows. The words of the state
                    // are read again below, by their beginning and their end, so renaming one
                    // changes what the row does.
                    QTest::addRow("%s, %s, %s", name, modeName, state) << theme << mode << QString::fromLatin1(state);
                }
            }
        }
    }
    void textsAreReadableInBothThemes() {
        QFETCH(Theme, theme);
        QFETCH(SpectrumPanel::Mode, mode);
        QFETCH(QString, state);
        const bool switched = state.endsWith(QLatin1String("switch"));
        // A switched row starts in the opposite theme, so the panel is first built with the wrong
        // colours and has to replace them.
        setTheme(switched ? (theme == Theme::Dark ? Theme::Light : Theme::Dark) : theme, false);
        ShownPanel shown(mode);
        if (switched) {
            // The theme is changed first, then the window's sheet, then the panel. Without
            // applyTheme() the sheets of the panel and of the badge would still be those from the
            // first theme.
            setTheme(theme, false);
            shown.window.setStyleSheet(mainWindowStyleSheet(theme));
            shown.panel->applyTheme();
            // The badge carries its own background, so only its sheet shows
            // whether it was restyled.
            QCOMPARE(shown.panel->styleSheet(), spectrumPanelStyleSheet(theme));
            QCOMPARE(shown.cursorReading()->styleSheet(), badgeStyleSheet(theme));
        }
        const ChannelDescriptor channel = fixture::channel("AI1", "Load", 1000);
        const AmplitudeSpectrumPtr spectrum = fixture::kiloHertzSpectrum({{40, 5.0}});
        const bool waiting = state == QLatin1String("waiting");
        shown.panel->setSpectrum(&channel, waiting ? nullptr : spectrum, true, kCurve,
                                 mode == SpectrumPanel::Mode::Replay
                                     ? std::optional(SpectrumPanel::ReplayWindow{1.0, 2.0})
                                     : std::nullopt);
        // Holds for both cursor states, the plain one and the one after a theme switch.
        if (state.startsWith(QLatin1String("cursor"))) {
            shown.clickBin(*spectrum, 500.0, 40);
            QVERIFY(shown.cursorReading()->isVisible());
        }
        fixture::flushPaints();

        const SpectrumPlot& plot = *shown.plot();
        // The areas below are in the plot's coordinates, but the picture examined is that of the
        // window, so each one is moved by this offset.
        const QPoint origin = plot.mapTo(&shown.window, QPoint(0, 0));
        // The plot paints its texts itself, so there is no label to find them by, and their places
        // are listed by hand. They repeat the plot's own layout: if it moves a text, the rectangle
        // here has to follow, or an empty patch is examined.
        std::vector<testsupport::TextArea> painted;
        if (waiting) {
            painted.push_back({"waiting message", QRect(origin, plot.size())});
        } else {
            const QRect r = plot.plotRect().toRect();
            painted.push_back({"axis title", QRect(r.left(), r.bottom() + 22, r.width(), 18).translated(origin)});
            // A box 58 px wide, 29 to each side of the middle of the axis, starting 4 px below the
            // plot.
            painted.push_back({"middle frequency", QRect(r.center().x() - 29, r.bottom() + 4, 58, 18).translated(origin)});
            // Reaches from the widget's left edge to 4 px before the plot and is centred on its
            // top line, 9 px above and 9 below.
            painted.push_back({"top value", QRect(0, r.top() - 9, r.left() - 4, 18).translated(origin)});
        }
        const QStringList problems = testsupport::lowContrastTexts(shown.window, painted);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(SpectrumPanelTest)
#include "test_frequency_panel.moc"
