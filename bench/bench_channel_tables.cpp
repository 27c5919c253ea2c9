// Cost of the channel tables on every 33 ms refresh, with 48 channels of
// which 16 are plotted, each carrying 8 display series of 1,600 points in the
// snapshot.
//
// 1. Values: updateValues of the configuration and the status model, plus
//    every data call a view makes for the value and status columns (display,
//    foreground and font of both, and the status column's acquiring-normally
//    mark) in both tables. Goal 0.3 ms. Rounds with the full snapshot
//    alternate with rounds whose snapshot has no series at all: the two must
//    cost the same, since the models copy nothing of the series.
// 2. Rendering the status table (24 visible rows, the main window's sheet,
//    the delegate's marks and colour dots) offscreen into an image. Goal 2 ms.
//    For information, rounds alternate with the same texts in a plain Qt
//    table, and the cells a refresh repaints are timed alone.
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/table_item_delegate.h"
#include "paired_timing.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <QVariantMap>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

constexpr int kChannels = 48;
constexpr int kPlotted = 16;
constexpr int kSeriesPerChannel = 8;
constexpr int kPointsPerSeries = 1600;
constexpr int kVisibleRows = 24;
constexpr double kValuesGoalMs = 0.3;
constexpr double kRenderGoalMs = 2.0;
constexpr int kRounds = 11;
constexpr int kRefreshesPerRound = 50;
constexpr int kRendersPerRound = 10;

std::string channelId(int k) {
    return "vmt620/SN" + std::to_string(10042 + k / 8) + "/ai" + std::to_string(k % 8 + 1);
}

std::vector<ChannelDescriptor> channels() {
    std::vector<ChannelDescriptor> list;
    for (int k = 0; k < kChannels; ++k) {
        ChannelDescriptor channel;
        channel.id = channelId(k);
        channel.name = "AI" + std::to_string(k % 8 + 1);
        channel.deviceId = "vmt620/SN" + std::to_string(10042 + k / 8);
        channel.deviceName = "VMT620 · /dev/ttyACM" + std::to_string(k / 8) + " · SN " + std::to_string(10042 + k / 8);
        channel.simulated = false;
        channel.sensor.unit = "kN";
        channel.scale.valid = true;
        channel.bridgeLimitMvPerV = 2.0;
        channel.bridgeExcitationVolts = 5.0;
        list.push_back(channel);
    }
    return list;
}

// A running acquisition: most channels acquire normally, every seventh is
// over range and every eleventh has a notice.
AcquisitionSnapshot snapshot(bool withSeries) {
    AcquisitionSnapshot result;
    result.running = true;
    result.elapsedSeconds = 12.5;
    for (int k = 0; k < kChannels; ++k) {
        ChannelLiveStatus status;
        status.id = channelId(k);
        status.samples = 48000;
        status.lastValue = 12.3456 * std::sin(k);
        status.flags = k % 7 == 3 ? SampleFlags::overRange : 0;
        status.notice = k % 11 == 5 ? "输入通道不可用" : "";
        if (withSeries && k < kPlotted) {
            for (int s = 0; s < kSeriesPerChannel; ++s) {
                DisplaySeries series;
                series.windowSeconds = 1.0 + s;
                series.points.resize(kPointsPerSeries);
                for (int i = 0; i < kPointsPerSeries; ++i) {
                    series.points[static_cast<std::size_t>(i)] = {i * 0.001, std::sin(i * 0.01), 0, 0};
                }
                status.series.push_back(std::move(series));
            }
            status.points = status.series.front().points;
        }
        result.channels.push_back(std::move(status));
    }
    return result;
}

// The data calls a view's delegate makes for the value and status cells.
std::size_t readValueCells(const ChannelModel& model) {
    std::size_t valid = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (const int column : {ChannelModel::ValueColumn, ChannelModel::StatusColumn}) {
            const QModelIndex index = model.index(row, column);
            for (const int role : {int(Qt::DisplayRole), int(Qt::ForegroundRole), int(Qt::FontRole)}) {
                valid += model.data(index, role).isValid() ? 1 : 0;
            }
        }
        valid += model.data(model.index(row, ChannelModel::StatusColumn), ChannelModel::AcquiringNormallyRole).toBool()
                     ? 1
                     : 0;
    }
    return valid;
}

struct Models {
    ChannelModel configuration;
    ChannelModel status;
    Models() {
        configuration.resetChannels(channels(), false, true);
        status.resetChannels(channels(), false, false);
    }
    std::size_t refresh(const AcquisitionSnapshot& latest) {
        configuration.updateValues(latest, false);
        status.updateValues(latest, false);
        return readValueCells(configuration) + readValueCells(status);
    }
};

// The status table as the main window sets it up: six visible columns in
// the order name, device, value, unit, rate, status, the last stretched, 44 px
// rows, the header 40 px, colour dots from the plot's colours. The plain
// variant shows the same texts through a QStandardItemModel and Qt's own
// delegate: what any table of these cells costs.
struct StatusTable {
    ChannelModel model;
    QStandardItemModel plainModel;
    QMainWindow window; // owns the view; goes before the models it shows
    QTableView* view = new QTableView;
    QImage image;

    explicit StatusTable(bool plain) {
        window.setStyleSheet(mainWindowStyleSheet(Theme::Light));
        view->setObjectName(QStringLiteral("valuesTable"));
        model.resetChannels(channels(), false, false);
        model.updateValues(snapshot(false), false);
        if (plain) {
            copyTexts();
            view->setModel(&plainModel);
        } else {
            view->setModel(&model);
            view->setItemDelegate(new TableItemDelegate(view));
        }
        QVariantMap colours;
        for (int k = 0; k < kPlotted; ++k) {
            colours.insert(QString::fromStdString(channelId(k)), QStringLiteral("#3876ce"));
        }
        view->setProperty("curveColors", colours);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(44);
        for (const int hidden : {2, 3, 4, 5, 8, 11}) {
            view->setColumnHidden(hidden, true);
        }
        QHeaderView* header = view->horizontalHeader();
        header->setFixedHeight(40);
        view->setColumnWidth(0, 128);
        view->setColumnWidth(1, 220);
        view->setColumnWidth(6, 72);
        view->setColumnWidth(7, 150);
        view->setColumnWidth(9, 120);
        header->moveSection(header->visualIndex(7), header->visualIndex(9));
        header->moveSection(header->visualIndex(6), header->visualIndex(9));
        header->setSectionResizeMode(10, QHeaderView::Stretch);
        window.setCentralWidget(view);
        window.resize(1000, 400);
        window.show();
        QApplication::processEvents();
        const int height = 40 + kVisibleRows * view->rowHeight(0) + 2 * view->frameWidth();
        window.resize(1000, height + (window.height() - view->height()));
        QApplication::processEvents();
        image = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(1.0);
    }
    void copyTexts() {
        plainModel.setRowCount(model.rowCount());
        plainModel.setColumnCount(model.columnCount());
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                auto* item = new QStandardItem(model.index(row, column).data().toString());
                item->setData(model.index(row, column).data(Qt::TextAlignmentRole), Qt::TextAlignmentRole);
                plainModel.setItem(row, column, item);
            }
        }
    }
    int visibleRows() const { return view->rowAt(view->viewport()->height() - 1) + 1; }
    void render() { view->render(&image); }
    // What a refresh repaints: the value and status cells of the visible rows.
    void renderValueBlock() {
        const QRect values = view->visualRect(model.index(0, ChannelModel::ValueColumn));
        const QRect status = view->visualRect(model.index(0, ChannelModel::StatusColumn));
        const QRect block(QPoint(values.left(), 0), QPoint(values.right(), view->viewport()->height() - 1));
        const QRect statusBlock(QPoint(status.left(), 0), QPoint(status.right(), view->viewport()->height() - 1));
        const QPoint offset = view->viewport()->mapTo(view, QPoint());
        view->viewport()->render(&image, offset, QRegion(block) + QRegion(statusBlock),
                                 QWidget::RenderFlags(QWidget::DrawChildren));
    }
};

template <typename Work> double millisecondsPer(int repeats, Work&& work) {
    return benchtiming::threadSeconds([&] {
               for (int i = 0; i < repeats; ++i) {
                   work();
               }
           }) *
           1e3 / repeats;
}

void printValueRounds() {
    Models models;
    const AcquisitionSnapshot full = snapshot(true);
    const AcquisitionSnapshot bare = snapshot(false);
    std::size_t sink = models.refresh(full) + models.refresh(bare); // warm caches once
    std::vector<double> fullMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        fullMs.push_back(millisecondsPer(kRefreshesPerRound, [&] { sink += models.refresh(full); }));
        bareMs.push_back(millisecondsPer(kRefreshesPerRound, [&] { sink += models.refresh(bare); }));
        ratios.push_back(fullMs.back() / bareMs.back());
    }
    const benchtiming::Spread withSeries = benchtiming::spreadOf(fullMs);
    const benchtiming::Spread withoutSeries = benchtiming::spreadOf(bareMs);
    const benchtiming::Spread ratio = benchtiming::spreadOf(ratios);
    std::printf("channel table values (%d channels, %d plotted x %d series of %d points; updateValues of 2 models + "
                "the value and status cells' data calls), %d rounds: median %.4f ms, min %.4f ms, max %.4f ms; "
                "%.2fx of the %.1f ms goal: %s\n",
                kChannels, kPlotted, kSeriesPerChannel, kPointsPerSeries, kRounds, withSeries.median,
                withSeries.minimum, withSeries.maximum, withSeries.median / kValuesGoalMs, kValuesGoalMs,
                withSeries.median <= kValuesGoalMs ? "met" : "MISSED");
    std::printf("same without series: median %.4f ms, min %.4f ms, max %.4f ms\n", withoutSeries.median,
                withoutSeries.minimum, withoutSeries.maximum);
    benchtiming::printAgainstGoal("with series / without series", ratio, fullMs.size(), "<=", 1.1,
                                  ratio.median <= 1.1);
    if (sink == 0) {
        std::printf("(no cell answered)\n");
    }
}

void printRenderRounds() {
    StatusTable table(false);
    StatusTable plain(true);
    table.render(); // glyphs and dots drawn once
    plain.render();
    std::vector<double> ms;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        ms.push_back(millisecondsPer(kRendersPerRound, [&] { table.render(); }));
        ratios.push_back(ms.back() / millisecondsPer(kRendersPerRound, [&] { plain.render(); }));
    }
    const benchtiming::Spread render = benchtiming::spreadOf(ms);
    std::printf("status table render (%d visible rows, %d x %d px, sheet, delegate, dots), %d rounds: median %.3f ms, "
                "min %.3f ms, max %.3f ms; %.2fx of the %.0f ms goal: %s\n",
                table.visibleRows(), table.image.width(), table.image.height(), kRounds, render.median,
                render.minimum, render.maximum, render.median / kRenderGoalMs, kRenderGoalMs,
                render.median <= kRenderGoalMs ? "met" : "MISSED");
    const benchtiming::Spread ratio = benchtiming::spreadOf(ratios);
    std::printf("against the same texts in a plain Qt table (information): %.2fx (median of %zu pairs; min %.2fx, "
                "max %.2fx)\n",
                ratio.median, ratios.size(), ratio.minimum, ratio.maximum);
    std::vector<double> blockMs;
    for (int round = 0; round < kRounds; ++round) {
        blockMs.push_back(millisecondsPer(kRendersPerRound, [&] { table.renderValueBlock(); }));
    }
    const benchtiming::Spread block = benchtiming::spreadOf(blockMs);
    std::printf("value and status cells only, what a refresh repaints (information): median %.3f ms, min %.3f ms, "
                "max %.3f ms\n",
                block.median, block.minimum, block.maximum);
}

void BM_ChannelTableValues(benchmark::State& state) {
    Models models;
    const AcquisitionSnapshot full = snapshot(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(models.refresh(full));
    }
}
BENCHMARK(BM_ChannelTableValues)->Unit(benchmark::kMicrosecond);

void BM_StatusTableRender(benchmark::State& state) {
    StatusTable table(false);
    for (auto _ : state) {
        table.render();
        benchmark::DoNotOptimize(table.image.constBits());
    }
}
BENCHMARK(BM_StatusTableRender)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    setTheme(Theme::Light, false);
    printValueRounds();
    printRenderRounds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
