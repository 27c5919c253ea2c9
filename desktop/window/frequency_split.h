#pragma once

// A workspace's plots with its FFT spectrum below them in one splitter. The
// spectrum starts hidden; its toggle button shows it at 2/5 of the height
// and hides it again, giving the plots the full height. While shown, the
// spectrum's holder keeps the spectrum exactly as wide as the plots'
// viewport above it.

#include <QString>

class QBoxLayout;
class QPushButton;
class QScrollArea;
class QWidget;

namespace tovrin::desktop {

class MeasurementSplitter;
class PlotDeck;
class SpectrumPanel;

// The scroll area of a deck's plot frames; its viewport is the plot area.
QScrollArea* plotScrollArea(const PlotDeck& deck);

// Builds the splitter (object name splitterName) of deck over a hidden
// holder of panel, adds it to pageLayout with stretch 1, makes toggle
// checkable and connects it to show or hide the spectrum.
MeasurementSplitter* addSpectrumPanel(QBoxLayout* pageLayout, PlotDeck* deck, SpectrumPanel* panel,
                                      QPushButton* toggle, const QString& splitterName);

} // namespace tovrin::desktop
