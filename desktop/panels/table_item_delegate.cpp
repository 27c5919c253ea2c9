/*
 * Adjusts how table cells are drawn and where their editors sit. Before a cell is painted,
 * initStyleOption fills the style option through the base class, then adds the status mark or the
 * colour dot when the parent is the status table, and last carries a cell's own text colour into
 * the selection. The dot is handed over as the cell's icon, padded on the left where a check box
 * is missing. Finished icons are kept in a cache that the const paint path shares.
 */
#include "desktop/panels/table_item_delegate.h"

#include "desktop/displays/curve_palette.h"
#include "desktop/displays/display_colours.h"
#include "desktop/panels/channel_model.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>

namespace tovrin::desktop {

namespace {

constexpr int kDotSize = 14;
constexpr qsizetype kMaximumCachedDots = 256;

const QWidget* statusTable(const QObject* parent) {
    const auto* view = qobject_cast<const QWidget*>(parent);
    return view != nullptr && view->objectName() == QLatin1String("valuesTable") ? view : nullptr;
}

// All three groups are set, so the colour stays the same when the window loses focus or the table
// is disabled.
void setInAllGroups(QPalette& palette, QPalette::ColorRole role, const QBrush& brush) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, role, brush);
    }
}

// An entry may hold a QColor or a colour name. A missing or invalid one falls back to the row's
// default, which repeats after eight rows: row 9 gets colour 1.
QColor curveColour(const QWidget& view, const QModelIndex& index) {
    const QVariantMap colours = view.property("curveColors").toMap();
    const auto found = colours.constFind(index.data(ChannelModel::ChannelIdRole).toString());
    if (found != colours.constEnd()) {
        const QColor colour = found->typeId() == QMetaType::QColor ? found->value<QColor>()
                                                                   : QColor(found->toString());
        if (colour.isValid()) {
            return colour;
        }
    }
    return defaultCurveColor(static_cast<std::size_t>(index.row() & 7));
}

} // namespace

TableItemDelegate::TableItemDelegate(QObject* table) : ItemDelegate(table) {}

void TableItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    // At least 4 px above and below; the rest split evenly, so that an even
    // editor in an even cell sits exactly in the middle.
    const QRect& cell = option.rect;
    // In a cell 30 px high an editor that wants 24 gets 22 and starts 4 px down. The bottom corner
    // below is top + height - 1 because a QRect made from two points includes both.
    const int height = std::min(cell.height() - 8, editor->sizeHint().height());
    const int top = cell.top() + (cell.height() - height) / 2;
    editor->setGeometry(QRect(QPoint(cell.left() + 6, top), QPoint(cell.right() - 6, top + height - 1)));
}

void TableItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    ItemDelegate::initStyleOption(option, index);
    if (const QWidget* view = statusTable(parent())) {
        if (index.column() == ChannelModel::StatusColumn) {
            markAcquiringNormally(option, index);
        } else if (index.column() == ChannelModel::NameColumn) {
            addColourDot(option, index, *view);
        }
    }
    // This comes after the marks on purpose: the dot's ring has by then taken the selection's text
    // colour, not the cell's own, and a foreground from the model wins over the green in a
    // selected status cell.
    if (index.model() != nullptr) {
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.isValid()) {
            setInAllGroups(option->palette, QPalette::HighlightedText, qvariant_cast<QBrush>(foreground));
        }
    }
}

void TableItemDelegate::markAcquiringNormally(QStyleOptionViewItem* option, const QModelIndex& index) const {
    const bool normal = index.model() != nullptr && index.data(ChannelModel::AcquiringNormallyRole).toBool();
    if (!normal) {
        return;
    }
    option->text.prepend(QStringLiteral("● "));
    const QBrush green(displayTextColor(DisplayTextRole::RunningBadge, currentDisplayTheme()));
    setInAllGroups(option->palette, QPalette::Text, green);
    setInAllGroups(option->palette, QPalette::HighlightedText, green);
}

void TableItemDelegate::addColourDot(QStyleOptionViewItem* option, const QModelIndex& index,
                                     const QWidget& view) const {
    // The decoration must be in the option at its plain size before the pad is measured, since the
    // style places the text after it. Only then is the size widened by the pad.
    option->decorationSize = QSize(kDotSize, kDotSize);
    option->features |= QStyleOptionViewItem::HasDecoration;
    const int pad = checkIndicatorPad(*option, index, view);
    option->icon = dotIcon(curveColour(view, index), option->palette.color(QPalette::Active, QPalette::HighlightedText), pad);
    option->decorationSize = QSize(pad + kDotSize, kDotSize);
}

// Rows of a replay table without an export check box keep their dots in line
// with the rows that have one.
int TableItemDelegate::checkIndicatorPad(const QStyleOptionViewItem& option, const QModelIndex& index,
                                         const QWidget& view) {
    // An index from any other model, a proxy included, gives no pad.
    const auto* model = qobject_cast<const ChannelModel*>(index.model());
    if (model == nullptr || !model->hasReplayRows() || model->exportableChannels().empty() ||
        option.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)) {
        return 0;
    }
    // The room a check box takes is found by asking the style for the text's left edge with and
    // without one. Edges at 40 and 20 give a pad of 20 and an icon 34 px wide; a style that does
    // not move the text to the right gives 0.
    QStyleOptionViewItem withCheck(option);
    withCheck.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QStyle* style = view.style();
    const int shifted = style->subElementRect(QStyle::SE_ItemViewItemText, &withCheck, &view).left();
    const int plain = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view).left();
    return std::max(0, shifted - plain);
}

// In a selected row the dot wears a ring in the selection's text colour: a
// curve colour near the selection's own would otherwise fade into it.
const QIcon& TableItemDelegate::dotIcon(const QColor& colour, const QColor& ring, int pad) const {
    // The colour fills the upper 32 bits and the pad the lower: 0xff0000ff with pad 20 gives
    // 0xff0000ff00000014. Leaving out the ring would show a stale one after a theme change.
    const std::pair<quint64, QRgb> key((static_cast<quint64>(colour.rgba()) << 32) | static_cast<quint32>(pad),
                                       ring.rgba());
    const auto cached = dots_.constFind(key);
    if (cached != dots_.constEnd()) {
        return *cached;
    }
    // Clearing or inserting ends earlier references into the hash, so a caller must copy the
    // returned icon at once, as addColourDot does.
    if (dots_.size() >= kMaximumCachedDots) {
        dots_.clear(); // colours changed many times over; start afresh
    }
    const auto drawDot = [&](const QPen& pen, const QRectF& circle) {
        QPixmap pixmap(pad + kDotSize, kDotSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen);
        painter.setBrush(colour);
        painter.drawEllipse(circle);
        // The painter has to let go of the pixmap before it is returned.
        painter.end();
        return pixmap;
    };
    // Both circles centre on 7, 7 of the dot's square. The ring's 1.5 px line runs from 1.5 to 3
    // px, so it starts where the plain 8 px dot ends and is not cut off at the edge.
    QIcon icon(drawDot(Qt::NoPen, QRectF(pad + 3, 3, 8, 8)));
    icon.addPixmap(drawDot(QPen(ring, 1.5), QRectF(pad + 2.25, 2.25, 9.5, 9.5)), QIcon::Selected);
    return *dots_.insert(key, icon);
}

} // namespace tovrin::desktop
