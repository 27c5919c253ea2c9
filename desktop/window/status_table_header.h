#pragma once

// The horizontal header of the channel status table "valuesTable". Over its
// first section lie the heading "statusChannelHeading" (the model's title of
// column 0, letting mouse events through) and, on the replay page, the
// tristate box "selectAllExportChannels" that ticks every exportable channel
// for the CSV export. A short divider separates the visible sections. The
// device column follows its contents on every model reset until the user
// sizes it by hand (the dock connects that once the table has the model).

#include <QHeaderView>

class QCheckBox;
class QLabel;
class QTableView;

namespace tovrin::desktop {

class ChannelModel;

class StatusTableHeader : public QHeaderView {
    Q_OBJECT

public:
    // A horizontal header whose parent is table, bound to model.
    StatusTableHeader(QTableView* table, ChannelModel* model);
    ~StatusTableHeader() override;

    QLabel* heading() const { return heading_; }
    QCheckBox* selectAllBox() const { return selectAll_; }

    // Places the heading (and the box) over section 0 and shows the box
    // with the model's export state when the rows are replay rows with
    // something to export.
    void syncOverlay();

    // Column 1 to its contents, unless the user has resized it. Runs on a
    // model reset only once the table and its row header have handled the
    // reset: before that, the table measures rows the model no longer has,
    // scrolled to where they were.
    void autoSizeDeviceColumn();

protected:
    // Section 0 is drawn without its text: the heading shows it.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // A click checks every exportable channel, or clears them all when all
    // are checked already.
    void toggleAllExportChannels();

    QTableView* table_;
    ChannelModel* model_;
    QLabel* heading_;
    QCheckBox* selectAll_;
    int autoSizedWidth_ = 0;
};

} // namespace tovrin::desktop
