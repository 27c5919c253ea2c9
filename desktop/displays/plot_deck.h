#pragma once

// The time-domain plot area of one workspace: up to 8 plot frames, each a
// movable frame on a PlotCanvas with a header above one Waveform, free or all
// curves overlaid in one frame. The live deck follows the controller's
// channel set and selection, offers the channels and windows it needs, turns
// snapshots into curves and keeps a layout per channel set; the replay deck
// shows an opened recording and never touches the settings.
//
// One class over several files, by concern:
//   plot_deck.cpp        construction, rebuild, channel set and selection,
//                        frame controls, setters and theme
//   plot_deck_feed.cpp   snapshots to curves, freeze and resume
//   plot_layout.cpp      layout JSON, setLayout and the saved layouts
//   plot_deck_alignment.cpp  one value-label width, header heights per row

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "desktop/displays/waveform_series.h"
#include "engine/acquisition_snapshot.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QScrollArea;

namespace tovrin::desktop {

class PlotCanvas;
class ValueLabelWidthGroup;
class Waveform;

// The longest title a plot frame takes.
inline constexpr int kMaximumPlotTitleLength = 64;

// One plot frame as the user defines it.
struct PlotFrameSpec {
    QString title;                     // 1 to kMaximumPlotTitleLength characters, not blank
    std::vector<std::string> channels; // drawn in this order; empty when following the selection
    bool autoY = true;
    double low = -1.0;
    double high = 1.0;
    // Fractions of the canvas; a width or height <= 0 means not placed yet.
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool followSelection = false;
    double displaySeconds = 10.0;
    bool autoX = false;

    PlotFrameSpec();
};

// The user's curve colour per channel id.
using CurveColorMap = std::map<std::string, QColor>;

struct PlotAppearance {
    CurveColorMap curveColors;
    QColor background = Qt::white;
};

struct WaveformBinding {
    Waveform* waveform = nullptr;
    std::vector<std::string> channelIds;
};

class PlotDeck : public QWidget {
    Q_OBJECT

public:
    // Lengths of the frozen snapshots in seconds; 0 is the whole acquisition.
    // They are the lengths whose display buckets the engine keeps.
    static constexpr const double (&frozenSpans)[std::size(kFrozenWindowSeconds)] = kFrozenWindowSeconds;
    static constexpr std::size_t kFrozenSpanCount = std::size(kFrozenWindowSeconds);
    static constexpr std::size_t kMaximumFrames = 8;
    static constexpr std::size_t kMaximumChannels = 16;
    // A single frame reads well from kReadableHeight up, and that is its
    // minimum, so that the window's other parts (the status dock first) give
    // way for it; only a window too small for every part at its minimum
    // lowers it, down to kSmallestHeight, where the curves still show above
    // their time axis.
    static constexpr int kReadableHeight = 200;
    static constexpr int kSmallestHeight = 180;

    // primary: the main window's Waveform, always frame 0's.
    PlotDeck(Waveform* primary, QWidget* parent, bool replay);
    ~PlotDeck() override;

    // --- Channels (plot_deck.cpp)
    void setPlotChannels(std::vector<ChannelDescriptor> channels, std::string selectedChannelId);
    void setSelectedChannel(const std::string& channelId);
    std::vector<std::string> plotChannelIds() const;
    std::vector<PlotWindowRequest> plotWindows() const;
    std::vector<WaveformBinding> frameWaveforms() const;

    void setWaitingMessage(const QString& text);
    const QString& waitingMessage() const { return waitingMessage_; }
    void setDisplayTypeLabel(const QString& text);
    void setLayoutLocked(bool locked);
    void applyTheme();

    const std::vector<PlotFrameSpec>& frameSpecs() const { return frames_; }
    const CurveColorMap& curveColors() const { return curveColors_; }
    QColor backgroundColor() const { return background_; }
    int arrangement() const { return arrangement_; }
    bool isReplay() const { return replay_; }
    // The minimum height of a single frame, held between kSmallestHeight and
    // kReadableHeight; several frames scroll and have none.
    void setSingleFrameMinimum(int height);
    int singleFrameMinimum() const { return singleFrameMinimum_; }
    const QString& settingsKey() const { return settingsKey_; }
    const std::string& selectedChannelId() const { return selectedChannelId_; }

    // --- Layout (plot_layout.cpp)
    void setLayout(std::vector<PlotFrameSpec> frames, int arrangement,
                   std::optional<PlotAppearance> appearance);
    QJsonObject plotLayoutToJson(bool resolveFollowSelection) const;
    bool plotLayoutFromJson(const QJsonObject& json);
    void savePlotLayout() const;

    // --- Feeding and freeze (plot_deck_feed.cpp)
    void updateLive(const AcquisitionSnapshot& snapshot);
    void freeze(std::vector<AcquisitionSnapshot> snapshots);
    // Frozen at the picture shown now, before the frozen snapshots exist
    // (they are built while acquisition goes on): the frames keep what they
    // show until freeze brings the snapshots, at the time frozen now.
    void holdForFreeze();
    bool awaitsFrozenSnapshots() const { return awaitingSnapshots_; }
    void resumeLive();
    bool isFrozen() const { return frozen_; }
    // The curve of channel id as a frame showing window seconds would get it
    // from status (may be null); none when id is not a channel of the deck.
    std::optional<WaveformSeries> buildCurve(const std::string& id, const ChannelLiveStatus* status,
                                             double window, double& frameInterval) const;

signals:
    void configurationChanged();
    void plotRangesChanged();
    void editRequested(int frame);
    void channelActivated(const QString& channelId);

private:
    struct PlotFrameView {
        Waveform* waveform = nullptr;
        std::vector<std::string> channelIds;
        std::size_t frozenSpanIndex = kFrozenSpanCount;
    };

    // plot_deck.cpp
    void rebuild();
    void retireCanvas();
    void addFrameWidget(const PlotFrameSpec& frame, std::size_t index, std::size_t count, bool single);
    std::vector<std::string> frameChannelIds(const PlotFrameSpec& frame) const;
    void onFrameControlsChanged(std::size_t index);
    void onFramePressed(std::size_t index);
    void onLayoutEdited();
    bool isDeviceCalculated(const std::string& id) const { return deviceCalculatedIds_.count(id) != 0; }
    const ChannelDescriptor* channelById(const std::string& id, std::size_t* position = nullptr) const;
    PlotFrameSpec defaultFrame() const;

    // plot_deck_alignment.cpp
    void scheduleHeaderAlignment();
    void alignHeaderRows();

    // plot_deck_feed.cpp
    void feedPlotFrames(const AcquisitionSnapshot& snapshot, Waveform* only);
    void applyFrozenSpans();

    Waveform* primary_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    PlotCanvas* canvas_ = nullptr;
    std::vector<PlotFrameView> views_;
    double frozenTime_ = 0.0;
    bool frozen_ = false;
    bool awaitingSnapshots_ = false; // frozen, the snapshots still to come
    std::vector<AcquisitionSnapshot> frozenSnapshots_;
    std::vector<PlotFrameSpec> frames_;
    CurveColorMap curveColors_;
    QColor background_ = Qt::white;
    ChannelTable channels_;
    std::set<std::string> deviceCalculatedIds_;
    std::string selectedChannelId_;
    QString settingsKey_;
    QString displayTypeLabel_;
    QString waitingMessage_;
    bool customLayout_ = false;
    bool rebuilding_ = false;
    int arrangement_ = 0;
    bool replay_ = false;
    bool singleFrame_ = false;
    int singleFrameMinimum_ = kReadableHeight;
    bool layoutLocked_ = false;
    double overlayX_ = 0.0;
    double overlayY_ = 0.0;
    double overlayWidth_ = 1.0;
    double overlayHeight_ = 1.0;
    std::shared_ptr<ValueLabelWidthGroup> valueLabelGroup_;
    bool headerAlignmentPending_ = false;
};

} // namespace tovrin::desktop
