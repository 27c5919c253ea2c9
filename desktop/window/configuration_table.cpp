/*
 * Builds the channel table of the configuration page and keeps its column widths and height fitted
 * to the contents. A model reset drives most of the work: the cell editors go before it, and after
 * it the device and unit columns are refitted and the height limits recomputed. Columns the user
 * has dragged are remembered in userSizedColumns_, and the automatic sizing leaves them alone.
 * Programmatic resizing runs inside sizeColumns, so that it is told apart from such a drag.
 */
#include "desktop/window/configuration_page.h"

#include "core/channel_texts.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/channel_row_editors.h"
#include "desktop/panels/divided_table_header.h"
#include "desktop/window/channel_table_setup.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

namespace tovrin::desktop {

namespace {

constexpr int kDeviceColumn = ChannelModel::DeviceColumn;
constexpr int kUnitColumn = ChannelModel::UnitColumn;
constexpr int kValueColumn = ChannelModel::ValueColumn;
// The automatic width of the device column stays within 196 to 280; the unit column has a lower
// bound only.
constexpr int kDeviceMinimum = 196;
constexpr int kDeviceMaximum = 280;
constexpr int kUnitMinimum = 84;

// The height the table view gives its horizontal header.
int headerHeight(const QHeaderView* header) {
    // The maximum is applied last and wins: a minimum of 30, a hint of 26 and a maximum of 60 give
    // 30, but a maximum of 28 gives 28.
    return std::min(std::max(header->minimumHeight(), header->sizeHint().height()), header->maximumHeight());
}

// The width the table's delegate asks for the cell.
int delegateWidth(const QTableView& table, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(table.viewport());
    option.widget = &table;
    option.font = table.font();
    option.features = QStyleOptionViewItem::HasDisplay;
    return table.itemDelegateForIndex(index)->sizeHint(option, index).width();
}

} // namespace

// The order of the connections matters here, because Qt calls the slots of a signal in the order
// they were connected.
void ConfigurationPage::setUpConfigTable(QVBoxLayout* card) {
    configTable_ = new QTableView(card->parentWidget());
    configTable_->setObjectName(QStringLiteral("configTable"));
    configTable_->setHorizontalHeader(new DividedTableHeader(configTable_));
    configTable_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Connected ahead of setupChannelTable, so that the editors are removed before any slot
    // connected there handles the same signal.
    connect(configModel_, &QAbstractItemModel::modelAboutToBeReset, configTable_, [this] { removeCellEditors(); });

    setupChannelTable(configTable_, configModel_);
    configTable_->verticalHeader()->setDefaultSectionSize(38);
    configTable_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = configTable_->horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(56);
    // Done before sectionResized is connected, so the first widths cannot be taken for the user's.
    setInitialColumnWidths();

    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int oldSize, int newSize) { noteUserResize(column, oldSize, newSize); });
    // Connected before the height cap below, so that on a reset the cap measures columns already
    // refitted.
    connect(configModel_, &QAbstractItemModel::modelReset, configTable_, [this] { refitColumns(); });
    configTable_->setColumnHidden(kValueColumn, true);
    // The hint sends the user to "设置": it comes right after the channel's
    // name, in view however many columns the page has room for.
    header->moveSection(header->visualIndex(ChannelModel::SettingsColumn), 1);
    card->addWidget(configTable_, 1);

    // Each of these signals can change something the cap adds up: the rows, the header's height or
    // the need for a horizontal scroll bar.
    const auto cap = [this] { capTableHeight(); };
    connect(configModel_, &QAbstractItemModel::modelReset, configTable_, cap);
    connect(header, &QHeaderView::geometriesChanged, configTable_, cap);
    connect(configTable_->verticalHeader(), &QHeaderView::geometriesChanged, configTable_, cap);
    connect(configTable_->horizontalScrollBar(), &QScrollBar::rangeChanged, configTable_, cap);
}

// Gives each listed column the larger of its title's width plus 20 and its minimum. For column 2,
// a widest mode text of 60 makes the minimum 60 + 54 = 114; a title of 100 needs 120, so the
// column gets 120.
void ConfigurationPage::setInitialColumnWidths() {
    QHeaderView* header = configTable_->horizontalHeader();
    // Polishing applies the style's font first; measured earlier, the texts could come out with
    // another font's widths.
    header->ensurePolished();
    const QFontMetrics metrics = header->fontMetrics();
    const int modeWidth = std::max({metrics.horizontalAdvance(bridgeTypeLabel(BridgeType::quarter)),
                                    metrics.horizontalAdvance(bridgeTypeLabel(BridgeType::half)),
                                    metrics.horizontalAdvance(inputModeLabel(MeasurementType::potentiometer))});
    const int rangeWidth = metrics.horizontalAdvance(voltageRangeLabel(10.0));
    const int excitationWidth = metrics.horizontalAdvance(QStringLiteral("10 V"));
    const std::array<std::pair<int, int>, 9> minimumWidths{{
        {0, 74},
        {kDeviceColumn, kDeviceMinimum},
        {2, std::max(modeWidth, 50) + 54},
        {3, std::max(rangeWidth, 56) + 50},
        {4, std::max(excitationWidth, 32) + 46},
        {5, 134},
        {kUnitColumn, kUnitMinimum},
        {10, 118},
        {11, 64},
    }};
    sizeColumns([&] {
        for (const auto& [column, minimum] : minimumWidths) {
            // noteUserResize counts drags on interactive columns only.
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            const QString title = configModel_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            header->resizeSection(column, std::max(metrics.horizontalAdvance(title) + 20, minimum));
        }
        // These two keep their present width: it is read before the mode changes and set again
        // afterwards.
        for (const int column : {7, 8}) {
            const int width = header->sectionSize(column);
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            header->resizeSection(column, width);
        }
    });
}

void ConfigurationPage::removeCellEditors() {
    // The model can be reset while there are no row editors.
    if (rowEditors_ != nullptr) {
        rowEditors_->removeAll();
    }
}

void ConfigurationPage::noteUserResize(int column, int oldSize, int newSize) {
    // Only a drag by the user: not the program's own sizing, not a column
    // being hidden (resized to 0) or shown again (resized from 0), not the
    // header fitting a column to its contents or widening it to its title by
    // itself.
    const QHeaderView* header = configTable_->horizontalHeader();
    const auto* divided = qobject_cast<const DividedTableHeader*>(header);
    if (columnsSizing_ || newSize == 0 || oldSize == 0 ||
        header->sectionResizeMode(column) != QHeaderView::Interactive ||
        (divided != nullptr && divided->wideningToTitles())) {
        return;
    }
    // From now on refitColumns and sizeEditorColumns skip this column.
    userSizedColumns_.insert(column);
}

// Fits the device and unit columns to their widest cell. A device hint of 150 starts at 196; a
// cell asking for 230 gives 242 with the margin of 12, and one asking for 300 gives 312, which is
// cut to 280.
void ConfigurationPage::refitColumns() {
    QHeaderView* header = configTable_->horizontalHeader();
    const int rows = configModel_->rowCount();
    sizeColumns([&] {
        if (!userSizedColumns_.contains(kDeviceColumn)) {
            int width = std::max(header->sectionSizeHint(kDeviceColumn), kDeviceMinimum);
            for (int row = 0; row < rows; ++row) {
                width = std::max(width, delegateWidth(*configTable_, configModel_->index(row, kDeviceColumn)) + 12);
            }
            header->resizeSection(kDeviceColumn, std::min(width, kDeviceMaximum));
        }
        if (!userSizedColumns_.contains(kUnitColumn)) {
            int width = std::max(header->sectionSizeHint(kUnitColumn), kUnitMinimum);
            for (int row = 0; row < rows; ++row) {
                width = std::max(width, delegateWidth(*configTable_, configModel_->index(row, kUnitColumn)));
            }
            header->resizeSection(kUnitColumn, width);
        }
    });
}

void ConfigurationPage::capTableHeight() {
    // Never taller than its rows need, and never so short that its own
    // horizontal scroll bar covers the first row.
    const QScrollBar* scrollBar = configTable_->horizontalScrollBar();
    // A maximum of 0 means the columns fit, so no room is reserved for the bar.
    const int scrollBarHeight = scrollBar->maximum() >= 1 ? scrollBar->sizeHint().height() : 0;
    const QHeaderView* rows = configTable_->verticalHeader();
    const int around = headerHeight(configTable_->horizontalHeader()) + 2 * configTable_->frameWidth() + scrollBarHeight;
    const int firstRow = rows->count() > 0 ? rows->sectionSize(0) : 0;
    // With a header of 34, a frame of 1, a scroll bar of 12 and five rows of 38, around is 48, the
    // minimum 86 and the maximum 238. Without rows both limits equal around.
    configTable_->setMinimumHeight(around + firstRow);
    configTable_->setMaximumHeight(around + rows->length());
}

} // namespace tovrin::desktop
