#pragma once

// The modal dialog in which the user edits a plot deck: its frames (title,
// channels, Y range, time axis), the arrangement, the display options all
// curves share and the colours. It works on copies and changes nothing in
// the deck; once "应用" passes its checks the dialog is accepted and the
// caller reads the results back and hands them to PlotDeck::setLayout.
// Controls are found by their object names, which callers and tests use.
//
// One class over several files, by concern:
//   plot_editor.cpp           construction, dialog frame, apply checks, results
//   plot_editor_frames.cpp    the frame list and the shown frame's controls
//   plot_editor_display.cpp   the time axis and display type tab
//   plot_editor_colors.cpp    the colour tab and the colour picker

#include "core/channel_descriptor.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform_display_options.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

namespace tovrin::desktop {

// Why the edited frames cannot be applied, or an empty text when they can:
// every frame needs a title, a channel or the follow flag and low < high
// (also under automatic Y scaling); at most 16 curves counting the followed
// selection as one; a lone frame of the independent arrangement at most 8
// channels, since the deck splits it into one frame per channel.
QString plotEditRefusal(const std::vector<PlotFrameSpec>& frames, int arrangement);

class PlotEditor : public QDialog {
    Q_OBJECT

public:
    // Takes the channel list by value: the controller may replace its own
    // list while the dialog runs. Device-computed channels in it are not
    // offered. frame is the frame shown first (clamped).
    PlotEditor(PlotDeck* deck, std::vector<ChannelDescriptor> channels, int frame, QWidget* parent,
               WaveformDisplayOptions options);

    // 0 (independent frames) or 2 (all curves in one frame); 0 when no
    // arrangement is chosen.
    int arrangement() const;
    WaveformDisplayOptions waveformOptions() const;
    const std::vector<PlotFrameSpec>& frames() const { return frames_; }
    const CurveColorMap& curveColors() const { return curveColors_; }
    QColor background() const { return background_; }

private:
    // plot_editor.cpp
    void applyEdits();

    // plot_editor_frames.cpp
    QWidget* buildFramesTab(int deckArrangement, bool replay);
    void fillChannelChoices(bool replay);
    void showFrame(int index);
    void storeCurrentFrame();
    void enforceFollowExclusivity(QListWidgetItem* changed);
    void addPlotFrame();
    void removePlotFrame();

    // plot_editor_display.cpp
    QWidget* buildDisplayTab(const WaveformDisplayOptions& options);
    void showDisplaySeconds(double seconds);

    // plot_editor_colors.cpp
    QWidget* buildColorsTab();
    struct ColorRow {
        QPushButton* swatch = nullptr;
        QPushButton* reset = nullptr;
    };
    ColorRow addColorRow(QFormLayout& form, const QString& label, const char* swatchName,
                         const char* resetName);
    std::string chosenChannelId() const;
    QColor chosenCurveColor() const;
    void refreshColorControls();
    void pickCurveColor();
    void pickBackground();

    std::vector<PlotFrameSpec> frames_;
    CurveColorMap curveColors_;
    QColor background_ = Qt::white;
    std::vector<ChannelDescriptor> channels_;

    QListWidget* framesList_ = nullptr;
    QListWidget* channelChoices_ = nullptr;
    QListWidgetItem* followItem_ = nullptr; // none on a replay deck
    QLineEdit* title_ = nullptr;
    QComboBox* arrangement_ = nullptr;
    QComboBox* displaySeconds_ = nullptr;
    QComboBox* displayType_ = nullptr;
    QCheckBox* autoX_ = nullptr;
    QCheckBox* bufferedScrolling_ = nullptr;
    QDoubleSpinBox* statisticsSeconds_ = nullptr;
    QCheckBox* autoY_ = nullptr;
    QDoubleSpinBox* low_ = nullptr;
    QDoubleSpinBox* high_ = nullptr;
    QLabel* notice_ = nullptr;
    QComboBox* colorChannel_ = nullptr;
    QPushButton* curveColor_ = nullptr;
    QPushButton* resetCurveColor_ = nullptr;
    QPushButton* backgroundColor_ = nullptr;
    QPushButton* resetBackground_ = nullptr;

    int currentFrame_ = -1; // the frame shown in the controls
};

} // namespace tovrin::desktop
