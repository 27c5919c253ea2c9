#pragma once

// The replay analysis page (stack page 3): the header with the recording's
// time span, the background-load bar, the playback row, the replay numeric
// cards, and the replay plot deck with its FFT spectrum below; its four
// display buttons (编辑显示, 编辑数值, FFT 频谱, 打开记录) live in the
// window's display row. The page owns the replay view's state: the selected
// channel's timeline, the cursor position, the playback clock and timer, and
// the spectrum timer.
//
//   replay_workspace.cpp           widget tree, timers, the page's own connections
//   replay_workspace_handlers.cpp  what the controls do with a recording

#include "core/series_point.h"

#include <QElapsedTimer>
#include <QWidget>

#include <span>
#include <string>

class QBoxLayout;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tovrin::desktop {

class Controller;
class MeasurementSplitter;
class NumericDeck;
class NumericScrollArea;
class PlotDeck;
class SpectrumPanel;
class Waveform;

class ReplayWorkspace : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpectrumIntervalMs = 80;
    static constexpr int kPlaybackIntervalMs = 33;

    // displayActions: the window's replay display-action container, which
    // receives the page's four display buttons.
    ReplayWorkspace(Controller& controller, QWidget* displayActions);
    ~ReplayWorkspace() override;

    QLabel* replayTimestamp() const { return replayTimestamp_; }
    QWidget* replayLoadBar() const { return replayLoadBar_; }
    QLabel* replayLoadLabel() const { return replayLoadLabel_; }
    QProgressBar* replayLoadProgress() const { return replayLoadProgress_; }
    QPushButton* replayLoadCancel() const { return replayLoadCancel_; }
    QPushButton* openRecording() const { return openRecording_; }
    QPushButton* editReplayDisplayButton() const { return editReplayDisplay_; }
    QPushButton* editReplayNumericDisplays() const { return editReplayNumericDisplays_; }
    QPushButton* toggleReplaySpectrum() const { return toggleReplaySpectrum_; }
    QPushButton* replayPlayPause() const { return replayPlayPause_; }
    QPushButton* replayHome() const { return replayHome_; }
    QPushButton* replayTare() const { return replayTare_; }
    QPushButton* replayRestore() const { return replayRestore_; }
    QComboBox* replaySpeed() const { return replaySpeed_; }
    QPushButton* replayFullView() const { return replayFullView_; }
    QPushButton* replayClearSelection() const { return replayClearSelection_; }
    Waveform* replayWaveform() const { return replayWaveform_; }
    PlotDeck* replayPlotDeck() const { return replayPlotDeck_; }
    NumericDeck* replayNumericDeck() const { return replayNumericDeck_; }
    NumericScrollArea* replayNumericScrollArea() const { return replayNumericScrollArea_; }
    SpectrumPanel* replaySpectrumPanel() const { return replaySpectrumPanel_; }
    MeasurementSplitter* replaySpectrumSplit() const { return replaySpectrumSplit_; }
    QTimer* replaySpectrumTimer() const { return replaySpectrumTimer_; }
    QTimer* replayPlaybackTimer() const { return replayPlaybackTimer_; }

    // The playback speed of the current "replaySpeed" item (1 at start).
    double playbackSpeed() const;
    // The selected channel's points: the replay timeline.
    std::span<const SeriesPoint> timeline() const { return selectedReplayPoints_; }
    double replayPosition() const { return replayPosition_; }
    double replayPlaybackBase() const { return replayPlaybackBase_; }
    int replaySpectrumResolution() const { return replaySpectrumResolution_; }

    // --- replay_workspace_handlers.cpp: slots of the page's controls.
    void editReplayDisplay(int frame);
    void setReplayTare(bool tare);
    void selectReplayChannel(const std::string& channelId);
    void updateReplaySpectrum();
    void refreshReplayValues(bool forceCards);
    void toggleReplayPlayback();
    void pauseReplay();
    // source: the waveform the request came from; null for none.
    void seekReplay(double seconds, Waveform* source);
    void updateReplayPlots();
    void clearReplayCursor();
    void replayPlaybackTick();
    // The export of the channels ticked in the status table.
    void exportReplayCsv();

private:
    void buildHeader(QBoxLayout* layout);
    void buildLoadBar(QBoxLayout* layout);
    void buildDisplayButtons(QWidget* displayActions);
    void buildPlaybackRow(QBoxLayout* layout);
    void buildDecks(QBoxLayout* layout);
    void connectDecks();
    void connectPlayback();
    void goToStart();
    void keepPositionForNewSpeed();
    void showFullRange();
    void clearSelections();

    Controller& controller_;

    QLabel* replayTimestamp_ = nullptr;
    QWidget* replayLoadBar_ = nullptr;
    QLabel* replayLoadLabel_ = nullptr;
    QProgressBar* replayLoadProgress_ = nullptr;
    QPushButton* replayLoadCancel_ = nullptr;
    QPushButton* openRecording_ = nullptr;
    QPushButton* editReplayDisplay_ = nullptr;
    QPushButton* editReplayNumericDisplays_ = nullptr;
    QPushButton* toggleReplaySpectrum_ = nullptr;
    QPushButton* replayPlayPause_ = nullptr;
    QPushButton* replayHome_ = nullptr;
    QPushButton* replayTare_ = nullptr;
    QPushButton* replayRestore_ = nullptr;
    QComboBox* replaySpeed_ = nullptr;
    QPushButton* replayFullView_ = nullptr;
    QPushButton* replayClearSelection_ = nullptr;
    Waveform* replayWaveform_ = nullptr;
    PlotDeck* replayPlotDeck_ = nullptr;
    NumericDeck* replayNumericDeck_ = nullptr;
    NumericScrollArea* replayNumericScrollArea_ = nullptr;
    SpectrumPanel* replaySpectrumPanel_ = nullptr;
    MeasurementSplitter* replaySpectrumSplit_ = nullptr;
    QTimer* replaySpectrumTimer_ = nullptr;
    QTimer* replayPlaybackTimer_ = nullptr;

    // Replay state.
    std::span<const SeriesPoint> selectedReplayPoints_;
    double replayPosition_ = 0.0;
    double replayPlaybackBase_ = 0.0;
    QElapsedTimer replayPlaybackClock_;
    int replaySpectrumResolution_ = 0;
};

} // namespace tovrin::desktop
