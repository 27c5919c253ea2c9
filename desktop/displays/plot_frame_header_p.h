#pragma once

// The title bar above each plot frame's Waveform. Internal to this library:
// the plot deck builds one per frame, and only the deck and the tests of
// this folder include this file.
//
// It shows the frame title, the value kind, the cursor or hover reading as a
// badge, the curve legend and the time-window status, with the frame's edit
// button. The texts come from the Waveform. The header and its labels are
// move handles of the frame. When the frame is too narrow for one row the
// header wraps into five rows.

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace tovrin::desktop {

class DisplaySettingsButton;
class PlotCanvasFrame;
class Waveform;

class PlotFrameHeader : public QWidget {
    Q_OBJECT

public:
    // index: the frame's place in the deck, which names the widgets;
    // singleFrame: the deck shows this frame alone.
    PlotFrameHeader(PlotCanvasFrame* frame, Waveform* waveform, int index, const QString& title, bool replay,
                    bool singleFrame);
    ~PlotFrameHeader() override;

    // Takes the Waveform's texts; runs on every headerChanged and
    // replaySelectionChanged of the Waveform.
    void refresh();
    void measureRowHeight();
    // Chooses one row or five and applies it.
    void relayout();
    void applyTheme();

    DisplaySettingsButton* editButton() const { return editButton_; }
    bool isWrapped() const { return wrapped_; }
    int rowHeight() const { return rowHeight_; }
    // The height the labels need at the header's width; the deck may give
    // the header more, to line it up with its neighbours, and the labels
    // then keep to the top.
    int naturalHeight() const;

signals:
    void naturalHeightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLabels();
    void showReading(int width);

    DisplaySettingsButton* editButton_ = nullptr;
    Waveform* waveform_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QLabel* cursorLabel_ = nullptr;
    QLabel* legendLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QString legendPlainText_;
    QString readingText_; // the whole reading; the label may show it shortened
    bool wrapped_ = false;
    bool laidOut_ = false;
    int rowHeight_ = 26;
    bool singleFrame_ = false;
    bool replay_ = false;
    int lastNaturalHeight_ = -1;
};

} // namespace tovrin::desktop
