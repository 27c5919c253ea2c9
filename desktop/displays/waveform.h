#pragma once

// The time-domain plot widget. One Waveform draws any number of curves
// against a common time axis and a common value axis. It works live (the
// window follows the newest data), frozen (the window stays at a time and can
// be zoomed) or in replay (the window is a part of an opened recording).
//
// One class over several files, by concern:
//   waveform.cpp            widget tree, control geometry, time-slider reveal
//   waveform_feed.cpp       setSeries and the buffered scrolling edge
//   waveform_time_window.cpp visible window, display seconds, zoom, freeze
//   waveform_value_range.cpp automatic and manual Y range, Y slider
//   waveform_paint.cpp      the paint: background, grid, ticks, labels, marks
//   waveform_curves.cpp     one curve's lines, dots and over-range parts
//   waveform_header.cpp     texts for the frame header above the plot
//   waveform_readouts.cpp   hover and pinned readouts, frozen zoom reset
//   waveform_replay.cpp     replay range and view, cursor, zoom history
//   waveform_gestures.cpp   mouse and keys: readouts, selection, cursor drag

#include "core/steady_clock.h"
#include "desktop/displays/curve_raster.h"
#include "desktop/displays/waveform_series.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QSlider;
class QTimer;
class QToolButton;
class QVariantAnimation;
class QFontMetrics;

namespace tovrin::desktop {

class ValueLabelWidthGroup;

class Waveform : public QWidget {
    Q_OBJECT

public:
    // A time window or a value range: (from, to) or (low, high).
    using Range = std::pair<double, double>;

    // The live zoom buttons step through these spans, in seconds.
    static constexpr double kZoomPresets[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60};
    static constexpr double kMinimumDisplaySeconds = 0.1;
    static constexpr double kMaximumDisplaySeconds = 60.0;

    // The clock times how long a press on the plot has lasted.
    explicit Waveform(QWidget* parent = nullptr, SteadyClockPtr clock = systemSteadyClock());
    ~Waveform() override;

    // --- Feeding and time window (waveform_feed.cpp, waveform_time_window.cpp)

    // Takes the curves (moved in, no point copied). live: they come from the
    // acquisition; running: acquisition is running; latestTime: the newest
    // point time of the shown channels; elapsed: acquisition time in seconds;
    // interval: the longest sample or bucket interval of the shown data.
    void setSeries(std::vector<WaveformSeries> series, bool live, bool running,
                   std::optional<double> latestTime, double elapsed, double interval);
    // The time window shown now.
    Range visibleTimeRange() const;

    void setDisplaySeconds(double seconds);
    void setAutoTimeAxis(bool enabled);
    void setBufferedScrolling(bool enabled);
    // Freezes the window at time, or unfreezes with an empty value.
    void setFrozenTime(std::optional<double> time);

    // --- Value range (waveform_value_range.cpp)
    void setAutoY(bool enabled);
    void setYRange(double low, double high);

    // --- What the deck gives (waveform.cpp)
    void setWaitingMessage(const QString& message);
    void setDisplayTypeLabel(const QString& label);
    void setPlotBackground(const QColor& colour);
    // Rebuilds the style sheet for the current theme and repaints.
    void applyTheme();

    double displaySeconds() const { return displaySeconds_; }
    bool autoTimeAxis() const { return autoTimeAxis_; }
    bool autoY() const { return autoY_; }
    Range yRange() const { return {yLow_, yHigh_}; }
    bool bufferedScrolling() const { return bufferedScrolling_; }
    bool hasReplaySelection() const { return replaySelection_.has_value(); }
    // The curves of the last feed.
    const std::vector<WaveformSeries>& series() const { return series_; }
    bool isLive() const { return live_; }
    double lastElapsed() const { return lastElapsed_; }
    // The waiting-for-samples text or a calculation error of the last feed.
    QString statusMessage() const { return statusMessage_; }

    // --- Replay (waveform_replay.cpp). The main window drives these.

    // Enters replay mode over [from, to] (at least 1 µs long); the cursor
    // goes to from. Ignores to < from and values that are not finite.
    void setReplayRange(double from, double to);
    // Grows the range while a recording is still loading; a view that showed
    // everything keeps showing everything.
    void extendReplayRange(double from, double to);
    // The date-time at replay time offset; enabled switches the time axis to
    // wall-clock time.
    void setWallClockOrigin(const QDateTime& origin, bool enabled, double offset);
    // Shows [from, to] clamped into the range (replay) or into the frozen
    // window (frozen), at least 1 µs long; pushHistory keeps the old window
    // for a right click to return to.
    void setTimeWindow(bool pushHistory, double from, double to);
    // Shows span seconds around the cursor (when it is in view) or around the
    // middle of the view.
    void setWindowSpan(bool pushHistory, double span);
    void showFullReplayRange();
    void clearReplaySelection();
    // The cursor time and its readout text, as the main window answers a
    // replayCursorRequested.
    void setReplayCursor(std::optional<double> time, const QString& readout);

    bool replayMode() const { return replayMode_; }
    Range replayRange() const { return replayRange_; }
    Range replayView() const { return replayView_; }
    std::optional<double> replayCursor() const { return replayCursor_; }
    std::optional<Range> replaySelection() const { return replaySelection_; }
    bool wallClockAxis() const { return wallClockAxis_; }

    // --- Header texts (waveform_header.cpp)
    QString headerCaption() const;
    QString statusText() const;
    // Entries hold together: no-break spaces and a word joiner between
    // every two characters inside an entry.
    QString legendHtml() const;
    static constexpr QChar kLegendWordJoiner{0x2060};
    QString cursorReadoutText() const;
    QString hoverReadoutText() const;
    static QString overRangeBadge();

    // --- Painting (waveform_paint.cpp, waveform_curves.cpp)

    // The five value-axis labels for the current range, top to bottom.
    std::vector<QString> valueLabels() const;
    // Tick times and tick labels for the window of the last paint.
    std::vector<double> timeTicks() const;
    QString formatTimeTick(double t) const;
    // Geometry of the last paint, which the pointer code maps with.
    QRectF plotRect() const { return plotRect_; }
    Range paintedTimeRange() const { return paintedTimeRange_; }
    Range paintedYRange() const { return paintedYRange_; }
    // The waveforms of one deck paint their value labels at one width, so
    // that their plots line up (waveform_label_width.cpp); null: alone.
    void setValueLabelGroup(std::shared_ptr<ValueLabelWidthGroup> group);
    // The dashed crosshair with its ring; the spectrum plot draws it too.
    static void drawCrosshair(QPainter& painter, const QRectF& rect, const QPointF& point);

signals:
    void headerChanged();
    void channelActivated(const QString& channelId);
    void replayWindowChanged();
    void replayCursorRequested(double seconds);
    void replayCursorCleared();
    void replaySelectionChanged();
    void replayInteractionStarted();
    void wallClockAxisToggled(bool enabled);
    void displaySecondsChanged(double seconds);
    void displayControlsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The pixel comparisons of the curve paint look inside through this
    // (defined only where they are).
    friend struct WaveformPaintProbe;

    // A point of a curve read out in the header and marked by the crosshair.
    struct HoverPoint {
        std::string channelId;
        double time = 0.0;
        double value = 0.0;
        bool operator==(const HoverPoint&) const = default;
    };
    // From a left press on the live plot until its release.
    struct PinnedReadout {
        QPointF pressPos;
        std::optional<HoverPoint> nearest; // the curve point nearest to the press
        std::string channelId;             // the hover curve when the press hit the hover readout
        double pinnedX = 0.0;              // pointer x
        SteadyClock::TimePoint pressTime{};
        bool relocating = false;
    };
    struct ZoomHistoryEntry {
        double from = 0.0;
        double to = 0.0;
        double yLow = 0.0;
        double yHigh = 0.0;
        bool autoY = true;
        std::optional<Range> selection;
    };
    enum class DragMode { None = 0, NewSelection = 1, SelectionEdge = 2, ReplayCursor = 3 };

    // The wall-clock reading of the time axis during one paint.
    struct WallClockContext {
        bool on = false;
        QDateTime base;      // the origin in local time
        double offset = 0.0; // replay time of the origin
        bool crossesDay = false;
        QDateTime at(double t) const;
    };

    // Reusable per-curve drawing lists, so a repaint allocates nothing.
    struct CurveBuffers {
        std::vector<QLineF> normalSegments;
        std::vector<QLineF> overSegments;
        std::vector<QPointF> normalPoints;
        std::vector<QPointF> overPoints;
        std::vector<QLineF> shifted;
        void clear();
    };

    // The mapping of the current paint.
    struct PlotMapping {
        QRectF plot;
        double from = 0.0;
        double to = 1.0;
        double low = 0.0;
        double high = 1.0;
        double x(double t) const { return plot.x() + (t - from) / (to - from) * plot.width(); }
        double y(double v) const { return plot.y() + plot.height() - (v - low) / (high - low) * plot.height(); }
        QPointF map(double t, double v) const { return {x(t), y(v)}; }
    };

    // The fixed part of a paint: the backgrounds, the value grid and its
    // labels (waveform_chrome.cpp). It changes with the size, the theme, the
    // value range and the font, not with the curves.
    struct ChromeDescription {
        QSize size;
        QColor widgetBackground;
        QColor plotBackground;
        QColor grid;
        QColor axisText;
        QRectF plot;
        int labelWidth = 0;
        std::vector<QString> valueLabels;
        bool operator==(const ChromeDescription&) const = default;
    };
    // What else decides the pixels of the fixed part: the device they land
    // on and the painter's font and hints.
    struct ChromeTarget {
        QSize pixels;
        double devicePixelRatio = 1.0;
        QImage::Format format = QImage::Format_Invalid;
        int dpiX = 0;
        int dpiY = 0;
        QFont font;
        QPainter::RenderHints hints;
        bool operator==(const ChromeTarget&) const = default;
    };

    // Bounds on the summed lengths of a curve's normal and over-range
    // segments (waveform_curve_length.h).
    struct CurveLengths {
        double normal = 0.0;
        double over = 0.0;
    };

    // The limits a curve's segments are split at.
    struct CurveLimits {
        double low = 0.0;
        double high = 0.0;
        bool hasLimits = false;
    };

    // waveform.cpp
    void buildControls();
    void placeControls();
    QRect timeSliderHotZone() const;
    void revealTimeSlider();
    void hideTimeSlider();
    void onRevealAnimation(double value);
    void onHideDelayElapsed();

    // waveform_feed.cpp
    void updateBufferedWindow(const std::vector<WaveformSeries>& incoming, bool running, double elapsed,
                              double interval);

    // waveform_time_window.cpp
    void onTimeSliderValueChanged(int value);
    void onTimeSliderPressed();
    void onTimeSliderReleased();
    void zoomIn();
    void zoomOut();

    // waveform_value_range.cpp
    void updateAutomaticYRange(double from, double to);
    void onValueSliderChanged(int value);

    // waveform_paint.cpp
    QString placeholderText() const;
    void drawTimeAxis(QPainter& painter, const PlotMapping& mapping, double titleTop);
    void drawAxisTitle(QPainter& painter, double titleTop);
    void drawMarks(QPainter& painter, const PlotMapping& mapping);

    // waveform_chrome.cpp: the fixed part, from the image kept of the last
    // one drawn while neither it nor the device changed.
    void drawChrome(QPainter& painter, const ChromeDescription& chrome);
    std::optional<ChromeTarget> chromeTarget(const QPainter& painter) const;
    static void paintChrome(QPainter& painter, const ChromeDescription& chrome);

    // waveform_curves.cpp
    // The curves of one paint go through curveRaster_ when the painter maps
    // the plot onto whole device pixels by a scale alone; else through the
    // painter.
    void beginCurves(QPainter& painter, const QRectF& plot);
    void finishCurves(QPainter& painter);
    void drawSeries(QPainter& painter, const WaveformSeries& curve, const PlotMapping& mapping);
    void clipSegment(QPointF a, double va, bool fa, QPointF b, double vb, bool fb, const CurveLimits& limits,
                     CurveLengths& lengths);
    void appendPiece(QPointF p, QPointF q, bool overRange, CurveLengths& lengths);

    // waveform_replay.cpp
    void syncReplaySlider();
    void onReplaySliderValueChanged(int value);
    void pushZoomHistory();
    void popZoomHistory();

    // waveform_gestures.cpp
    std::optional<HoverPoint> nearestPoint(double x, double y) const;
    double timeAtX(double x) const;
    double timeTolerance() const;
    bool pressLive(QMouseEvent* event);
    bool pressReplayOrFrozen(QMouseEvent* event);
    void releaseReplayOrFrozen(QMouseEvent* event);
    void releasePinnedReadout(QMouseEvent* event);
    void updateReplayHoverCursor(QPointF position);
    QPointF mapToPlot(double t, double v) const;

    // waveform_readouts.cpp
    const WaveformSeries* hoveredSeries() const;
    bool hoverPointVisible() const;
    bool relocatePinnedReadout(double from, double to);
    void dropHoverReadout();
    void leaveFrozenZoom();
    void updateHoverTimer();
    void expireHover();

    // waveform_label_width.cpp: the width the value labels are painted at,
    // at least 50 px and at least the group's.
    int valueLabelWidth(const QFontMetrics& metrics, const std::vector<QString>& labels);

    bool anyFiniteValue() const { return hasFiniteValue_; }
    bool frozen() const { return frozenTime_.has_value(); }

    SteadyClockPtr clock_;

    // Curves and the last feed.
    std::vector<WaveformSeries> series_;
    bool hasFiniteValue_ = false;
    bool hasData_ = false;
    bool live_ = false;
    double lastElapsed_ = 0.0;
    std::optional<double> latestTime_;

    // Time window.
    bool bufferedScrolling_ = false;
    double bufferedRight_ = 0.0;
    double bufferedDelay_ = 0.0;
    std::optional<double> frozenTime_;
    double displaySeconds_ = 10.0;
    bool autoTimeAxis_ = false;

    // Value range.
    bool autoY_ = true;
    double yLow_ = -0.01;
    double yHigh_ = 0.01;
    int lastYStretch_ = 500;

    // Texts and colours the deck gives.
    QString caption_;
    QString statusMessage_;
    QString waitingMessage_;
    QString displayTypeLabel_;
    QColor plotBackground_ = Qt::white;

    // Replay, readouts and selection: the pointer and replay operations
    // change these; painting and the header texts show them.
    bool replayMode_ = false;
    Range replayRange_{0.0, 1.0};
    Range replayView_{0.0, 1.0};
    std::optional<double> replayCursor_;
    QString replayCursorReadout_;
    std::optional<Range> replaySelection_;
    std::optional<Range> frozenZoom_;
    std::vector<ZoomHistoryEntry> zoomHistory_;
    QDateTime wallClockOrigin_;
    double replayTimeOffset_ = 0.0;
    bool wallClockAxis_ = false;
    bool replaySliderDragging_ = false;
    bool axisToggleHovered_ = false;
    std::optional<HoverPoint> hoverReadout_;
    std::optional<PinnedReadout> pinnedReadout_;
    DragMode dragMode_ = DragMode::None;
    QPointF pressPos_;
    double dragAnchorTime_ = 0.0;
    bool dragMoved_ = false;
    bool pressInsideSelection_ = false;

    // Geometry and context of the last paint.
    QRectF plotRect_;
    Range paintedTimeRange_{0.0, 10.0};
    Range paintedYRange_{-0.01, 0.01};
    QRectF axisToggleRect_;
    WallClockContext paintedWallClock_;

    // The fixed part as last drawn, and what it was drawn from.
    QImage chromeImage_;
    ChromeDescription chromeDrawn_;
    ChromeTarget chromeDrawnFor_;
    bool chromeUncached_ = false; // always painted afresh (set only by the pixel comparisons)

    CurveBuffers curveBuffers_;
    CurveRaster curveRaster_;
    bool rasterCurves_ = false;        // this paint's curves go through curveRaster_
    bool curvesThroughPainter_ = false; // never through it (set only by the pixel comparisons)
    std::shared_ptr<ValueLabelWidthGroup> valueLabelGroup_;

    // Controls (children).
    QWidget* zoomControls_ = nullptr;
    QToolButton* zoomInButton_ = nullptr;
    QToolButton* zoomOutButton_ = nullptr;
    QSlider* timeSlider_ = nullptr;
    QTimer* timeSliderHideDelay_ = nullptr;
    QVariantAnimation* timeSliderReveal_ = nullptr;
    QSlider* valueSlider_ = nullptr;
    QToolButton* autoYButton_ = nullptr;
    QTimer* hoverExpiry_ = nullptr;
};

} // namespace tovrin::desktop
