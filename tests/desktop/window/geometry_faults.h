// What a user sees wrong in a laid-out window, looked for over every widget
// shown in it, so that a new editor, card or page is checked without being
// named: a text wider or taller than the room its widget gives it (labels,
// buttons, check boxes, combo boxes, tabs, table headers), a control cut off
// by what holds it, two controls drawn over each other, a page that scrolls
// sideways. A text the widget shortens on purpose, ending in "…" with the
// whole text in its tooltip, is whole. Each check returns one line per
// fault, empty when there is none.
#pragma once

#include "window_fit.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/window/numeric_scroll_area.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QStatusBar>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace geometry {

constexpr QChar kEllipsis(0x2026);

// Shortened on purpose: the text shown ends its visible part in "…" and the
// tooltip holds the whole text, of which the shown part is the start.
inline bool elidedWithWholeTip(const QString& shown, const QString& tip) {
    const qsizetype cut = shown.indexOf(kEllipsis);
    return cut >= 0 && !tip.isEmpty() && tip.contains(shown.left(cut).trimmed());
}

inline int textWidth(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

inline int textHeight(const QFontMetrics& metrics, const QString& text) {
    return metrics.lineSpacing() * int(text.count(u'\n')) + metrics.height();
}

inline bool isPlain(const QLabel& label) {
    return label.textFormat() == Qt::PlainText ||
           (label.textFormat() != Qt::RichText && !Qt::mightBeRichText(label.text()));
}

// The widgets a user reads or works: every visible one counts on its own,
// but not the parts of another (a spin box's line edit, a tab bar's
// arrows), which that other draws.
inline bool isControl(const QWidget* widget) {
    return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr ||
           qobject_cast<const QSlider*>(widget) != nullptr || qobject_cast<const QProgressBar*>(widget) != nullptr;
}

inline bool isPartOfAnotherControl(const QWidget* widget) {
    for (const QWidget* holder = widget->parentWidget(); holder != nullptr && !holder->isWindow();
         holder = holder->parentWidget()) {
        if (isControl(holder)) {
            return true;
        }
    }
    return false;
}

inline bool isScrollViewport(const QWidget* widget) {
    const auto* area = widget->parentWidget() != nullptr
                           ? qobject_cast<const QAbstractScrollArea*>(widget->parentWidget())
                           : nullptr;
    return area != nullptr && area->viewport() == widget;
}

// The widgets of window shown on it (not those of its popups and dialogs).
inline QList<const QWidget*> shownWidgets(const QWidget& window) {
    QList<const QWidget*> shown;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() == &window && widget->isVisible() && !widget->size().isEmpty()) {
            shown << widget;
        }
    }
    return shown;
}

inline QRect inWindow(const QWidget& widget, const QRect& rect) {
    return rect.translated(widget.mapTo(widget.window(), QPoint(0, 0)));
}

inline QString labelCut(const QLabel& label) {
    if (label.text().isEmpty() || !isPlain(label)) {
        return {};
    }
    const QFontMetrics metrics = label.fontMetrics();
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    if (label.wordWrap()) {
        // Wrapped lines fit when the label is as tall as its text at its
        // width, and no single word is wider than the label.
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height()) {
            return QStringLiteral("wrapped label \"%1\" needs %2 px tall: %3")
                .arg(label.text())
                .arg(needed)
                .arg(describe(label));
        }
        return {};
    }
    if (elidedWithWholeTip(label.text(), label.toolTip())) {
        return {};
    }
    const int width = textWidth(metrics, label.text());
    const int height = textHeight(metrics, label.text());
    if (width > room.width() || height > room.height()) {
        return QStringLiteral("label \"%1\" needs %2x%3 px: %4").arg(label.text()).arg(width).arg(height).arg(describe(label));
    }
    return {};
}

inline QString buttonCut(const QAbstractButton& button) {
    if (button.text().isEmpty()) {
        return {};
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(&button);
        tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
        return {};
    }
    if (elidedWithWholeTip(button.text(), button.toolTip())) {
        return {};
    }
    // A button that wraps its text fits when it is as tall as its lines at
    // its width and no narrower than its longest word.
    if (button.hasHeightForWidth()) {
        const int tall = button.heightForWidth(button.width());
        if (tall > button.height() || button.minimumSizeHint().width() > button.width()) {
            return QStringLiteral("wrapped button \"%1\" needs %2 px tall, %3 px wide: %4")
                .arg(button.text())
                .arg(tall)
                .arg(button.minimumSizeHint().width())
                .arg(describe(button));
        }
        return {};
    }
    // A button's size hint is its text and icon with the room its style
    // keeps around them.
    const QSize needed(button.sizeHint().width(), button.fontMetrics().height());
    if (needed.width() > button.width() || needed.height() > button.height()) {
        return QStringLiteral("button \"%1\" needs %2x%3 px: %4")
            .arg(button.text())
            .arg(needed.width())
            .arg(needed.height())
            .arg(describe(button));
    }
    return {};
}

// One column of an image, top to bottom.
inline bool sameColumn(const QImage& first, int firstColumn, const QImage& second, int secondColumn) {
    for (int y = 0; y < first.height(); ++y) {
        if (first.pixel(firstColumn, y) != second.pixel(secondColumn, y)) {
            return false;
        }
    }
    return true;
}

// A combo box's current text cut where it is drawn. Looked at in what the box
// draws, not measured by a rule of the room its style leaves: the box is
// drawn as it is and drawn again wider by more than its text, which there is
// whole. Left of where the two first differ both show the same; if the wider
// one still shows ink of the text past that column, the narrow one cut it.
// A box that shortens its text on purpose names it whole in its tooltip.
inline QString comboCut(const QComboBox& shown) {
    if (shown.isEditable() || shown.currentText().isEmpty() || shown.toolTip() == shown.currentText()) {
        return {};
    }
    auto& combo = const_cast<QComboBox&>(shown); // drawn wider for a moment, then put back
    const QSize size = combo.size();
    const int wider = std::max(64, int(std::ceil(QFontMetricsF(combo.font()).horizontalAdvance(combo.currentText()))) + 16);
    const QImage narrow = combo.grab().toImage();
    combo.resize(size.width() + wider, size.height());
    const QImage wide = combo.grab().toImage();
    combo.resize(size);
    if (narrow.isNull() || wide.height() != narrow.height() || wide.width() < narrow.width() + wider) {
        return {};
    }
    int firstDifference = 0;
    while (firstDifference < narrow.width() && sameColumn(narrow, firstDifference, wide, firstDifference)) {
        ++firstDifference;
    }
    // In the wider box the field runs on by `wider` columns before what the
    // narrow one draws at its right end: blank there, unless the text goes on.
    const int blank = firstDifference + wider - 1;
    int inked = -1;
    for (int x = firstDifference; x < blank; ++x) {
        if (!sameColumn(wide, x, wide, blank)) {
            inked = x;
        }
    }
    if (firstDifference >= narrow.width() || inked < 0) {
        return {};
    }
    return QStringLiteral("combo box \"%1\" drawn cut at %2 px, its text goes on to %3 px: %4")
        .arg(combo.currentText())
        .arg(firstDifference)
        .arg(inked + 1)
        .arg(describe(combo));
}

// A tab's title as the bar hands it to its style: the bar elides a title to
// the room the style gives the tab's text, measured in the bar's own font,
// which the system font sets, while the style sheet sizes the tabs in a font
// of its own: with a large system font a title may be cut although the bar
// has every pixel it asks for.
inline QString shownTabTitle(const QTabBar& tabs, int tab) {
    QStyleOptionTab option;
    option.initFrom(&tabs);
    option.rect = tabs.tabRect(tab);
    option.text = tabs.tabText(tab);
    option.icon = tabs.tabIcon(tab);
    option.iconSize = tabs.iconSize();
    option.shape = tabs.shape();
    option.documentMode = tabs.documentMode();
    const QRect text = tabs.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &tabs);
    return tabs.fontMetrics().elidedText(option.text, tabs.elideMode(), text.width(), Qt::TextShowMnemonic);
}

// Tabs outside their bar (a bar that does not shorten its titles sizes each
// tab to its title), or whose titles the bar shortens without naming them
// whole in the tab's tooltip.
inline QStringList tabsCut(const QTabBar& tabs) {
    QStringList cut;
    for (int tab = 0; tab < tabs.count(); ++tab) {
        if (!tabs.isTabVisible(tab)) {
            continue;
        }
        const QRect place = tabs.tabRect(tab);
        const QString title = tabs.tabText(tab);
        if (!tabs.rect().contains(place)) {
            cut << QStringLiteral("tab \"%1\" at %2,%3 %4x%5 outside its bar: %6")
                       .arg(title)
                       .arg(place.x())
                       .arg(place.y())
                       .arg(place.width())
                       .arg(place.height())
                       .arg(describe(tabs));
            continue;
        }
        const QString shown = shownTabTitle(tabs, tab);
        if (shown != title && !tabs.tabToolTip(tab).contains(title)) {
            cut << QStringLiteral("tab \"%1\" shown as \"%2\": %3").arg(title, shown, describe(tabs));
        }
    }
    return cut;
}

// The titles of a table's columns (or rows) wider than their sections; a
// title the header elides counts as whole where its tooltip holds it.
inline QStringList headerCut(const QHeaderView& header) {
    QStringList cut;
    const QAbstractItemModel* model = header.model();
    if (model == nullptr) {
        return cut;
    }
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int sections = header.orientation() == Qt::Horizontal ? model->columnCount(header.rootIndex())
                                                                  : model->rowCount(header.rootIndex());
    for (int section = 0; section < sections; ++section) {
        if (header.isSectionHidden(section) || header.sectionSize(section) == 0) {
            continue;
        }
        const QString title = model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
        if (title.isEmpty()) {
            continue;
        }
        QFont font = header.font();
        if (const QVariant own = model->headerData(section, header.orientation(), Qt::FontRole); own.isValid()) {
            font = own.value<QFont>();
        }
        const QFontMetrics metrics(font);
        int needed = textWidth(metrics, title) + 2 * margin;
        if (header.isSortIndicatorShown() && header.sortIndicatorSection() == section) {
            needed += header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header) + margin;
        }
        const int room = header.orientation() == Qt::Horizontal ? header.sectionSize(section) : header.width();
        const QString tip = model->headerData(section, header.orientation(), Qt::ToolTipRole).toString();
        if (needed > room && !tip.contains(title)) {
            cut << QStringLiteral("header \"%1\" needs %2 px, has %3: %4").arg(title).arg(needed).arg(room).arg(describe(header));
        }
        // Past the view's right end, where the table does not scroll to it.
        const int end = header.sectionViewportPosition(section) + header.sectionSize(section);
        if (header.orientation() == Qt::Horizontal && end > header.viewport()->width() && header.offset() == 0) {
            const auto* view = qobject_cast<const QAbstractScrollArea*>(header.parentWidget());
            if (view != nullptr && view->horizontalScrollBar()->maximum() == 0) {
                cut << QStringLiteral("header \"%1\" ends at %2 px of %3: %4")
                           .arg(title)
                           .arg(end)
                           .arg(header.viewport()->width())
                           .arg(describe(header));
            }
        }
    }
    return cut;
}

// A notice the status bar draws over its own texts, wider than the bar
// (short of the margins QStatusBar keeps and its size grip): whole only
// where the bar names it whole in its tooltip.
inline QString noticeCut(const QStatusBar& bar) {
    const QString notice = bar.currentMessage();
    if (notice.isEmpty()) {
        return {};
    }
    int right = bar.width() - 12;
    if (const auto* grip = bar.findChild<QSizeGrip*>(); grip != nullptr && grip->isVisible()) {
        right = std::min(right, grip->x());
    }
    const int needed = bar.fontMetrics().horizontalAdvance(notice);
    if (needed <= right - 6 || bar.toolTip() == notice) {
        return {};
    }
    return QStringLiteral("notice \"%1\" needs %2 px, has %3: %4").arg(notice).arg(needed).arg(right - 6).arg(describe(bar));
}

// Texts the window shows cut short.
inline QStringList cutTexts(const QWidget& window) {
    QStringList cut;
    for (const QWidget* widget : shownWidgets(window)) {
        QString fault;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            fault = labelCut(*label);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
                   button != nullptr && !isPartOfAnotherControl(button)) {
            fault = buttonCut(*button);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            fault = comboCut(*combo);
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            cut << tabsCut(*tabs);
        } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            cut << headerCut(*header);
        } else if (const auto* bar = qobject_cast<const QStatusBar*>(widget)) {
            fault = noticeCut(*bar);
        }
        if (!fault.isEmpty()) {
            cut << fault;
        }
    }
    return cut;
}

// Where a control draws in the window: a label only its text.
inline QRect drawnInWindow(const QWidget& control) {
    const QRect drawn = drawnArea(control); // in the parent's coordinates
    if (drawn.isEmpty()) {
        return {};
    }
    return drawn.translated(control.parentWidget()->mapTo(control.window(), QPoint(0, 0)));
}

// The controls that what holds them cuts off. A scroll area's view shows a
// part of what it holds and is no cut; only the part in view is held to the
// areas further out.
inline QStringList cutControls(const QWidget& window) {
    QStringList cut;
    for (const QWidget* control : shownWidgets(window)) {
        if (!isControl(control) || isPartOfAnotherControl(control)) {
            continue;
        }
        QRect drawn = drawnInWindow(*control);
        for (const QWidget* holder = control->parentWidget(); holder != nullptr && !drawn.isEmpty() && holder != &window;
             holder = holder->parentWidget()) {
            const QRect room = inWindow(*holder, holder->rect());
            if (isScrollViewport(holder)) {
                drawn &= room;
            } else if (room.width() <= 1 || room.height() <= 1) {
                // Squeezed to a line (a dock down to its title leaves its
                // table a pixel): it shows nothing of what it holds.
                break;
            } else if (!room.contains(drawn)) {
                cut << QStringLiteral("%1 cut by %2").arg(describe(*control), describe(*holder));
                break;
            }
        }
    }
    return cut;
}

// The page area a widget scrolls in, if any: its drawn places compare with
// those of others in the same page whatever the page's scroll.
inline const QWidget* pageViewportOf(const QWidget& widget) {
    for (const QWidget* holder = widget.parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
        if (isScrollViewport(holder) && holder->parentWidget()->objectName().endsWith(QStringLiteral("PageScrollArea"))) {
            return holder;
        }
    }
    return nullptr;
}

// Two controls, anywhere in the window, drawn over each other.
inline QStringList overlaps(const QWidget& window) {
    struct Placed {
        const QWidget* control;
        QRect inPage;   // cut by what holds it, short of its page's view
        QRect inView;   // the part shown
        const QWidget* page;
    };
    QList<Placed> placed;
    for (const QWidget* control : shownWidgets(window)) {
        if (!isControl(control) || isPartOfAnotherControl(control)) {
            continue;
        }
        const QWidget* page = pageViewportOf(*control);
        QRect inPage = drawnInWindow(*control);
        QRect inView = inPage;
        for (const QWidget* holder = control->parentWidget(); holder != nullptr && holder != &window;
             holder = holder->parentWidget()) {
            const QRect room = inWindow(*holder, holder->rect());
            if (holder != page) {
                inPage &= room;
            }
            inView &= room;
        }
        if (!inPage.isEmpty()) {
            placed << Placed{control, inPage, inView, page};
        }
    }
    QStringList faults;
    for (qsizetype a = 0; a < placed.size(); ++a) {
        for (qsizetype b = a + 1; b < placed.size(); ++b) {
            const bool samePage = placed[a].page == placed[b].page;
            const QRect first = samePage ? placed[a].inPage : placed[a].inView;
            const QRect second = samePage ? placed[b].inPage : placed[b].inView;
            if (first.intersects(second)) {
                faults << QStringLiteral("%1 overlaps %2").arg(describe(*placed[a].control), describe(*placed[b].control));
            }
        }
    }
    return faults;
}

// Scroll areas (pages, panels, strips of cards) wider inside than their
// view: the user would scroll sideways to see all of them. Tables may.
inline QStringList sidewaysScrolls(const QWidget& window) {
    QStringList faults;
    for (const QWidget* widget : shownWidgets(window)) {
        const auto* area = qobject_cast<const QScrollArea*>(widget);
        if (area != nullptr && area->horizontalScrollBar()->maximum() > 0) {
            faults << QStringLiteral("%1 scrolls %2 px sideways").arg(describe(*area)).arg(area->horizontalScrollBar()->maximum());
        }
    }
    return faults;
}

// Boxes that scroll inside a page that scrolls: their fields hide behind a
// second scroll bar, and the wheel past their edge scrolls the box, not the
// page. The cards of values scroll by rows on purpose, a deck of plots by
// its frames, and tables hold rows.
inline QStringList scrollsInScrollingPage(const QWidget& window) {
    QStringList faults;
    for (const QWidget* widget : shownWidgets(window)) {
        const auto* area = qobject_cast<const QScrollArea*>(widget);
        if (area == nullptr || pageViewportOf(*area) == nullptr ||
            qobject_cast<const tovrin::desktop::NumericScrollArea*>(area) != nullptr ||
            qobject_cast<const tovrin::desktop::PlotDeck*>(area->parentWidget()) != nullptr) {
            continue;
        }
        if (const int hidden = area->verticalScrollBar()->maximum(); hidden > 0) {
            faults << QStringLiteral("%1 scrolls %2 px inside a page that scrolls").arg(describe(*area)).arg(hidden);
        }
    }
    return faults;
}

} // namespace geometry

// Everything cut, drawn over or scrolling sideways in the window as shown.
inline QStringList geometryFaults(const QWidget& window) {
    return geometry::cutTexts(window) + geometry::cutControls(window) + geometry::overlaps(window) +
           geometry::sidewaysScrolls(window) + geometry::scrollsInScrollingPage(window);
}

} // namespace testsupport
