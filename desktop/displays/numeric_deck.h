#pragma once

// A row of numeric cards, each a large reading of one channel in one display
// type, refreshed at its own interval, which is also its statistics window.
// The live deck keeps a layout per channel set in the settings; the replay
// deck shows what the main window gives it and stores nothing. The deck
// places its cards itself, in rows that wrap; the user can reorder them by
// dragging, resize them with a grip (snapping to the other cards' sizes) and
// lock the arrangement.
//
// One class over several files, by concern:
//   numeric_deck.cpp          construction, default cards, rebuild, colours, theme
//   numeric_values.cpp        updateNumericValues: due cards, badges, over range
//   numeric_value_row.cpp     fitting the value row
//   numeric_layout.cpp        layout JSON, loading and saving
//   numeric_layout_editor.cpp the editor dialog
//   numeric_flow_layout.cpp   flow layout, layout pass, moves, grip resize, locking
//   numeric_card_drag.cpp     pressing, dragging and dropping cards

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/series_point.h"
#include "core/steady_clock.h"
#include "desktop/displays/numeric_card.h"
#include "desktop/displays/plot_deck.h"
#include "engine/acquisition_snapshot.h"

#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovrin::desktop {

class DropSlotWidget;
struct NumericValueText;

// The style sheet of the card frame being dragged.
QString dragHighlightStyleSheet(int index, bool dark);

class NumericDeck : public QWidget {
    Q_OBJECT

public:
    using StatisticsProvider = std::function<WindowStatistics(const std::string& channelId, double seconds)>;

    struct FlowResult {
        std::vector<QRect> rectangles; // one per position of the order
        int totalHeight = 0;
    };

    // clock is the time base of the cards' refresh times.
    NumericDeck(QWidget* parent, bool replay, SteadyClockPtr clock = systemSteadyClock());
    ~NumericDeck() override;

    // Window statistics of a channel over the newest seconds; assigned by the
    // owner. Without it the cards show the statistics the status carries.
    StatisticsProvider statisticsProvider;

    // --- numeric_deck.cpp
    void resetToDefaultCards();
    void rebuild();
    void setCurveColors(const CurveColorMap& map);
    void applyTheme();

    // --- numeric_values.cpp
    void updateNumericValues(const AcquisitionSnapshot& snapshot, const std::vector<ChannelDescriptor>& channelList,
                             const std::string& selection, bool force);

    // --- numeric_layout.cpp / numeric_layout_editor.cpp
    QJsonObject numericLayoutToJson() const;
    bool numericLayoutFromJson(const QJsonObject& json);
    void saveNumericLayout() const;
    void editNumericDisplays();

    // --- numeric_flow_layout.cpp
    void setLayoutLocked(bool locked);
    QSize sizeHint() const override;
    void relayoutCards(bool animate);
    FlowResult flowLayout(const std::vector<std::size_t>& order, int availableWidth) const;
    std::vector<std::size_t> reorderedIndices(std::size_t from, std::size_t to) const;
    std::size_t dropIndexFor(QPoint point, int availableWidth) const;
    void resizeCard(std::size_t index, QSize requested);

    const std::vector<NumericCard>& cards() const { return cards_; }
    const std::vector<ChannelDescriptor>& channels() const { return channels_.list(); }
    const std::vector<std::string>& hiddenChannelIds() const { return hiddenChannelIds_; }
    const QString& layoutKey() const { return layoutKey_; }
    int preferredHeight() const { return preferredHeight_; }
    bool isLayoutLocked() const { return locked_; }
    bool isReplay() const { return replay_; }
    bool isDragging() const { return dragging_; }

signals:
    void preferredHeightChanged(int height);
    void configurationEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // numeric_deck.cpp
    void buildCard(std::size_t index);
    void retireCardFrames();
    bool precisionPresentation() const;
    std::int64_t elapsedMs() const;
    QColor channelColour(const std::string& id, std::size_t position) const;
    QColor cardTextColour(const std::string& id, std::size_t position) const;
    void restyleCardColours(NumericCard& card, const std::string& id, std::size_t position);
    void showMarkColour(NumericCard& card, const QColor& colour);
    std::size_t positionOf(const std::string& id) const;

    // numeric_values.cpp
    bool channelListUnchanged(const std::vector<ChannelDescriptor>& channelList) const;
    void loadLayoutFor(const std::vector<ChannelDescriptor>& channelList);
    void refreshCard(NumericCard& card, const AcquisitionSnapshot& snapshot);
    void showText(NumericCard& card, const NumericValueText& text, const QString& unit, const QString& toolTip);

    // numeric_value_row.cpp
    void fitValueRow(NumericCard& card);

    // numeric_flow_layout.cpp
    void moveCardTo(NumericCard& card, const QRect& rectangle, bool animate);
    void placeCardChildren(NumericCard& card);
    void updateCardCursors();
    void stopCardAnimations();
    void scheduleRelayout();

    // numeric_card_drag.cpp
    bool handleCardMouseEvent(QFrame* frame, QEvent* event);
    void endCardDrag(bool relayout);
    void renumberCards();
    std::size_t cardIndexOfFrame(const QObject* frame) const;

    std::vector<NumericCard> cards_;
    CurveColorMap curveColors_;
    ChannelTable channels_;
    std::vector<std::string> hiddenChannelIds_;
    std::string selectedChannelId_;
    QString layoutKey_;
    int preferredHeight_ = 100;
    bool layoutPassActive_ = false;
    bool locked_ = false;
    bool relayoutPending_ = false;
    SteadyClockPtr clock_;
    SteadyClock::TimePoint clockStart_;
    bool running_ = false;
    bool replay_ = false;
    DropSlotWidget* dropPlaceholder_ = nullptr;
    QPointer<QWidget> pressedCard_;
    QPoint pressGlobalPos_;
    QPoint pressCardPos_;
    std::size_t dragIndex_ = 0;
    std::size_t dropIndex_ = 0;
    bool dragging_ = false;
};

} // namespace tovrin::desktop
