#pragma once

// The replay analysis page (stack page 3): the header with the recording's
// time span, the background-load bar, the playback row, the replay numeric
// cards, and the replay plot deck with its FFT spectrum below; its four
// display buttons (编辑显示, 编辑数值, FFT 频谱, 打开记录) live in the
// window's display row. The page owns the replay view's state: the cache of
// the open recording's channels, the selected channel whose points are the
// timeline, the cursor position, the playback clock and timer, the tare, the
// spectrum timer and the CSV export in progress.
//
//   replay_workspace.cpp           widget tree, timers, the page's own connections
//   replay_workspace_rebuild.cpp   a new recording, its load progress, the frames' replay range
//   replay_workspace_plots.cpp     feeding the frames, channel selection, the display editor
//   replay_workspace_playback.cpp  seeking, play and pause on the 33 ms tick
//   replay_workspace_readouts.cpp  cursor texts, tare, values and window statistics
//   replay_workspace_export.cpp    the CSV export on a worker thread
//   replay_workspace_handlers.cpp  the spectrum update

#include "core/channel_descriptor.h"
#include "core/series_point.h"
#include "core/steady_clock.h"
#include "desktop/window/replay_cache.h"
#include "recording/replay_query_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QBoxLayout;
class QComboBox;
class QLabel;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QTimer;

namespace tovrin::desktop {

class BackgroundCsvExport;
class Controller;
class MeasurementSplitter;
class NumericDeck;
class NumericScrollArea;
class PlotDeck;
class ReplayArchive;
class ReplaySpectrumJobs;
class ReplayWindowLink;
class SpectrumPanel;
class Waveform;

class ReplayWorkspace : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpectrumIntervalMs = 80;
    static constexpr int kPlaybackIntervalMs = 33;
    // How often a running CSV export's progress is read.
    static constexpr int kExportPollIntervalMs = 50;

    // displayActions: the window's replay display-action container, which
    // receives the page's four display buttons. playbackClock times the
    // playback and paces the plots' redraws while a recording loads;
    // cardClock paces the numeric cards' refreshes.
    ReplayWorkspace(Controller& controller, QWidget* displayActions, std::unique_ptr<ReplayWindowLink> link,
                    SteadyClockPtr playbackClock = systemSteadyClock(),
                    SteadyClockPtr cardClock = systemSteadyClock());
    // Cancels a running CSV export and waits for it; cancels a running
    // spectrum job and waits for it (the cancel bounds the wait); reports
    // nothing.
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
    // The progress dialog of the running CSV export; null when none runs.
    QProgressDialog* replayCsvProgress() const { return csvProgress_; }

    // --- The replay state.
    // The playback speed of the current "replaySpeed" item (1 at start).
    double playbackSpeed() const;
    const std::string& selectedReplayChannel() const { return selectedReplayChannel_; }
    // The cache of every listed channel of the open recording, by id.
    const std::map<std::string, ReplayChannelCache>& replayPointsByChannel() const { return replayPointsByChannel_; }
    // The selected channel's points, the replay timeline, looked up in the
    // cache now (empty when the channel has no entry); valid until the cache
    // next changes.
    std::span<const SeriesPoint> timeline() const;
    double replayPosition() const { return replayPosition_; }
    double replayPlaybackBase() const { return replayPlaybackBase_; }
    bool replayCursorActive() const { return replayCursorActive_; }
    bool replayWallClock() const { return replayWallClock_; }
    bool playing() const;
    // Grows by one with every rebuild; stamps the replay spectrum's requests.
    std::int64_t replayGeneration() const { return replayGeneration_; }
    // The absolute path of the recording shown last.
    const QString& lastReplayFile() const { return lastReplayFile_; }
    int replaySpectrumResolution() const { return replaySpectrumResolution_; }
    // Whether a spectrum job is in flight (finished ones wait for the next poll).
    bool replaySpectrumJobRunning() const;

    // --- replay_workspace_rebuild.cpp
    // The controller opened another recording (or the same again): rebuilds
    // the page from scratch.
    void onReplayChanged();
    // The background load went on: the load bar, and what the archive now
    // holds of each channel.
    void updateReplayProgress();
    // Gives every frame Waveform the replay range and connects it.
    void setupReplayWaveforms();
    // The page's share of showing the selected channel's record snapshot:
    // the plots select it, the position moves to its first point when a
    // reset is due, the plots, playback controls and read-outs follow; then
    // recordSnapshotShown.
    void showRecordSnapshot();

    // --- Slots of the page's controls.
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
    // A frame's time axis switched to (or from) wall-clock time.
    void setReplayWallClock(bool on);

    // --- replay_workspace_readouts.cpp
    void updateReplayReadouts(bool forceCards);
    // The value of a channel at a record time: from the archive, else from
    // the channel's cache entry; none where no sample answers.
    std::optional<ReplayCursorValue> replayCursorValues(const std::string& channelId, double time) const;
    // The replay numeric cards' statistics: the seconds up to the position,
    // less the channel's tare; all zero for a channel without cache entry.
    WindowStatistics replayWindowStatistics(const std::string& channelId, double seconds) const;

signals:
    // The replay channel list was rebuilt (the device tree follows it while
    // the replay page is shown).
    void replayChannelsRebuilt();
    // showRecordSnapshot has done its share; channel: the selected replay
    // channel's descriptor, null when the recording has none.
    void recordSnapshotShown(const tovrin::ChannelDescriptor* channel);
    // Playback started or paused (the status card says which).
    void playbackStateChanged();
    // A text for the status bar (a spectrum job that failed).
    void statusNotice(const QString& text);

private:
    // The values of the cache entries at the position, by channel id; one
    // lookup per channel for all the read-outs of an update.
    using CursorValues = std::map<std::string, std::optional<ReplayCursorValue>>;

    // replay_workspace.cpp
    void buildHeader(QBoxLayout* layout);
    void buildLoadBar(QBoxLayout* layout);
    void buildDisplayButtons(QWidget* displayActions);
    void buildPlaybackRow(QBoxLayout* layout);
    void buildDecks(QBoxLayout* layout, SteadyClockPtr cardClock);
    void connectDecks();
    void connectPlayback();
    void goToStart();
    void keepPositionForNewSpeed();
    void showFullRange();
    void clearSelections();

    // replay_workspace_rebuild.cpp
    std::shared_ptr<ReplayArchive> archive() const;
    void rebuildCache();
    void showWhetherARecordingIsOpen();
    void applyDisplayLayout();
    void selectAPlottedChannel();
    void connectFrameWaveform(Waveform* waveform);
    void enablePlaybackControls();

    // replay_workspace_plots.cpp
    // The listed channel of id and its place in the list; null when none.
    const ChannelDescriptor* listedChannel(const std::string& id, std::size_t* position = nullptr) const;
    ReplayChannelCache* cacheEntry(const std::string& id);
    const ReplayChannelCache* cacheEntry(const std::string& id) const;

    // replay_workspace_playback.cpp
    void restartPlaybackClock();
    double playbackSeconds() const;
    // Window changes of several frames feed the plots once at the end.
    void changeFrameWindows(const std::function<void()>& change);

    // replay_workspace_readouts.cpp
    CursorValues cursorValuesAtPosition() const;
    void refreshReplayValues(bool forceCards, const CursorValues& values);
    void updateFrameReadouts(const CursorValues& values);

    // replay_workspace_export.cpp
    void pollCsvExport();
    void finishCsvExport();

    Controller& controller_;
    std::unique_ptr<ReplayWindowLink> link_;
    SteadyClockPtr playbackClock_;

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
    std::map<std::string, ReplayChannelCache> replayPointsByChannel_;
    std::string selectedReplayChannel_;
    double replayPosition_ = 0.0;
    double replayPlaybackBase_ = 0.0;
    SteadyClock::TimePoint playbackStart_{}; // replayPlaybackClock: restarted whenever the position is set
    bool replayCursorActive_ = false;
    bool replayPositionReset_ = false;
    bool replayWallClock_ = false;
    std::int64_t replayGeneration_ = 0;
    // The spectrum jobs; they keep the archive a job opened for the next ones.
    std::unique_ptr<ReplaySpectrumJobs> spectrumJobs_;
    QString lastReplayFile_;
    int replaySpectrumResolution_ = 0;
    // The frame Waveforms whose replay signals reach the page (the primary
    // one's are connected by the widget tree).
    std::vector<QPointer<Waveform>> connectedWaveforms_;
    // When the plots were last redrawn for the progress of a background
    // load; unset before the first redraw of each recording's load.
    std::optional<SteadyClock::TimePoint> lastLoadRedraw_;
    // Set while several frames change their windows at once.
    bool batchingWindows_ = false;
    bool plotsPending_ = false;

    // The CSV export in progress.
    std::unique_ptr<BackgroundCsvExport> csvExport_;
    QProgressDialog* csvProgress_ = nullptr;
    QTimer* csvPoll_ = nullptr;
};

} // namespace tovrin::desktop
