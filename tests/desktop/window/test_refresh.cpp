// The window's refresh and channel-list change as a whole: a steady tick
// touches no widget, the live plots follow a new channel set, and the status
// table gets the live plots' curve colours.
#include "simulator_window.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "desktop/window/live_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QVariantMap>
#include <QtTest>

#include <map>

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
            window->toggleFreeze();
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
};

QTEST_MAIN(RefreshTest)
#include "test_refresh.moc"
