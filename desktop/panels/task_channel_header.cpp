#include "desktop/panels/task_channel_header.h"

#include "core/translation.h"
#include "desktop/displays/theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include <algorithm>

namespace tovrin::desktop {

namespace {

QColor informationMarkColour() {
    return QColor(isDarkTheme() ? QStringLiteral("#94a3b8") : QStringLiteral("#64748b"));
}

QColor dividerColour() {
    return QColor(isDarkTheme() ? QStringLiteral("#2c313c") : QStringLiteral("#c8d2df"));
}

} // namespace

TaskChannelHeader::TaskChannelHeader(QTableWidget& table)
    : QHeaderView(Qt::Horizontal, &table), table_(table), heading_(new QLabel(desktop::tr("通道"), viewport())),
      selectAll_(new QCheckBox(viewport())) {
    heading_->setObjectName(QStringLiteral("taskChannelHeading"));
    heading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    selectAll_->setObjectName(QStringLiteral("selectAllAcquisitionTaskChannels"));
    selectAll_->setToolTip(desktop::tr("Select All"));
    selectAll_->setAccessibleName(desktop::tr("Select All"));
}

void TaskChannelHeader::syncOverlay() {
    // Nothing while the table is being torn down (its own part already gone).
    if (count() == 0 || qobject_cast<QTableWidget*>(parentWidget()) != &table_) {
        return;
    }
    QStyleOptionViewItem option;
    option.initFrom(&table_);
    option.widget = &table_;
    option.rect = QRect(sectionViewportPosition(0), 0, sectionSize(0), viewport()->height());
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = heading_->text();

    const QStyle* style = table_.style();
    selectAll_->setGeometry(style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &table_));

    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &table_);
    // Without a model index the style sizes the text area to one line of the
    // heading in the table's font; the cells' text area runs to the end of the
    // section, and so does the heading's, whose own font may be larger.
    text.setRight(std::max(text.right(), option.rect.right()));
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, &table_) + 1;
    const int width = std::max(0, text.width() - 2 * margin);
    heading_->setGeometry(text.left() + margin, option.rect.top(), width, option.rect.height());
}

void TaskChannelHeader::resizeEvent(QResizeEvent* event) {
    QHeaderView::resizeEvent(event);
    syncOverlay();
}

void TaskChannelHeader::showEvent(QShowEvent* event) {
    QHeaderView::showEvent(event);
    syncOverlay();
}

void TaskChannelHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The header control restores the painter's clip as a region; when there
    // was no clip that leaves an empty one behind, which would swallow what
    // is drawn after it. The saved state keeps the painter as it was.
    painter->save();
    if (logicalIndex == 0) {
        // The style's background and borders; the text is the overlaid label.
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, 0);
        option.rect = rect;
        option.text.clear();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
    } else {
        QHeaderView::paintSection(painter, rect, logicalIndex);
    }
    painter->restore();
    if (logicalIndex == kAutoZeroSection) {
        paintInformationMark(painter, rect, logicalIndex);
    }
    if (hasVisibleSectionAfter(logicalIndex)) {
        const int mid = (rect.top() + rect.bottom()) / 2;
        painter->fillRect(QRect(QPoint(rect.right(), mid - 8), QPoint(rect.right(), mid + 8)), dividerColour());
    }
}

void TaskChannelHeader::paintInformationMark(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const int textLeft = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this).left();

    QFont font = painter->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    const int textWidth = std::max(painter->fontMetrics().horizontalAdvance(option.text),
                                   QFontMetrics(font).horizontalAdvance(option.text));
    const int x = textWidth + std::max(textLeft, rect.left() + 9);
    if (rect.right() - 4 < x + 18) {
        return; // too narrow: the mark would cover the text or the divider
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor colour = informationMarkColour();
    const int mid = (rect.top() + rect.bottom()) / 2;
    const int top = mid - 7;
    const int left = x + 4;
    painter->setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRectF(left + 0.5, top + 0.5, 13, 13));
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawEllipse(QRectF(left + 6, top + 3.2, 2, 2));
    painter->drawRoundedRect(QRectF(left + 6.2, top + 6.4, 1.6, 4.4), 0.7, 0.7);
    painter->restore();
}

bool TaskChannelHeader::hasVisibleSectionAfter(int logicalIndex) const {
    for (int position = visualIndex(logicalIndex) + 1; position < count(); ++position) {
        if (!isSectionHidden(this->logicalIndex(position))) {
            return true;
        }
    }
    return false;
}

TaskChannelHeader& installTaskChannelHeader(QTableWidget& table) {
    auto* header = new TaskChannelHeader(table);
    table.setHorizontalHeader(header);
    QObject::connect(header, &QHeaderView::geometriesChanged, header, &TaskChannelHeader::syncOverlay);
    QObject::connect(header, &QHeaderView::sectionResized, header, &TaskChannelHeader::syncOverlay);
    QObject::connect(table.horizontalScrollBar(), &QScrollBar::valueChanged, header,
                     &TaskChannelHeader::syncOverlay);
    return *header;
}

} // namespace tovrin::desktop
