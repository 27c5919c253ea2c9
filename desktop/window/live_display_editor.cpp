/*
 * Runs the live page's display editor: current settings go in, the editor runs modally, and an
 * accepted result is handed to the plot deck, the waveform and the controller. Meanwhile each
 * controller update refreshes the editor's acquisition clock.
 */
#include "desktop/window/live_page.h"

#include "desktop/controller/controller.h"
#include "desktop/displays/acquisition_clock.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/plot_editor.h"
#include "desktop/displays/waveform.h"

#include <QComboBox>

namespace tovrin::desktop {

void LivePage::showAcquisitionClock(QWidget& editor) const {
    const AcquisitionSnapshot& snapshot = controller_.snapshot();
    // Stays 0 when the snapshot has no entry for the selected channel.
    double sampleEnd = 0.0;
    for (const ChannelLiveStatus& status : snapshot.channels) {
        if (status.id == controller_.selectedChannelId()) {
            sampleEnd = status.lastTime;
            break;
        }
    }
    updateAcquisitionClock(editor, snapshot.elapsedSeconds, sampleEnd);
}

void LivePage::editMeasurementDisplay(int frame) {
    WaveformDisplayOptions options;
    options.bufferedScrolling = liveWaveform_->bufferedScrolling();
    options.displayMode = static_cast<int>(controller_.displayMode());
    options.statisticsSeconds = controller_.statisticsSeconds();
    // On the stack: once the editor returns, no update can reach it.
    PlotEditor editor(livePlotDeck_, controller_.visibleChannels(), frame, window(), options);
    // Fills the clock once before the first update arrives.
    showAcquisitionClock(editor);
    // exec spins its own event loop, so updates keep coming while the editor is open. The editor
    // is the connection's context, which ends the connection before the captured reference
    // dangles.
    connect(&controller_, &Controller::updated, &editor, [this, &editor] { showAcquisitionClock(editor); });
    if (editor.exec() != QDialog::Accepted) {
        return;
    }
    const WaveformDisplayOptions chosen = editor.waveformOptions();
    livePlotDeck_->setLayout(editor.frames(), editor.arrangement(),
                             PlotAppearance{editor.curveColors(), editor.background()});
    if (chosen.bufferedScrolling != liveWaveform_->bufferedScrolling()) {
        liveWaveform_->setBufferedScrolling(chosen.bufferedScrolling);
    }
    controller_.setStatisticsSeconds(chosen.statisticsSeconds);
    controller_.setDisplayMode(chosen.displayMode);
    // Read from the editor's combo by object name, so the label is the text the user saw; without
    // that combo it is empty.
    const auto* displayType = editor.findChild<QComboBox*>(QStringLiteral("waveformDisplayType"));
    livePlotDeck_->setDisplayTypeLabel(displayType != nullptr ? displayType->currentText() : QString());
}

} // namespace tovrin::desktop
