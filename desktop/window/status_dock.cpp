#include "desktop/window/status_dock.h"

#include "core/translation.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/channel_table_setup.h"
#include "desktop/window/layout_geometry_observer.h"
#include "desktop/window/status_dock_resize_handle.h"
#include "desktop/window/status_table_header.h"

#include <QEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tovrin::desktop {

StatusDock::StatusDock(QMainWindow* window) : QDockWidget(desktop::tr("通道数值与状态"), window) {
    setObjectName(QStringLiteral("channelStatusDock"));
    setAllowedAreas(Qt::AllDockWidgetAreas);

    statusModel_ = new ChannelModel(this);
    channelStatusContent_ = new QWidget;
    channelStatusContent_->setObjectName(QStringLiteral("channelStatusContent"));
    auto* layout = new QVBoxLayout(channelStatusContent_);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(0);
    valuesTable_ = new QTableView;
    valuesTable_->setObjectName(QStringLiteral("valuesTable"));
    setUpValuesTable();
    layout->addWidget(valuesTable_);
    setWidget(channelStatusContent_);
    channelStatusContent_->installEventFilter(this);

    // The window puts it into the dock's title bar; the page change shows it
    // on the replay page.
    exportCsv_ = new QPushButton(desktop::tr("导出 CSV"), this);
    exportCsv_->setObjectName(QStringLiteral("exportCsv"));
    exportCsv_->setToolTip(desktop::tr("导出所选通道 CSV"));
    exportCsv_->setEnabled(false);
    exportCsv_->hide();
    connect(statusModel_, &ChannelModel::exportSelectionChanged, this, &StatusDock::updateExportButton);
}

StatusDock::~StatusDock() = default;

bool StatusDock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == channelStatusContent_ && event->type() == QEvent::Resize) {
        showTableWhereARowFits();
    }
    return QDockWidget::eventFilter(watched, event);
}

// A dock squeezed below its header and one row would show a slice of the
// header cut off mid-word: it then shows its title bar alone, and the table
// comes back as soon as the user or the window gives it the room.
void StatusDock::showTableWhereARowFits() {
    const int needed = header_->height() + valuesTable_->verticalHeader()->defaultSectionSize() +
                       2 * valuesTable_->frameWidth();
    const bool fits = channelStatusContent_->height() >= needed;
    if (valuesTable_->isVisibleTo(channelStatusContent_) != fits) {
        valuesTable_->setVisible(fits);
    }
}

void StatusDock::setUpValuesTable() {
    header_ = new StatusTableHeader(valuesTable_, statusModel_);
    valuesTable_->setHorizontalHeader(header_);
    // The header is the context and the capture: the dock is already gone
    // while its children are destroyed and may still signal.
    const auto sync = [header = header_] { header->syncOverlay(); };
    connect(statusModel_, &ChannelModel::exportSelectionChanged, header_, sync);
    connect(statusModel_, &QAbstractItemModel::modelReset, header_, sync);
    connect(header_, &QHeaderView::geometriesChanged, header_, sync);
    connect(header_, &QHeaderView::sectionResized, header_, sync);
    connect(valuesTable_->horizontalScrollBar(), &QScrollBar::valueChanged, header_, sync);

    setupChannelTable(valuesTable_, statusModel_);
    // Connected after the table took the model, so that the table and its
    // row header have dropped the old rows before the column is measured.
    connect(statusModel_, &QAbstractItemModel::modelReset, header_, &StatusTableHeader::autoSizeDeviceColumn);
    for (const int column : {2, 3, 4, 5, 8, 11}) {
        valuesTable_->setColumnHidden(column, true);
    }
    header_->setFixedHeight(40);
    // On a short window the dock gives way before the plots above it do,
    // down to its title bar: the table's header alone, without a row under
    // it, would show nothing worth the plots' room. (0 would fall back to
    // the table's own minimum, a header and scroll bars.)
    valuesTable_->setMinimumHeight(1);

    // Visible order: 通道, 设备, 当前值, 单位, 采样率, 状态.
    header_->setSectionResizeMode(ChannelModel::DeviceColumn, QHeaderView::Interactive);
    header_->setSectionResizeMode(ChannelModel::SampleRateColumn, QHeaderView::Interactive);
    header_->resizeSection(ChannelModel::SampleRateColumn, 150);
    header_->moveSection(header_->visualIndex(ChannelModel::SampleRateColumn),
                         header_->visualIndex(ChannelModel::ValueColumn));
    header_->setSectionResizeMode(ChannelModel::NameColumn, QHeaderView::Interactive);
    header_->resizeSection(ChannelModel::NameColumn, 128);
    header_->setSectionResizeMode(ChannelModel::UnitColumn, QHeaderView::Interactive);
    header_->resizeSection(ChannelModel::UnitColumn, 72);
    header_->setSectionResizeMode(ChannelModel::ValueColumn, QHeaderView::Interactive);
    header_->resizeSection(ChannelModel::ValueColumn, 120);
    header_->moveSection(header_->visualIndex(ChannelModel::UnitColumn),
                         header_->visualIndex(ChannelModel::ValueColumn));
    header_->setSectionResizeMode(ChannelModel::StatusColumn, QHeaderView::Stretch);
}

void StatusDock::attachGeometryHelpers(const StatusDockSurroundings& surroundings) {
    surroundings_ = surroundings;
    resizeHandle_ = new StatusDockResizeHandle(surroundings.window, this, surroundings.workspaces,
                                               surroundings.livePlots->viewport(), surroundings.liveSpectrum,
                                               surroundings.replayPlots->viewport(), surroundings.replaySpectrum);

    contentAlignment_ = new LayoutGeometryObserver(channelStatusContent_, [this] { layoutStatusContentInsets(); });
    const QList<QObject*> watched{surroundings.window->centralWidget(),
                                  surroundings.workspaces,
                                  channelStatusContent_,
                                  this,
                                  surroundings.livePlots,
                                  surroundings.livePlots->viewport(),
                                  surroundings.livePlots->verticalScrollBar(),
                                  surroundings.replayPlots,
                                  surroundings.replayPlots->viewport(),
                                  surroundings.replayPlots->verticalScrollBar(),
                                  surroundings.calibration,
                                  surroundings.calibration->viewport(),
                                  surroundings.calibration->verticalScrollBar(),
                                  valuesTable_->viewport(),
                                  valuesTable_->verticalScrollBar()};
    for (QObject* object : watched) {
        contentAlignment_->watch(object);
    }
    for (const QAbstractScrollArea* area :
         {static_cast<QAbstractScrollArea*>(surroundings.livePlots), static_cast<QAbstractScrollArea*>(surroundings.replayPlots),
          static_cast<QAbstractScrollArea*>(surroundings.calibration), static_cast<QAbstractScrollArea*>(valuesTable_)}) {
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, contentAlignment_,
                &LayoutGeometryObserver::schedule);
    }
    connect(surroundings.workspaces, &QStackedWidget::currentChanged, contentAlignment_,
            &LayoutGeometryObserver::schedule);
    connect(this, &QDockWidget::dockLocationChanged, contentAlignment_, &LayoutGeometryObserver::schedule);
}

void StatusDock::updateExportButton() {
    exportCsv_->setEnabled(!statusModel_->exportSelection().empty());
}

void StatusDock::showCurveColours(const std::map<std::string, QColor>& colours) {
    QVariantMap names;
    for (const auto& [id, colour] : colours) {
        names.insert(QString::fromStdString(id), colour.name(QColor::HexRgb));
    }
    const QVariant value(names);
    if (valuesTable_->property("curveColors") == value) {
        return;
    }
    valuesTable_->setProperty("curveColors", value);
    valuesTable_->viewport()->update();
}

} // namespace tovrin::desktop
