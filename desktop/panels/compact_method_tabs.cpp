/*
 * Sizes and paints the tabs from the same numbers: contentWidths feeds both tabSizeHint, which
 * reserves the room, and paintEvent, which lays out the group inside it. Painting also positions
 * the badge buttons, so their place follows from the last paint. The tab widget takes its own size
 * from the current page, with aroundPage adding the tab bar and the style's frame. Its hints
 * therefore change with the page, and the constructor connects the page change to a geometry
 * update.
 */
#include "desktop/panels/compact_method_tabs.h"

#include "desktop/displays/theme.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>

#include <algorithm>

namespace tovrin::desktop {

namespace {

constexpr int kMinimumTabWidth = 84;
constexpr int kMinimumTabHeight = 36;
constexpr int kIconGap = 5;
constexpr int kButtonGap = 6;
constexpr int kPaddingWithButton = 24;
constexpr int kPaddingWithoutButton = 28;
constexpr int kMinimumLead = 10;

QColor tabTextColour(bool highlighted) {
    const bool dark = isDarkTheme();
    if (highlighted) {
        return QColor(dark ? QStringLiteral("#fbbf24") : QStringLiteral("#2f61e8"));
    }
    return QColor(dark ? QStringLiteral("#a1a9b8") : QStringLiteral("#69778e"));
}

} // namespace

CompactMethodTabBar::CompactMethodTabBar(QWidget* parent) : QTabBar(parent) {}

CompactMethodTabBar::~CompactMethodTabBar() = default;

CompactMethodTabBar::ContentWidths CompactMethodTabBar::contentWidths(int index) const {
    ContentWidths widths;
    widths.text = fontMetrics().horizontalAdvance(tabText(index));
    widths.icon = tabIcon(index).isNull() ? 0 : iconSize().width() + kIconGap;
    if (const QWidget* button = tabButton(index, QTabBar::RightSide)) {
        widths.button = button->sizeHint().width() + kButtonGap;
    }
    return widths;
}

QSize CompactMethodTabBar::tabSizeHint(int index) const {
    const QSize base = QTabBar::tabSizeHint(index);
    const ContentWidths widths = contentWidths(index);
    const int padding = widths.button > 0 ? kPaddingWithButton : kPaddingWithoutButton;
    // A 40 px text with a 16 px icon and no badge needs 40 + 21 + 28 = 89 px. Without the icon the
    // sum is 68, which is raised to 84.
    return {std::max(widths.text + widths.icon + widths.button + padding, kMinimumTabWidth),
            std::max(base.height(), kMinimumTabHeight)};
}

// The style draws only the tab's shape; icon, text and badge are placed here
// as one centred group that keeps clear of the tab's left edge.
void CompactMethodTabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int index = 0; index < count(); ++index) {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
        const QRect r = option.rect;
        const ContentWidths widths = contentWidths(index);
        // The widths include their gaps, so half of what remains centres the group. In a 120 px
        // tab, a 40 px text, 21 px for the icon and 26 px for the badge leave 33, so the group
        // starts 16 px in. A tight tab uses 10.
        int x = r.left() + std::max((r.width() - widths.button - widths.text - widths.icon) / 2, kMinimumLead);
        if (!option.icon.isNull()) {
            const QSize icon = iconSize();
            const QRect iconRect(x, r.top() + (r.height() - icon.height()) / 2, icon.width(), icon.height());
            option.icon.paint(&painter, iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
            x += icon.width() + kIconGap;
        }
        const bool highlighted =
            index == currentIndex() || option.state.testFlag(QStyle::State_MouseOver);
        painter.setPen(tabTextColour(highlighted));
        // drawText clips to its rectangle, so two spare pixels leave room for a glyph that reaches
        // past the measured advance.
        painter.drawText(QRect(x, r.top(), widths.text + 2, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         tabText(index));
        if (QWidget* button = tabButton(index, QTabBar::RightSide)) {
            const QSize hint = button->sizeHint();
            // x has already moved past the icon, so just the text and the gap are added.
            const QRect place(x + widths.text + kButtonGap, r.top() + (r.height() - hint.height()) / 2, hint.width(),
                              hint.height());
            // Moving a child during a paint can cause another paint. Leaving a correctly placed
            // badge alone lets the painting settle.
            if (button->geometry() != place) {
                button->setGeometry(place);
            }
        }
    }
}

CompactMethodTabWidget::CompactMethodTabWidget(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new CompactMethodTabBar(this);
    bar->setElideMode(Qt::ElideNone);
    bar->setUsesScrollButtons(false);
    // QTabWidget requires its tab bar to be replaced before any page is added, so this belongs in
    // the constructor.
    setTabBar(bar);
    // Layouts cache size hints, so without this call the widget would keep the room of the
    // previous page.
    connect(this, &QTabWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize CompactMethodTabWidget::framePadding() const {
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.state = QStyle::State_None;
    // With an empty content size, the result is just what the style adds around the contents.
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, QSize(0, 0), this);
}

QSize CompactMethodTabWidget::aroundPage(QSize page) const {
    const QSize tabs = tabBar()->sizeHint();
    // The tab bar may be wider than the page: a 200 × 150 page, 260 × 36 tabs and a 4 × 4 frame
    // give 264 × 190.
    return QSize(std::max(page.width(), tabs.width()), page.height() + tabs.height()) + framePadding();
}

QSize CompactMethodTabWidget::sizeHint() const {
    if (const QWidget* page = currentWidget()) {
        return aroundPage(page->sizeHint());
    }
    return QTabWidget::sizeHint();
}

QSize CompactMethodTabWidget::minimumSizeHint() const {
    if (const QWidget* page = currentWidget()) {
        // A minimum size set explicitly on the page is not part of its hint, so the larger of the
        // two counts in each dimension.
        return aroundPage(page->minimumSizeHint().expandedTo(page->minimumSize()));
    }
    return QTabWidget::minimumSizeHint();
}

int CompactMethodTabWidget::heightForWidth(int width) const {
    const QWidget* page = currentWidget();
    if (page == nullptr) {
        return QTabWidget::heightForWidth(width);
    }
    const int pageWidth = width - framePadding().width();
    const int pageHeight = page->hasHeightForWidth() ? page->heightForWidth(pageWidth) : page->sizeHint().height();
    // Only the height of the result is read, so the page width can be 0. The page's minimum height
    // is the floor, even if its height for this width is smaller.
    return aroundPage(QSize(0, std::max(pageHeight, page->minimumSizeHint().height()))).height();
}

CompactMethodTabWidget::~CompactMethodTabWidget() = default;

} // namespace tovrin::desktop
