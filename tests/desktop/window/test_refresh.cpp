// The window's refresh and channel-list change as a whole: a steady tick
// touches no widget, the live plots follow a new channel set, the status
// table gets the live plots' curve colours, nameplate drafts go with their
// channel or its quantity, the calibration panel needs a measured
// channel, and an idle window's tick does no work.
#include "simulator_window.h"
#include "tests/support/async_wait.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "desktop/panels/calibration_panel.h"
#include "desktop/panels/nameplate_editor.h"
#include "desktop/window/calibration_page.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/live_page.h"
#include "desktop/window/window_tick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtTest>

#include <algorithm>
#include <map>
#include <thread>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Counts, over the whole application, the events a widget gets when its
// look is set again.
class RestyleCounter : public QObject {
public:
    RestyleCounter() { qApp->installEventFilter(this); }
    ~RestyleCounter() override { qApp->removeEventFilter(this); }
    RestyleCounter(const RestyleCounter&) = delete;
    RestyleCounter& operator=(const RestyleCounter&) = delete;

    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::ToolTipChange:
        case QEvent::DynamicPropertyChange:
        case QEvent::EnabledChange:
        case QEvent::FontChange:
            seen.append(QStringLiteral("%1 on %2").arg(int(event->type())).arg(watched->objectName()));
            break;
        default:
            break;
        }
        return false;
    }
};

// Every label's and button's text, by object.
std::map<const QObject*, QString> shownTexts(QWidget& window) {
    std::map<const QObject*, QString> texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        texts[label] = label->text();
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        texts[button] = button->text();
    }
    return texts;
}

PlotDeck& liveDeck(MainWindow& window) {
    return *window.findChild<LivePage*>()->livePlotDeck();
}

} // namespace

class RefreshTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setTheme(Theme::Light, false); }

    // The same snapshot twice: the second refresh sets no style, tool tip,
    // property, enable state or text.
    void steadyTickTouchesNothing_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("frozen");
        QTest::newRow("stopped, light") << false << false << false;
        QTest::newRow("stopped, dark") << true << false << false;
        QTest::newRow("preview, dark") << true << true << false;
        QTest::newRow("frozen preview, light") << false << true << true;
    }
    void steadyTickTouchesNothing() {
        QFETCH(bool, dark);
        QFETCH(bool, preview);
        QFETCH(bool, frozen);
        PrivateWindowHome home;
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        if (preview) {
            QVERIFY(c.startPreview());
            QVERIFY(previewWithSamples(c));
        }
        if (frozen) {
            // During a run the frozen snapshots come with a later refresh;
            // the steady tick is the one after them.
            window->toggleFreeze();
            QVERIFY(refreshUntil(c, [&] { return !liveDeck(*window).awaitsFrozenSnapshots(); }));
        }
        window->refresh();
        const std::map<const QObject*, QString> before = shownTexts(*window);
        {
            RestyleCounter counter;
            window->refresh();
            QVERIFY2(counter.seen.isEmpty(), qPrintable(counter.seen.join(QStringLiteral(", "))));
        }
        QVERIFY(shownTexts(*window) == before);
    }

    // The live plots get the full channel set and the selection whenever
    // the controller's channels change, and keep a layout per set.
    void livePlotsFollowTheChannelSet() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        const QString singleKey = liveDeck(*window).settingsKey();
        QVERIFY(c.useSimulatedDevices(true));
        QVERIFY(c.channels().size() > 1);

        // The deck puts its primary waveform into its own frames.
        PlotDeck reference(new Waveform(nullptr), nullptr, false);
        reference.setPlotChannels(c.channels(), c.selectedChannelId());
        QCOMPARE(liveDeck(*window).settingsKey(), reference.settingsKey());
        QVERIFY(liveDeck(*window).settingsKey() != singleKey);
        QCOMPARE(liveDeck(*window).selectedChannelId(), c.selectedChannelId());
    }

    // The status table's delegate paints each channel in its curve colour;
    // on the replay page the table belongs to the replay and keeps its own.
    void statusTableGetsTheCurveColours() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        const std::string id = window->controller().channels().front().id;
        PlotDeck& deck = liveDeck(*window);
        const auto recolour = [&](const char* colour) {
            deck.setLayout(deck.frameSpecs(), deck.arrangement(),
                           PlotAppearance{{{id, QColor(QLatin1String(colour))}}, Qt::white});
        };
        auto* table = window->findChild<QTableView*>(QStringLiteral("valuesTable"));

        recolour("#123456");
        window->refresh();
        QCOMPARE(table->property("curveColors").toMap(),
                 (QVariantMap{{QString::fromStdString(id), QStringLiteral("#123456")}}));

        // The replay page's read-outs set the replay plots' colours; the
        // live plots' never reach the table there.
        window->setWorkspace(2);
        const QVariant replayColours = table->property("curveColors");
        recolour("#abcdef");
        window->refresh();
        QCOMPARE(table->property("curveColors"), replayColours);
    }

    // A nameplate draft was made for one channel and its quantity's unit:
    // it goes with another quantity and stays through a new custom label or
    // unit choice of the same one.
    void quantityChangePrunesDrafts_data() {
        QTest::addColumn<QStringList>("before"); // category, label, "default" or ""
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("kept");
        const QStringList load{"custom", "Load", ""};
        QTest::newRow("the same quantity again") << load << load << true;
        QTest::newRow("new custom label") << load << QStringList{"custom", "Weight", ""} << true;
        QTest::newRow("another category") << load << QStringList{"force", "", "default"} << false;
        QTest::newRow("quantity cleared") << load << QStringList{"", "", ""} << false;
        QTest::newRow("own unit to the default unit")
            << QStringList{"force", "", ""} << QStringList{"force", "", "default"} << false;
    }
    void quantityChangePrunesDrafts() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, kept);
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        const std::string id = c.selectedChannelId();
        const auto setQuantity = [&](const QStringList& quantity) {
            return c.setChannelQuantity(id, quantity[0], quantity[1], quantity[2] == QLatin1String("default"));
        };
        QVERIFY(setQuantity(before));
        auto* sensitivity = window->findChild<QDoubleSpinBox*>(QStringLiteral("sensorSensitivityInput"));
        sensitivity->setValue(sensitivity->value() + 0.25);
        auto* page = window->findChild<ConfigurationPage*>();
        QVERIFY(page->nameplateEditor().drafts().bridgeDraft(id) != nullptr);

        QVERIFY(setQuantity(after));
        QCOMPARE(page->nameplateEditor().drafts().bridgeDraft(id) != nullptr, kept);
        QCOMPARE(page->hasPendingSettings(), kept);
    }

    // The drafts of a channel that left the list go with it.
    void leavingChannelTakesItsDrafts() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        Controller& c = window->controller();
        QVERIFY(c.useSimulatedDevices(true));
        const auto input = std::find_if(c.visibleChannels().begin(), c.visibleChannels().end(),
                                        [](const ChannelDescriptor& channel) { return keepsLocalNameplate(channel); });
        QVERIFY(input != c.visibleChannels().end());
        c.selectChannel(input->id);
        auto* sensitivity = window->findChild<QDoubleSpinBox*>(QStringLiteral("sensorSensitivityInput"));
        sensitivity->setValue(sensitivity->value() + 0.25);
        const NameplateDrafts& drafts = window->findChild<ConfigurationPage*>()->nameplateEditor().drafts();
        QVERIFY(!drafts.empty());

        QVERIFY(c.useSimulatedDevices(false));
        QVERIFY(drafts.empty());
    }

    // A calibration belongs to a measured channel: the panel is usable
    // while one is selected, acquiring or not, and never for a calculated
    // channel or without a selection.
    void calibrationPanelNeedsAMeasuredChannel_data() {
        QTest::addColumn<QString>("selection"); // "" none, "measured", "calculated"
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("measured, idle") << "measured" << true << true;
        QTest::newRow("measured, acquiring") << "measured" << false << true;
        QTest::newRow("calculated, idle") << "calculated" << true << false;
        QTest::newRow("calculated, acquiring") << "calculated" << false << false;
        QTest::newRow("no selection, idle") << "" << true << false;
        QTest::newRow("no selection, acquiring") << "" << false << false;
    }
    void calibrationPanelNeedsAMeasuredChannel() {
        QFETCH(QString, selection);
        QFETCH(bool, idle);
        QFETCH(bool, enabled);
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        auto* page = window->findChild<CalibrationPage*>();
        QVERIFY(page->calibrationPanel()->isEnabled());

        ChannelDescriptor channel = *window->controller().selectedChannel();
        channel.calculated = selection == QLatin1String("calculated");
        WindowTick tick;
        tick.selected = selection.isEmpty() ? nullptr : &channel;
        tick.idle = idle;
        tick.running = !idle;
        page->refreshAvailability(tick);
        QCOMPARE(page->calibrationPanel()->isEnabled(), enabled);
        // The window's own tick gives the panel back for the measured channel.
        window->refresh();
        QVERIFY(page->calibrationPanel()->isEnabled());
    }

    // While nothing runs the 33 ms tick neither polls the engine nor hands
    // the window a refresh; the tick after the preview button refreshes
    // again, and so does every tick until a recording's file is finished
    // and reported. The devices produce only the time the test adds: left
    // to run as fast as the worker goes, they would give the recording as
    // much as its queue holds, which a slow writer takes long to finish.
    void anIdleTickDoesNoWork() {
        PrivateWindowHome home;
        QTemporaryDir folder;
        const std::shared_ptr<ManualClock> clock = makeManualClock(false);
        auto window = makeSimulatorWindow(clock);
        window->show();
        Controller& c = window->controller();
        QSignalSpy updates(&c, &Controller::updated);
        QSignalSpy messages(&c, &Controller::message);
        // The refreshes that n ticks make, and the window updates they bring.
        const auto ticks = [&](int n) {
            updates.clear();
            const std::uint64_t before = c.refreshCount();
            for (int i = 0; i < n; ++i) {
                c.refreshOnTick();
            }
            return QPair<int, int>(int(c.refreshCount() - before), int(updates.size()));
        };
        ticks(1); // whatever the start left
        QCOMPARE(ticks(30), (QPair<int, int>(0, 0)));

        auto* primary = window->findChild<QAbstractButton*>(QStringLiteral("primaryAction"));
        primary->click();
        QVERIFY(c.snapshot().running);
        QCOMPARE(ticks(1).first, 1);
        QVERIFY(refreshUntil(c, [&] {
            clock->advance(std::chrono::milliseconds(10));
            return !c.snapshot().channels.empty() && c.snapshot().channels.front().samples > 0;
        }));
        QCOMPARE(ticks(5).first, 5);

        const QString path = folder.filePath(QStringLiteral("idle.tov"));
        QVERIFY(c.startRecording(path));
        clock->advance(std::chrono::milliseconds(200));
        QCOMPARE(ticks(3).first, 3);
        primary->click(); // stops the preview and with it the recording
        QVERIFY(!c.snapshot().running);
        // The writer finishes a fifth of a second's samples; the limit only
        // ends a hung test.
        QElapsedTimer waited;
        waited.start();
        while (!c.isIdle() && waited.elapsed() < tovrin::test::kAsyncLimitMs) {
            QCOMPARE(ticks(1).first, 1);
            std::this_thread::yield();
        }
        QVERIFY(c.isIdle());
        QVERIFY2(std::any_of(messages.begin(), messages.end(),
                             [](const QList<QVariant>& m) { return m.front().toString().contains(QStringLiteral("idle.tov")); }),
                 "the finished recording was never reported");
        ticks(1);
        QCOMPARE(ticks(30), (QPair<int, int>(0, 0)));
    }
};

QTEST_MAIN(RefreshTest)
#include "test_refresh.moc"
