// Editors that follow other editors: the limits follow the unit and range,
// the card rows follow the panel's width.

#include "desktop/panels/calibration_panel.h"

#include "core/units.h"
#include "desktop/controller/controller.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <optional>

namespace tovrin::desktop {

namespace {

// Widest widths at which the rows still stack.
constexpr int kStackedCardsWidth = 849;
constexpr int kStackedActionsWidth = 789;
constexpr int kCardRowSpacing = 14;
constexpr double kSmallestLimit = 0.001;

QBoxLayout::Direction directionFor(int width, int stackedUpTo) {
    return width > stackedUpTo ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
}

} // namespace

void CalibrationPanel::updateRangeEditors() {
    const ChannelDescriptor* channel = controller_->selectedChannel();
    if (!channel) {
        return;
    }
    const MultipointSettings parameters = calibrationParameters();
    const QString symbol = QString::fromStdString(unitSymbol(parameters.unitCode));
    const QString suffix = symbol.isEmpty() ? QString() : QStringLiteral(" ") + symbol;
    loadingSensorRange_->setSuffix(suffix);

    const bool voltage = channel->input == InputKind::voltage;
    const double limit = std::max(parameters.range, kSmallestLimit);
    {
        const QSignalBlocker blockUpper(positiveCalibrationCapacity_);
        const QSignalBlocker blockLower(negativeCalibrationCapacity_);
        for (QDoubleSpinBox* capacity : {positiveCalibrationCapacity_, negativeCalibrationCapacity_}) {
            capacity->setRange(voltage ? -limit : kSmallestLimit, limit);
            capacity->setSuffix(suffix);
        }
        positiveCalibrationCapacity_->setValue(limit);
        negativeCalibrationCapacity_->setValue(voltage ? -limit : limit);
    }
    if (calibrationPoints_->rowCount() == 0) {
        setPointTableHeaders(channel, QString());
    }
}

void CalibrationPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    // Each setter invalidates its layout, which would lay the panel out, and
    // resize it, again: only a change is set.
    const auto arrange = [](QBoxLayout* row, QBoxLayout::Direction direction, std::optional<int> spacing) {
        if (row->direction() != direction) {
            row->setDirection(direction);
        }
        if (spacing && row->spacing() != *spacing) {
            row->setSpacing(*spacing);
        }
    };
    for (QBoxLayout* row : {nameplateRow_, loadingRow_}) {
        arrange(row, directionFor(width, kStackedCardsWidth), kCardRowSpacing);
    }
    arrange(actionRow_, directionFor(width, kStackedActionsWidth), std::nullopt);
}

} // namespace tovrin::desktop
