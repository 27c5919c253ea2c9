#include "desktop/window/status_table_header.h"

#include "core/translation.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/divided_table_header.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

namespace tovrin::desktop {

namespace {

constexpr int kDeviceColumn = 1;

QColor dividerColour() {
    return QColor(isDarkTheme() ? QStringLiteral("#2c313c") : QStringLiteral("#c8d2df"));
}

} // namespace

StatusTableHeader::StatusTableHeader(QTableView* table, ChannelModel* model)
    : QHeaderView(Qt::Horizontal, table), table_(table), model_(model),
      heading_(new QLabel(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), viewport())),
      selectAll_(new QCheckBox(viewport())) {
    heading_->setObjectName(QStringLiteral("statusChannelHeading"));
    heading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    selectAll_->setObjectName(QStringLiteral("selectAllExportChannels"));
    selectAll_->setTristate(true);
    selectAll_->hide();
    connect(selectAll_, &QCheckBox::clicked, this, &StatusTableHeader::toggleAllExportChannels);
}

StatusTableHeader::~StatusTableHeader() = default;

void StatusTableHeader::toggleAllExportChannels() {
    model_->setAllExportSelected(model_->exportCheckState() != Qt::Checked);
    // The box shows the model's state, not the step its own click took.
    syncOverlay();
}

void StatusTableHeader::autoSizeDeviceColumn() {
    if (autoSizedWidth_ != 0 && autoSizedWidth_ != sectionSize(kDeviceColumn)) {
        return; // the user's width stays
    }
    table_->resizeColumnToContents(kDeviceColumn);
    autoSizedWidth_ = sectionSize(kDeviceColumn);
}

void StatusTableHeader::syncOverlay() {
    if (count() == 0 || table_ == nullptr || model_ == nullptr) {
        return;
    }
    const bool show = model_->hasReplayRows() && !model_->exportableChannels().empty();
    const Qt::CheckState state = model_->exportCheckState();
    selectAll_->setCheckState(state);
    const QString hint = state == Qt::Checked ? desktop::tr("取消全选通道") : desktop::tr("全选通道");
    selectAll_->setToolTip(hint);
    selectAll_->setAccessibleName(hint);
    selectAll_->setVisible(show);

    // Where the cells of column 0 draw their check box and text.
    QStyleOptionViewItem option;
    option.initFrom(table_);
    option.widget = table_;
    option.rect = QRect(sectionViewportPosition(0), 0, sectionSize(0), viewport()->height());
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    if (show) {
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
    }
    option.decorationSize = QSize(14, 14);
    option.text = heading_->text();
    const QStyle* style = table_->style();
    if (show) {
        selectAll_->setGeometry(style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table_));
    }
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, table_);
    // Without a model index the style sizes the text area to the heading in
    // the table's font; the cells' text area runs to the end of the section.
    text.setRight(std::max(text.right(), option.rect.right()));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, table_) + 1;
    heading_->setGeometry(text.left() + margin, 0, std::max(0, text.width() - 2 * margin), option.rect.height());
}

void StatusTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The header control may leave the painter with an empty clip region,
    // which would swallow the divider; the saved state keeps it as it was.
    painter->save();
    if (logicalIndex == 0) {
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = rect;
        option.text.clear();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    } else {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
    painter->restore();
    if (hasVisibleSectionAfter(*this, logicalIndex)) {
        paintSectionDivider(*painter, rect, dividerColour());
    }
}

} // namespace tovrin::desktop
