#pragma once

// The live measurement page (stack page 2): the page header with the
// acquisition badge and the task hint, the caption of the selected channel,
// the numeric cards in their scroll area, and the plot deck with the live
// FFT spectrum below it. Its three display buttons (编辑显示, 编辑数值,
// FFT 频谱) live in the window's display row. The page also runs the live
// display editor.
//
//   live_page.cpp            widget tree and the page's own connections
//   live_display_editor.cpp  the display editor and its acquisition clock
//   live_page_refresh.cpp    the page's share of the window's refresh
//   live_page_display_wiring.cpp  what the cards and the engine get from the page

#include "desktop/window/window_tick.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tovrin::desktop {

class Controller;
class ElidedLine;
class MeasurementSplitter;
class NumericDeck;
class NumericScrollArea;
class PlotDeck;
class SpectrumPanel;
class Waveform;

class LivePage : public QWidget {
    Q_OBJECT

public:
    // displayActions: the window's container "measurementDisplayActions",
    // which receives the page's three display buttons.
    LivePage(Controller& controller, QWidget* displayActions);
    ~LivePage() override;

    QLabel* acquisitionBadge() const { return acquisitionBadge_; }
    QLabel* liveTaskHint() const { return liveTaskHint_; }
    QLabel* liveCaption() const { return liveCaption_; }
    NumericDeck* liveNumericDeck() const { return liveNumericDeck_; }
    NumericScrollArea* numericScrollArea() const { return numericScrollArea_; }
    Waveform* liveWaveform() const { return liveWaveform_; }
    PlotDeck* livePlotDeck() const { return livePlotDeck_; }
    SpectrumPanel* liveSpectrumPanel() const { return liveSpectrumPanel_; }
    MeasurementSplitter* liveSpectrumSplit() const { return liveSpectrumSplit_; }
    QPushButton* editMeasurementDisplayButton() const { return editMeasurementDisplay_; }
    QPushButton* editNumericDisplaysButton() const { return editNumericDisplays_; }
    QPushButton* toggleLiveSpectrum() const { return toggleLiveSpectrum_; }

    // The live display editor for frame, modal over the window. Accepting
    // applies the frames, arrangement and colours to the plot deck, then the
    // buffered scrolling, the statistics window, the display mode and the
    // display-type label; cancelling changes nothing.
    void editMeasurementDisplay(int frame);

    // The page's share of the window's refresh, run in the refresh's order.
    // The badge: failure, acquiring (real or simulated) or stopped.
    void refreshBadge(const WindowTick& tick);
    // The task hint beside the badge and the plots' waiting message; a
    // task's outcome stays in the hint until the next start.
    void refreshTaskHint(const WindowTick& tick);
    // The live views, fed only while the display is not frozen: the plots,
    // then the spectrum, the caption and the numeric cards of the selected
    // channel.
    void refreshLiveViews(const WindowTick& tick);

    // Hands the plotted channels and their plot windows to the engine, which
    // keeps display series for exactly those (live_page_display_wiring.cpp).
    void pushDisplayedChannels();

signals:
    // The plot deck's curve colours changed; the cards have taken them, the
    // window's status table may take them too (livePlotDeck()->curveColors()).
    void curveColoursChanged();

private:
    // live_display_editor.cpp
    void showAcquisitionClock(QWidget& editor) const;
    // live_page_display_wiring.cpp
    void installStatisticsProvider();
    void connectPlotDeck();
    void plotConfigurationChanged();

    Controller& controller_;
    QLabel* acquisitionBadge_ = nullptr;
    QLabel* liveTaskHint_ = nullptr;
    ElidedLine* liveTaskHintLine_ = nullptr; // shows the task line within the page's width
    QLabel* liveCaption_ = nullptr;
    NumericDeck* liveNumericDeck_ = nullptr;
    NumericScrollArea* numericScrollArea_ = nullptr;
    Waveform* liveWaveform_ = nullptr;
    PlotDeck* livePlotDeck_ = nullptr;
    SpectrumPanel* liveSpectrumPanel_ = nullptr;
    MeasurementSplitter* liveSpectrumSplit_ = nullptr;
    QPushButton* editMeasurementDisplay_ = nullptr;
    QPushButton* editNumericDisplays_ = nullptr;
    QPushButton* toggleLiveSpectrum_ = nullptr;
    // The title of the task line shown last; empty once the next
    // acquisition or task has started.
    QString endedTaskTitle_;
    bool wasRunning_ = false;
};

} // namespace tovrin::desktop
