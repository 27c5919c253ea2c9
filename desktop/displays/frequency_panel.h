#pragma once

// The FFT spectrum panel: the amplitude spectrum of one channel with its main
// peak, a frequency limit, the fast or high resolution choice and the
// reading at the plot's cursor. The main window builds one for live
// acquisition and one for replay and feeds each on every refresh.
//
//   frequency_panel.cpp          widget tree, theme, setSpectrum
//   frequency_panel_refresh.cpp  reading, waiting texts, frequency limits,
//                               cursor reading
//   frequency_panel_header.cpp   the header row, in two rows when narrow

#include "core/fft_amplitude.h"
#include "core/sample_rate.h"

#include <QColor>
#include <QFrame>
#include <QString>

#include <optional>
#include <string>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace tovrin {
struct ChannelDescriptor;
}

namespace tovrin::desktop {

class SpectrumPlot;

class SpectrumPanel : public QFrame {
    Q_OBJECT

public:
    enum class Mode : int { Live = 0, Replay = 1 };

    // The plot reads well from kReadablePlotHeight up, and that is its
    // minimum; only a window too short for every part at its minimum lowers
    // it, down to kSmallestPlotHeight, where the amplitude axis still shows
    // its zero, middle and top values above the frequency axis.
    static constexpr int kReadablePlotHeight = 160;
    static constexpr int kSmallestPlotHeight = 100;

    // The time span of the samples a replay spectrum was computed from.
    struct ReplayWindow {
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        bool operator==(const ReplayWindow&) const = default;
    };

    SpectrumPanel(QWidget* parent, Mode mode);

    // Shows spectrum for channel (null: no channel). Called on every
    // refresh, so it returns at once when nothing visible changed.
    void setSpectrum(const ChannelDescriptor* channel, AmplitudeSpectrumPtr spectrum, bool acquiring,
                     const QColor& colour, std::optional<ReplayWindow> replayWindow = std::nullopt);

    // Restyles the panel for the current theme.
    void applyTheme();

    // The plot's minimum height, held between kSmallestPlotHeight and
    // kReadablePlotHeight.
    void setPlotMinimum(int height);
    int plotMinimum() const;

signals:
    void resolutionChanged(tovrin::SpectrumResolution resolution);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // frequency_panel_header.cpp
    void placeHeader();
    void arrangeHeader(bool keepWrapped);
    int headerWidth() const;
    // The label and both selectors side by side, each at its whole width.
    int selectorsInOneRowWidth() const;
    void stackSelectors(bool stacked);
    void showCursorReading(const QString& text);
    void showReadingInRoom();

    void refresh();
    void updateFrequencyLimits(double maxFrequencyHz);
    void updateCursorReading();
    void showSpectrum(SpectrumResolution resolution, double maxFrequencyHz);
    void showWaiting(SpectrumResolution resolution);
    QString waitingMessage(SpectrumResolution resolution) const;

    QComboBox* frequencyLimit_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* reading_ = nullptr;
    QLabel* cursorReading_ = nullptr;
    QWidget* controls_ = nullptr; // the frequency-limit label and the two selectors
    QLabel* limitLabel_ = nullptr;
    QGridLayout* controlsGrid_ = nullptr;
    QHBoxLayout* headerRow_ = nullptr;
    QHBoxLayout* controlsRow_ = nullptr;
    bool controlsWrapped_ = false;
    bool selectorsStacked_ = false; // the resolution under the frequency limit
    QString cursorText_; // the whole reading; the badge may show it shortened
    std::string channelId_;
    SpectrumPlot* plot_ = nullptr;
    AmplitudeSpectrumPtr spectrum_;
    std::optional<ReplayWindow> replayWindow_;
    QString unit_;
    QColor colour_;
    SampleRate rate_{0, 1};
    double lastMaxFrequencyHz_ = 0.0;
    bool acquiring_ = false;
    Mode mode_;
};

} // namespace tovrin::desktop
