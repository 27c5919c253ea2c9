/*
 * Keeps a table's columns at least as wide as their titles and spreads spare room evenly among
 * them. A helper object owned by the table listens for resize, show, style and font events and for
 * header changes, and each of them leads to the same fitting pass. That pass collects the title
 * widths, has the final widths calculated, and applies those that differ.
 */
#include "desktop/panels/title_fitted_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>
#include <vector>

namespace tovrin::desktop {

namespace {

// The widths: an equal share s chosen so that max(needed, s) over the shown
// columns fills the room; the needed widths alone when they do not fit. A
// hidden column needs 0 and gets 0.
std::vector<int> fittedWidths(const std::vector<int>& needed, int room) {
    std::vector<int> sorted;
    std::copy_if(needed.begin(), needed.end(), std::back_inserter(sorted),
                 [](int width) { return width > 0; });
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    int fixedTotal = 0;
    int share = 0;
    std::size_t wide = 0; // columns that keep their needed width
    // Widest first, a column above the share keeps its width and the share is worked out again for
    // the rest. Titles of 100, 50 and 30 in 241 px: the share is 80, so 100 is kept; then 141 / 2
    // = 70 suits the others, and the last column gets the odd pixel, 71.
    while (true) {
        const int rest = static_cast<int>(sorted.size() - wide);
        share = rest > 0 ? (room - fixedTotal) / rest : 0;
        // The size test comes first: it stops the index running past the end when no column is
        // shown or none fits the share.
        if (wide == sorted.size() || sorted[wide] <= share) {
            break;
        }
        fixedTotal += sorted[wide];
        ++wide;
    }
    std::vector<int> widths;
    widths.reserve(needed.size());
    for (const int width : needed) {
        widths.push_back(width > 0 ? std::max(width, share) : 0);
    }
    // What the equal shares leave over by rounding goes to the last column.
    const int left = room - std::accumulate(widths.begin(), widths.end(), 0);
    const auto last = std::find_if(widths.rbegin(), widths.rend(), [](int width) { return width > 0; });
    if (left > 0 && last != widths.rend()) {
        *last += left;
    }
    return widths;
}

class ColumnFitter : public QObject {
public:
    // The table needs its model before this, as the title signal is taken from the model set now.
    // Stretching is turned off because the header would otherwise change the last width itself.
    explicit ColumnFitter(QTableView& table) : QObject(&table), table_(&table) {
        QHeaderView* header = table.horizontalHeader();
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(false);
        table.viewport()->installEventFilter(this);
        header->installEventFilter(this);
        connect(header, &QHeaderView::sectionCountChanged, this, [this] { fit(); });
        connect(table.model(), &QAbstractItemModel::headerDataChanged, this, [this] { fit(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::StyleChange ||
            type == QEvent::FontChange) {
            fit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void fit() {
        if (fitting_ || table_.isNull()) {
            return;
        }
        // Resizing a section can show or hide a scroll bar, which resizes the viewport and leads
        // back here through the event filter; the flag ends that loop.
        fitting_ = true;
        QHeaderView* header = table_->horizontalHeader();
        std::vector<int> needed;
        for (int logical = 0; logical < header->count(); ++logical) {
            // Zero stands for a hidden column in fittedWidths, so the list keeps one entry per
            // logical index.
            needed.push_back(header->isSectionHidden(logical) ? 0 : header->sectionSizeHint(logical));
        }
        const std::vector<int> widths = fittedWidths(needed, table_->viewport()->width());
        for (int logical = 0; logical < header->count(); ++logical) {
            if (!header->isSectionHidden(logical) && header->sectionSize(logical) != widths[logical]) {
                header->resizeSection(logical, widths[logical]);
            }
        }
        fitting_ = false;
    }

    QPointer<QTableView> table_;
    bool fitting_ = false;
};

} // namespace

void fitColumnsAboveTitles(QTableView& table) {
    // The table is the parent and deletes the fitter.
    new ColumnFitter(table);
}

} // namespace tovrin::desktop
