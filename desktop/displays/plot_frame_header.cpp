// The plot frame header: its labels, their texts from the Waveform, and the
// choice between one row and five rows by the width the texts need.
#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/displays/badge_style.h"
#include "desktop/displays/display_settings_button.h"
#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/plot_frame_header_label_p.h"
#include "desktop/displays/plot_frame_header_p.h"
#include "desktop/displays/readout_elide.h"
#include "desktop/displays/waveform.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QTextDocumentFragment>
#include <algorithm>
#include <initializer_list>

namespace tovrin::desktop {

namespace {

// Used as a maximum size to lift a cap left by the other layout; it equals Qt's QWIDGETSIZE_MAX.
constexpr int kUnlimited = 16777215;
constexpr int kWrappedWaveformHeight = 140;
constexpr int kSingleRowWaveformHeight = 220;
// The constructor compares a title with both this text and its translation, so a default title is
// recognised whichever language it was stored in.
const char* const kDefaultTitle = "时域波形";
// Below the five rows of the wrapped layout: takes any spare height.
constexpr int kSpareRow = 5;

QLabel* makeLabel(QWidget* parent, const QString& name, Qt::TextFormat format) {
    auto* label = new HeaderLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(format);
    return label;
}

// Sets a label's text and tool tip only when the text changed: this runs on
// every feed.
bool updateLabel(QLabel* label, const QString& text) {
    const bool changed = label->text() != text;
    if (changed) {
        label->setText(text);
        label->setToolTip(text);
    }
    // Set even when the text is unchanged, and relayout depends on it: a hidden label takes no
    // width there.
    label->setHidden(text.isEmpty());
    return changed;
}

} // namespace

// Creates the button and labels, then styles, measures and fills them. The order matters:
// measuring needs the styled reading label and the button, and refresh reads the waveform and ends
// in relayout, which puts the labels into the grid for the first time.
PlotFrameHeader::PlotFrameHeader(PlotCanvasFrame* frame, Waveform* waveform, int index, const QString& title,
                                 bool replay, bool singleFrame)
    : QWidget(frame), waveform_(waveform), singleFrame_(singleFrame), replay_(replay) {
    const QString n = QString::number(index);
    setObjectName(QStringLiteral("plotFrameHandle_%1").arg(n));
    // The horizontal size hint is ignored so that long texts do not widen the frame; the header
    // takes the width it gets and relayout fits the texts into it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    editButton_ = new DisplaySettingsButton(this);
    editButton_->setObjectName(
        (replay ? QStringLiteral("editReplayPlotFrame_%1") : QStringLiteral("editPlotFrame_%1")).arg(n));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setVerticalSpacing(2);
    // A header made taller than its labels need keeps them at the top.
    grid_->setRowStretch(kSpareRow, 1);
    titleLabel_ = makeLabel(this, QStringLiteral("plotHeaderTitle_") + n, Qt::PlainText);
    typeLabel_ = makeLabel(this, QStringLiteral("plotHeaderType_") + n, Qt::PlainText);
    cursorLabel_ = makeLabel(this, QStringLiteral("plotCursorReading_") + n, Qt::PlainText);
    legendLabel_ = makeLabel(this, QStringLiteral("plotHeaderLegend_") + n, Qt::RichText);
    timeLabel_ = makeLabel(this, QStringLiteral("plotHeaderTime_") + n, Qt::PlainText);

    frame->installMoveHandle(this);
    for (QLabel* label : {titleLabel_, typeLabel_, cursorLabel_, legendLabel_, timeLabel_}) {
        frame->installMoveHandle(label);
    }

    // The default title says nothing the plot does not; it is not shown.
    if (title != desktop::tr(kDefaultTitle) && title != QString::fromUtf8(kDefaultTitle)) {
        const QString shown = translateCoreLabel(title.toStdString());
        titleLabel_->setText(shown);
        titleLabel_->setToolTip(shown);
    }
    titleLabel_->setHidden(titleLabel_->text().isEmpty());

    // The style comes first because it can change the font and padding that measureRowHeight
    // measures.
    applyBadgeStyle(cursorLabel_);
    measureRowHeight();
    refresh();
}

PlotFrameHeader::~PlotFrameHeader() = default;

// Pulls the current texts from the waveform and lays them out again. The reading is only
// remembered here: what its label shows depends on the free width and is decided in showReading,
// while the tool tip keeps the full text.
void PlotFrameHeader::refresh() {
    const QString caption = waveform_->headerCaption();
    const QString reading = waveform_->cursorReadoutText();
    const QString legend = waveform_->legendHtml();
    const QString status = waveform_->statusText();
    updateLabel(typeLabel_, caption);
    if (reading != readingText_) {
        readingText_ = reading;
        cursorLabel_->setToolTip(reading);
    }
    if (updateLabel(legendLabel_, legend)) {
        // The plain text is kept for measuring and for the title comparison, and converted only
        // when the legend changes. Word joiners are removed since an invisible character inside a
        // name would keep the title from matching.
        legendPlainText_ =
            QTextDocumentFragment::fromHtml(legend).toPlainText().remove(Waveform::kLegendWordJoiner);
    }
    updateLabel(timeLabel_, status);
    // A frame whose only curve already names the title shows the name once.
    const QString title = titleLabel_->text();
    // This must follow the legend update and precede relayout, which gives a hidden title no
    // width. A title "U1" is hidden while the legend contains "U1" and returns when it no longer
    // does.
    titleLabel_->setHidden(title.isEmpty() || legendPlainText_.contains(title, Qt::CaseSensitive));
    relayout();
}

// Finds the height of the single row as the taller of the reading badge and the button. A sample
// with an ascender and a descender stands in for the reading, which may be empty or shortened at
// this moment, and the label's text is put back afterwards.
void PlotFrameHeader::measureRowHeight() {
    const QString text = cursorLabel_->text();
    cursorLabel_->setText(QStringLiteral("Ag"));
    // Applies a pending style first, so the size hint belongs to the final font.
    cursorLabel_->ensurePolished();
    rowHeight_ = std::max(cursorLabel_->sizeHint().height(), editButton_->sizeHint().height());
    cursorLabel_->setText(text);
}

// Chooses between one row and five, then fits the reading. The reading's width is left out of the
// sum, so its changing length cannot flip the layout. Take a button of 24, spacing 6 and labels of
// 60, 80, 40 and 50: needed is 24 + 66 + 86 + 46 + 56 = 278. At width 400 one row fits and the
// reading may use 400 - 278 - 6 = 116; at 277 the labels wrap.
void PlotFrameHeader::relayout() {
    int needed = editButton_->sizeHint().width();
    // The grid may report a negative spacing when it has no single value, which must not reduce
    // the sum.
    const int spacing = std::max(grid_->horizontalSpacing(), 0);
    const auto measured = [&](QLabel* label, const QString& text) {
        // isHidden tells whether the label itself was hidden, so the sum is also right before the
        // header is on screen.
        if (label->isHidden()) {
            return 0;
        }
        const int w = QFontMetrics(label->font()).horizontalAdvance(text) + 2;
        needed += spacing + w;
        return w;
    };
    const int titleWidth = measured(titleLabel_, titleLabel_->text());
    // Measured from the plain text, as the label's own text is HTML and its tags would count as
    // width.
    const int legendWidth = measured(legendLabel_, legendPlainText_);
    const int typeWidth = measured(typeLabel_, typeLabel_->text());
    const int timeWidth = measured(timeLabel_, timeLabel_->text());
    // The reading takes whatever is left.
    const int available = width();
    const bool wrapped = available < needed;

    if (!wrapped) {
        // The minimum widths make the grid keep these texts whole, so that a shortage of space
        // falls on the reading alone.
        titleLabel_->setMinimumWidth(titleWidth);
        typeLabel_->setMinimumWidth(typeWidth);
        legendLabel_->setMinimumWidth(legendWidth);
        timeLabel_->setMinimumWidth(timeWidth);
        for (QLabel* label : {titleLabel_, typeLabel_, legendLabel_, timeLabel_}) {
            label->setMaximumWidth(kUnlimited);
        }
        cursorLabel_->setMinimumWidth(0);
        // What is left after the reading's own column spacing.
        cursorLabel_->setMaximumWidth(std::max(available - needed - spacing, 0));
        // Holds the row at full height while the reading is hidden, so the header does not jump
        // when the reading comes and goes.
        grid_->setRowMinimumHeight(0, rowHeight_);
    } else {
        for (QLabel* label : {titleLabel_, typeLabel_, cursorLabel_, legendLabel_, timeLabel_}) {
            label->setMinimumWidth(0);
            label->setMaximumWidth(kUnlimited);
        }
        // In the wrapped layout row 0 holds the legend, which sets its own height.
        grid_->setRowMinimumHeight(0, 0);
    }

    // Runs after the width limits are set, since in one row the reading's maximum width is the
    // room it has.
    showReading(wrapped ? available : cursorLabel_->maximumWidth());

    // The labels are placed again only when the layout changes, as this runs on every refresh and
    // resize. laidOut_ forces the first placement, when wrapped_ has no meaning yet.
    if (!laidOut_ || wrapped != wrapped_) {
        wrapped_ = wrapped;
        laidOut_ = true;
        placeLabels();
        if (waveform_ != nullptr) {
            // A lone frame sets no minimum height for its plot; among several, the plot may become
            // lower when the header needs five rows.
            waveform_->setMinimumHeight(singleFrame_ ? 0
                                        : wrapped_   ? kWrappedWaveformHeight
                                                     : kSingleRowWaveformHeight);
        }
    }
    const int natural = naturalHeight();
    if (natural != lastNaturalHeight_) {
        // Stored before the signal, so that a listener that resizes the header and so comes back
        // here finds the height unchanged and the exchange ends.
        lastNaturalHeight_ = natural;
        emit naturalHeightChanged();
    }
}

// Wrapped labels get taller as the header gets narrower, so their height must be asked for the
// present width; otherwise the plain size hint is enough.
int PlotFrameHeader::naturalHeight() const {
    return grid_->hasHeightForWidth() ? grid_->totalHeightForWidth(width()) : grid_->totalSizeHint().height();
}

// The reading in the width it has, cut only between fields: a number cut in
// the middle would read as another number.
void PlotFrameHeader::showReading(int width) {
    const QMargins margins = cursorLabel_->contentsMargins();
    // The badge's margins are not available to the text: 116 wide with margins of 6 on both sides
    // leaves 104. The maximum keeps a very narrow label at 0.
    const int textWidth = std::max(width - margins.left() - margins.right(), 0);
    const QFontMetrics metrics(cursorLabel_->font());
    const QString shown = replay_ ? elideKeepingValue(readingText_, metrics, textWidth)
                                  : elideAtFields(readingText_, metrics, textWidth);
    if (cursorLabel_->text() != shown) {
        cursorLabel_->setText(shown);
    }
    // Without room for even "…" the badge would be a clipped stub.
    cursorLabel_->setHidden(readingText_.isEmpty() || metrics.horizontalAdvance(shown) > textWidth);
}

// Moves the labels and the button to the cells of the layout named by wrapped_, which the caller
// must set first. Everything leaves the grid before anything is added, so no widget keeps a cell
// or span from the other layout.
void PlotFrameHeader::placeLabels() {
    const std::initializer_list<QLabel*> labels{titleLabel_, typeLabel_, cursorLabel_, legendLabel_,
                                                timeLabel_};
    for (QLabel* label : labels) {
        grid_->removeWidget(label);
    }
    grid_->removeWidget(editButton_);
    for (QLabel* label : labels) {
        label->setWordWrap(wrapped_);
        if (wrapped_) {
            // Wrapped text is as tall as its width makes it.
            QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            label->setSizePolicy(policy);
            // The legend takes every line its entries need; a capped legend
            // would hide whole curves.
            label->setMaximumHeight(label == legendLabel_ ? kUnlimited
                                                          : 2 * QFontMetrics(label->font()).lineSpacing());
        } else {
            // In one row the reading is held to the measured row height, so a changing reading
            // cannot alter the header's height.
            const bool reading = label == cursorLabel_;
            label->setSizePolicy(QSizePolicy::Preferred,
                                 reading ? QSizePolicy::Fixed : QSizePolicy::Preferred);
            label->setMaximumHeight(reading ? rowHeight_ : kUnlimited);
        }
    }
    if (wrapped_) {
        // The legend covers columns 0 to 5 and leaves column 6 to the button; the rows below have
        // no button and span all seven columns.
        grid_->addWidget(legendLabel_, 0, 0, 1, 6);
        grid_->addWidget(titleLabel_, 1, 0, 1, 7);
        grid_->addWidget(typeLabel_, 2, 0, 1, 7);
        grid_->addWidget(cursorLabel_, 3, 0, 1, 7);
        grid_->addWidget(timeLabel_, 4, 0, 1, 7);
        grid_->addWidget(editButton_, 0, 6, Qt::AlignRight | Qt::AlignTop);
        timeLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The grid remembers stretches, so both columns are set in both layouts. Wrapped, column 0
        // takes the width. In one row it goes to column 4, which is left empty between the reading
        // in 3 and the time in 5 and pushes the time and the button to the right edge.
        grid_->setColumnStretch(0, 1);
        grid_->setColumnStretch(4, 0);
    } else {
        grid_->addWidget(legendLabel_, 0, 0, Qt::AlignVCenter);
        grid_->addWidget(titleLabel_, 0, 1, Qt::AlignVCenter);
        grid_->addWidget(typeLabel_, 0, 2, Qt::AlignVCenter);
        grid_->addWidget(cursorLabel_, 0, 3, Qt::AlignVCenter);
        grid_->addWidget(timeLabel_, 0, 5, Qt::AlignVCenter);
        grid_->addWidget(editButton_, 0, 6, Qt::AlignRight | Qt::AlignVCenter);
        timeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setColumnStretch(0, 0);
        grid_->setColumnStretch(4, 1);
    }
}

// A new theme can change the badge's size, so the row height is measured again before the layout
// is computed.
void PlotFrameHeader::applyTheme() {
    applyBadgeStyle(cursorLabel_);
    measureRowHeight();
    if (laidOut_ && !wrapped_) {
        grid_->setRowMinimumHeight(0, rowHeight_);
        // relayout would not renew this cap, because it calls placeLabels only when the layout
        // switches between one row and five.
        cursorLabel_->setMaximumHeight(rowHeight_);
    }
    relayout();
}

void PlotFrameHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width decides the layout and the reading's room, so both are worked out again on each
    // resize.
    relayout();
}

} // namespace tovrin::desktop
