// The live page alone, on the real controller over the simulator: the FFT
// split under the plots and the live display editor.
#include "modal_dialog.h"
#include "tests/desktop/controller/controller_rig.h"

#include "desktop/displays/acquisition_clock.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/window/live_page.h"
#include "desktop/window/measurement_splitter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <thread>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// An upper limit for a slow machine; a wait ends as soon as its condition holds.
constexpr qint64 kConditionTimeoutMs = 20000;

// Drives the acquisition by hand instead of running an event loop: each turn refreshes the
// controller and then tests the condition, so the condition sees fresh data. The result is false
// when the time runs out, and the caller has to check it.
template <typename Condition>
bool refreshUntil(Controller& c, Condition condition) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kConditionTimeoutMs) {
        c.refreshAcquisition();
        if (condition()) {
            return true;
        }
        // Gives other threads a chance to run between two refreshes, without a fixed sleep that
        // would slow the test down.
        std::this_thread::yield();
    }
    return false;
}

// The page in a shown host, with the display row its buttons go to.
struct ShownLivePage {
    // Both the row and the page end up as children of the host through its layout, so the host
    // deletes them. The raw pointers are not to be deleted, and they are valid as long as this
    // struct is.
    QWidget host;
    QWidget* actions = new QWidget;
    LivePage* page = nullptr;

    explicit ShownLivePage(Controller& controller) {
        auto* layout = new QVBoxLayout(&host);
        // The row gets its layout before the page is built, since the page's buttons are expected
        // in that layout.
        new QHBoxLayout(actions);
        layout->addWidget(actions);
        page = new LivePage(controller, actions);
        // The stretch of 1 hands the page all the height the button row does not need.
        layout->addWidget(page, 1);
        host.resize(1000, 760);
        host.show();
        // A failure here leaves the constructor early but not the test, which goes on with the
        // page already created.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
    }
};

RigOptions simulatorOptions() {
    RigOptions options;
    options.simulator = true;
    options.clockAdvancesOnSleep = true;
    return options;
}

QDialogButtonBox* buttonsOf(QDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("plotEditorButtons"));
}

// Presses OK; an editor that refuses the frames is cancelled, so that the
// test fails on what was not applied instead of waiting on the dialog.
void pressOk(QDialog& editor) {
    // click() runs the dialog's handling before it returns, so an editor still visible on the next
    // line has refused to close.
    buttonsOf(editor)->button(QDialogButtonBox::Ok)->click();
    if (editor.isVisible()) {
        editor.reject();
    }
}

// The channel set the window hands the deck when the channels change.
void giveChannels(LivePage& page, const Controller& c) {
    // The page stands here without the main window, so the test has to do this step itself. The
    // tests that accept the editor call it before opening one.
    page.livePlotDeck()->setPlotChannels(c.channels(), c.selectedChannelId());
}

} // namespace

// Each test builds a simulator rig first and the page second. The page works on the rig's
// controller, and the reverse order of destruction takes the page down while that controller still
// exists.
class LivePageTest : public QObject {
    Q_OBJECT

private slots:
    void displayButtonsGoToTheDisplayRow() {
        PrivateHome home;
        ControllerRig rig(simulatorOptions());
        ShownLivePage shown(*rig.controller);
        QStringList names;
        // Walks the layout rather than searching by name, so the comparison covers the order of
        // the buttons and would also notice an extra one.
        for (int i = 0; i < shown.actions->layout()->count(); ++i) {
            names.append(shown.actions->layout()->itemAt(i)->widget()->objectName());
        }
        QCOMPARE(names, (QStringList{"editMeasurementDisplay", "editNumericDisplays", "toggleLiveSpectrum"}));
        QVERIFY(shown.page->liveTaskHint()->isHidden());
        QVERIFY(!shown.page->liveSpectrumPanel()->isVisible());
        QVERIFY(!shown.page->toggleLiveSpectrum()->isChecked());
    }

    // Shown: 3 : 2 of the splitter's height, or the spectrum's own readable
    // minimum where 2 fifths would be less; hidden: the plots take it all.
    void spectrumSplitShowsAndHides() {
        PrivateHome home;
        ControllerRig rig(simulatorOptions());
        ShownLivePage shown(*rig.controller);
        MeasurementSplitter* splitter = shown.page->liveSpectrumSplit();
        QPushButton* toggle = shown.page->toggleLiveSpectrum();
        QCOMPARE(splitter->objectName(), QStringLiteral("liveSpectrumSplit"));
        QCOMPARE(splitter->referenceWidget(), shown.page->liveSpectrumPanel());
        QVERIFY(toggle->isCheckable());

        // Used after both showing clicks. A failed check returns from the lambda alone, so the
        // test continues but counts as failed.
        const auto expectSplit = [&] {
            QVERIFY(shown.page->liveSpectrumPanel()->isVisible());
            const QList<int> sizes = splitter->sizes();
            QCOMPARE(sizes.size(), 2);
            QWidget* panel = shown.page->liveSpectrumPanel();
            // The panel can be limited by a minimum set on it or by what its contents ask for; the
            // larger of the two counts.
            const int readable = std::max(panel->minimumHeight(), panel->minimumSizeHint().height());
            QVERIFY2(sizes[1] >= readable, qPrintable(QStringLiteral("%1 < %2").arg(sizes[1]).arg(readable)));
            // For an exact 3 : 2 split both products agree, as with 300 and 200: 600 each. One
            // pixel moved across the handle changes the difference by 2 + 3 = 5, which is the
            // rounding allowed. Otherwise the spectrum must sit exactly on its minimum with the
            // plots below their share: 280 and 220 give 560 < 660.
            QVERIFY2(std::abs(sizes[0] * 2 - sizes[1] * 3) <= 5 || (sizes[1] == readable && sizes[0] * 2 < sizes[1] * 3),
                     qPrintable(QStringLiteral("%1 : %2").arg(sizes[0]).arg(sizes[1])));
        };
        toggle->click();
        expectSplit();
        QVERIFY(ControllerProbe::liveSpectrumEnabled(*rig.controller));

        toggle->click();
        // Hiding the panel frees its height through the layout, so pending events run before the
        // deck is measured.
        QCoreApplication::processEvents();
        QVERIFY(!shown.page->liveSpectrumPanel()->isVisible());
        // The deck has to fill the whole splitter, with no strip left for a handle or a collapsed
        // panel.
        QCOMPARE(shown.page->livePlotDeck()->height(), splitter->height());
        QVERIFY(!ControllerProbe::liveSpectrumEnabled(*rig.controller));

        // Showing it a second time checks that the split is set up anew and not left at the sizes
        // from the hidden state.
        toggle->click();
        expectSplit();
        QVERIFY(ControllerProbe::liveSpectrumEnabled(*rig.controller));
    }

    void cancelledEditorChangesNothing() {
        PrivateHome home;
        ControllerRig rig(simulatorOptions());
        Controller& c = *rig.controller;
        ShownLivePage shown(c);
        PlotDeck& deck = *shown.page->livePlotDeck();
        const QString title = deck.frameSpecs().front().title;
        const QString caption = shown.page->liveWaveform()->headerCaption();
        // Without this flag the test would pass even if no editor appeared, since everything below
        // expects no change.
        bool opened = false;
        // The handler has to be in place before the editor is opened, because
        // editMeasurementDisplay() does not return until the dialog is closed.
        whenModal([&](QDialog& editor) {
            opened = true;
            editor.findChild<QLineEdit*>(QStringLiteral("plotFrameTitle"))->setText(QStringLiteral("Load"));
            // Index 2 is the RMS type, as the test of the accepted editor shows, so this edit
            // really departs from the Envelope mode expected below.
            editor.findChild<QComboBox*>(QStringLiteral("waveformDisplayType"))->setCurrentIndex(2);
            editor.findChild<QCheckBox*>(QStringLiteral("bufferedScrolling"))->setChecked(false);
            buttonsOf(editor)->button(QDialogButtonBox::Cancel)->click();
        });
        shown.page->editMeasurementDisplay(0);
        QVERIFY(opened);
        QCOMPARE(deck.frameSpecs().front().title, title);
        QCOMPARE(c.displayMode(), DisplayMode::Envelope);
        QCOMPARE(c.statisticsSeconds(), 0.1);
        QVERIFY(shown.page->liveWaveform()->bufferedScrolling());
        QCOMPARE(shown.page->liveWaveform()->headerCaption(), caption);
    }

    // Layout and scrolling first, then the statistics window, then the
    // display mode, then the label: each controller setter refreshes, so
    // the statistics window's refresh sees the new window with the old mode.
    void acceptedEditorAppliesInOrder() {
        PrivateHome home;
        ControllerRig rig(simulatorOptions());
        Controller& c = *rig.controller;
        ShownLivePage shown(c);
        giveChannels(*shown.page, c);
        PlotDeck& deck = *shown.page->livePlotDeck();

        // One record for each updated() signal, holding all four settings at that moment;
        // comparing the records in sequence reveals the order in which the editor's values were
        // applied.
        struct Seen {
            QString title;
            bool buffered = true;
            double seconds = 0.0;
            DisplayMode mode = DisplayMode::Envelope;
        };
        std::vector<Seen> seen;
        QString chosenType;
        whenModal([&](QDialog& editor) {
            editor.findChild<QLineEdit*>(QStringLiteral("plotFrameTitle"))->setText(QStringLiteral("Load"));
            auto* type = editor.findChild<QComboBox*>(QStringLiteral("waveformDisplayType"));
            type->setCurrentIndex(2);
            // The label is taken from the combo box itself, so the caption check at the end does
            // not depend on the wording.
            chosenType = type->currentText();
            editor.findChild<QDoubleSpinBox*>(QStringLiteral("waveformStatisticsSeconds"))->setValue(0.5);
            editor.findChild<QCheckBox*>(QStringLiteral("bufferedScrolling"))->setChecked(false);
            // Connected right before OK is pressed, so that updates from opening or filling in the
            // editor are not recorded. With the deck as context the connection ends when the deck
            // is destroyed.
            QObject::connect(&c, &Controller::updated, &deck, [&] {
                seen.push_back({deck.frameSpecs().front().title, shown.page->liveWaveform()->bufferedScrolling(),
                                c.statisticsSeconds(), c.displayMode()});
            });
            pressOk(editor);
        });
        shown.page->editMeasurementDisplay(0);

        // The new layout hands its plotted channels to the engine, which
        // refreshes before the scrolling is set.
        QCOMPARE(seen.size(), std::size_t(3));
        QCOMPARE(seen[0].title, QStringLiteral("Load"));
        QVERIFY(seen[0].buffered);
        // Compares against the new value instead of a fixed old one: all that matters is that the
        // statistics window has not been applied yet.
        QVERIFY(seen[0].seconds != 0.5);
        // Second update: scrolling and the statistics window are new, while the mode is still the
        // old one. The third update then brings the mode.
        QVERIFY(!seen[1].buffered);
        QCOMPARE(seen[1].seconds, 0.5);
        QCOMPARE(seen[1].mode, DisplayMode::Envelope);
        QCOMPARE(seen[2].mode, DisplayMode::Rms);
        // Setting the label adds no update of its own to the three above, so it is checked once
        // the editor has closed.
        QVERIFY(shown.page->liveWaveform()->headerCaption().startsWith(chosenType));
    }

    void editorClockFollowsTheAcquisition() {
        PrivateHome home;
        ControllerRig rig(simulatorOptions());
        Controller& c = *rig.controller;
        ShownLivePage shown(c);
        QString before;
        QString during;
        QString expected;
        // Results are carried out of the handler and checked after the dialog is closed. A failing
        // check inside would leave the handler before reject() and the editor open.
        bool started = false;
        bool sampled = false;
        whenModal([&](QDialog& editor) {
            auto* clock = editor.findChild<QLabel*>(QStringLiteral("acquisitionClockStatus"));
            before = clock->text();
            started = c.startPreview();
            // The label has to follow the controller's updates while the dialog is open; the
            // refreshes made here are what drives it.
            sampled = refreshUntil(c, [&] {
                return !c.snapshot().channels.empty() && c.snapshot().channels.front().samples > 0;
            });
            during = clock->text();
            // Stays 0 if the selected channel is not in the snapshot; otherwise it is the time of
            // that channel's last sample.
            double sampleEnd = 0.0;
            for (const ChannelLiveStatus& status : c.snapshot().channels) {
                if (status.id == c.selectedChannelId()) {
                    sampleEnd = status.lastTime;
                }
            }
            // No refresh happens between reading the label and this line, so the expected text
            // comes from the same snapshot the label was made from.
            expected = acquisitionClockText(c.snapshot().elapsedSeconds, sampleEnd);
            editor.reject();
        });
        shown.page->editMeasurementDisplay(0);
        QVERIFY(started);
        QVERIFY(sampled);
        QCOMPARE(before, QStringLiteral("开始采集后显示计时"));
        QCOMPARE(during, expected);
        // Rules out that both texts are merely the idle prompt.
        QVERIFY(during.startsWith(QStringLiteral("经过 ")));
        // The closed editor is gone: further updates reach nothing.
        c.refreshAcquisition();
        c.refreshAcquisition();
        c.stopAcquisition();
    }

    // The frame's own edit button opens the editor; accepting rebuilds the
    // deck the button belongs to.
    void editorFromTheFrameButton() {
        PrivateHome home;
        ControllerRig rig(simulatorOptions());
        ShownLivePage shown(*rig.controller);
        giveChannels(*shown.page, *rig.controller);
        auto* edit = shown.page->livePlotDeck()->findChild<QAbstractButton*>(QStringLiteral("editPlotFrame_0"));
        QVERIFY(edit != nullptr);
        bool opened = false;
        whenModal([&](QDialog& editor) {
            opened = true;
            editor.findChild<QLineEdit*>(QStringLiteral("plotFrameTitle"))->setText(QStringLiteral("Strain"));
            pressOk(editor);
        });
        // The click does not return until the editor is closed, so the deck is rebuilt while its
        // own button is still handling the press.
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(opened);
        // processEvents() alone does not deliver deferred deletions at this level. Sending them
        // here destroys whatever the rebuild put aside with deleteLater() inside the test, where a
        // late access to it would show.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCOMPARE(shown.page->livePlotDeck()->frameSpecs().front().title, QStringLiteral("Strain"));
    }
};

QTEST_MAIN(LivePageTest)
#include "test_live_page.moc"
