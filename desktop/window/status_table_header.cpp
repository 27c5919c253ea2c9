#include "desktop/window/status_table_header.h"

#include "desktop/panels/channel_model.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <algorithm>

namespace tovrin::desktop {

StatusTableHeader::StatusTableHeader(QTableView* table, ChannelModel* model)
    : QHeaderView(Qt::Horizontal, table), table_(table), model_(model),
      heading_(new QLabel(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), viewport())),
      selectAll_(new QCheckBox(viewport())) {
    heading_->setObjectName(QStringLiteral("statusChannelHeading"));
    heading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    selectAll_->setObjectName(QStringLiteral("selectAllExportChannels"));
    selectAll_->setTristate(true);
    selectAll_->hide();
}

StatusTableHeader::~StatusTableHeader() = default;

void StatusTableHeader::syncOverlay() {
    if (count() == 0 || table_ == nullptr || model_ == nullptr) {
        return;
    }
    // Where the cells of column 0 draw their text.
    QStyleOptionViewItem option;
    option.initFrom(table_);
    option.widget = table_;
    option.rect = QRect(sectionViewportPosition(0), 0, sectionSize(0), viewport()->height());
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = QSize(14, 14);
    option.text = heading_->text();
    const QStyle* style = table_->style();
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, table_);
    // Without a model index the style sizes the text area to the heading in
    // the table's font; the cells' text area runs to the end of the section.
    text.setRight(std::max(text.right(), option.rect.right()));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, table_) + 1;
    heading_->setGeometry(text.left() + margin, 0, std::max(0, text.width() - 2 * margin), option.rect.height());
}

void StatusTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (logicalIndex != 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    option.text.clear();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}

} // namespace tovrin::desktop
