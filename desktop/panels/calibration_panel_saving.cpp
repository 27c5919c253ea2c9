// Handing a session to the controller: the table's parameters, the captured
// curve, and the review of a saved curve.

#include "desktop/panels/calibration_panel.h"

#include "core/calibration.h"
#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/calibration_point_columns.h"
#include "desktop/panels/scoped_connection.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tovrin::desktop {

namespace {

// Direction codes of a bridge curve.
constexpr std::int32_t kVoltageInputCurve = 0;
constexpr std::int32_t kTensionPositive = 1;
constexpr std::int32_t kCompressionPositive = 2;
constexpr std::int32_t kBothDirections = 3;

// Splits the inputs into two paths: these two kinds save without a natural zero or a load
// direction, and any other kind is handled as a bridge.
bool isVoltageInput(const ChannelDescriptor& channel) {
    return channel.input == InputKind::iepe || channel.input == InputKind::voltage;
}

// Clears just the editable flag, so the cell can still be selected; setItem then hands ownership
// of the item to the table.
QTableWidgetItem* savedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// Returns nothing, so generatePointTable, which also calls this, learns the outcome by comparing
// savedParameters_ with the widgets afterwards.
void CalibrationPanel::saveTableParameters() {
    // The button state doubles as the precondition, which matters because generatePointTable gets
    // here without a click.
    if (!saveCalibrationParameters_->isEnabled()) {
        return;
    }
    // A complete table needs no more samples: the preview ends here.
    if (isCaptureComplete()) {
        controller_->stopAcquisition();
    }
    // Read once into a local, so that the set sent to the controller and the set remembered in
    // savedParameters_ are the same.
    const MultipointSettings parameters = calibrationParameters();
    bool saved = false;
    {
        // The route ends with this block, so it spans the controller call and not the panel's own
        // status text below.
        const ScopedConnection route = routeMessagesToStatus();
        saved = controller_->saveMultipointSettings(parameters);
    }
    if (!saved) {
        return;
    }
    savedParameters_ = parameters;
    // Parameters saved before the points are captured do not count for commitCalibration. A bridge
    // session therefore has to capture its points, save the parameters, and then commit.
    parametersSaved_ = isCaptureComplete();
    showLoadingStatus(tr("多点标定参数已保存。"));
    refresh();
}

// Pairs each captured reading with the target in its table row and sends the curve. Voltage and
// IEPE inputs take a short path; a bridge also needs saved parameters, a natural zero if ticked,
// and a direction code.
void CalibrationPanel::commitCalibration() {
    const ChannelDescriptor* selected = controller_->selectedChannel();
    if (!selected) {
        return;
    }
    // A copy, because the controller calls below may rebuild the channel list that the pointer
    // leads into.
    const ChannelDescriptor channel = *selected;
    const bool bridge = !isVoltageInput(channel);
    const bool withNaturalZero = bridge && useNaturalZero_->isChecked();
    // all_of is true for an empty range, so an empty table has to be ruled out separately.
    const bool allCaptured = !pointRows_.empty() && std::all_of(pointRows_.begin(), pointRows_.end(),
                                                                [](const auto& point) { return point.has_value(); });
    // The dereference of pointRows_[row] below and the use of naturalZero_ rely on this check.
    if (!allCaptured || (withNaturalZero && !naturalZero_) || (bridge && !parametersSaved_)) {
        return;
    }

    CalibrationPoints points;
    for (std::size_t row = 0; row < pointRows_.size(); ++row) {
        const QTableWidgetItem* cell = calibrationPoints_->item(static_cast<int>(row), kTargetColumn);
        bool parsed = false;
        // The target comes from the cell text, so a value edited by the user is what gets saved. A
        // missing cell leaves parsed false and is refused like bad text.
        const double target = cell ? cell->text().toDouble(&parsed) : 0.0;
        if (!parsed || !std::isfinite(target)) {
            showLoadingStatus(bridge ? tr("目标载荷必须是有效数字") : tr("参考值必须是有效数字"));
            return;
        }
        const CapturedPoint& point = *pointRows_[row];
        // The RMS of the AC part is the deviation around the mean. Samples alternating between 1 V
        // and 3 V have mean 2 and deviation 1, and for IEPE the 1 is the reading.
        const double measured = channel.input == InputKind::iepe ? point.standardDeviation : point.mean;
        // The order is measured first, target second, as showSavedCalibration unpacks it.
        points.emplace_back(measured, target);
    }

    if (!bridge) {
        bool saved = false;
        {
            const ScopedConnection route = routeMessagesToStatus();
            saved = controller_->saveMultipointCalibration(std::move(points), kVoltageInputCurve, std::nullopt,
                                                           calibrationParameters());
        }
        if (saved) {
            // Cleared on success alone, so after a failed save the session still counts as
            // unsaved.
            sessionDirty_ = false;
            refresh();
        }
        return;
    }

    // The panel alone applies the natural zero; the controller records the
    // value it was given, so an unticked box hands over none.
    CalibrationPoints adjusted;
    try {
        // When the box is ticked, the check at the top guarantees a value; the 0.0 fills the
        // argument when it is not. An exception ends the commit before anything is sent.
        adjusted = applyNaturalZero(std::move(points), naturalZero_.value_or(0.0), withNaturalZero);
    } catch (const std::exception& error) {
        showLoadingStatus(translateRuntimeText(QString::fromUtf8(error.what())));
        return;
    }
    // The both-directions box wins over the sensor's own direction. With the box clear, a sensor
    // direction of 0 gives code 1 and any other value gives 2.
    const std::int32_t direction = calibrationBothDirections_->isChecked() ? kBothDirections
                                   : channel.sensor.direction != 0        ? kCompressionPositive
                                                                          : kTensionPositive;
    if (!controller_->saveMultipointCalibration(std::move(adjusted), direction,
                                                withNaturalZero ? naturalZero_ : std::nullopt,
                                                calibrationParameters())) {
        return;
    }
    sessionDirty_ = false;
    refresh();
    // Fetched anew, since the save may have replaced the channel. A successful save does not imply
    // that the curve is in use: points in the channel's scale decide which text appears.
    const ChannelDescriptor* after = controller_->selectedChannel();
    const bool enabled = after && !after->scale.points.empty();
    showLoadingStatus(enabled ? tr("多点标定已保存并启用。重新开始预览即可查看传感器单位下的读数。测量页的“调零”可扣除夹具读数，“恢复”可撤销调零。")
                                        : tr("标定点表已保存，可单独启用多点标定。"));
}

// Replaces the table with the curve the controller reads back. The current session is dropped only
// after that read has succeeded, so a failed one leaves the table as it was.
void CalibrationPanel::showSavedCalibration() {
    {
        const ScopedConnection route = routeMessagesToStatus();
        if (!controller_->savedCalibration()) {
            return;
        }
    }
    const std::optional<SavedCalibrationView>& view = controller_->savedCalibrationView();
    const ChannelDescriptor* selected = controller_->selectedChannel();
    if (!view || !selected) {
        return;
    }
    const ChannelDescriptor channel = *selected;
    const bool voltageInput = isVoltageInput(channel);
    const bool iepeCurve = view->referenceFrequencyHz.has_value();
    // Not the same as voltageInput above: that one describes the channel, this one says whether
    // the curve holds calibration voltages or raw ADC codes.
    const bool calibrationVoltages = view->voltageInput;

    // Held to the end of the function, because setItem would otherwise report each filled cell as
    // a change.
    const QSignalBlocker blockTable(calibrationPoints_);
    // With no captured rows, commitCalibration returns early, so the curve on display cannot be
    // sent back as a fresh capture.
    pointRows_.clear();
    sessionDirty_ = false;
    tableRate_.reset();
    naturalZero_.reset();
    if (voltageInput) {
        setPointTableHeaders(&channel, view->unit);
    } else {
        calibrationPoints_->setHorizontalHeaderLabels(
            {tr("方向 / 加载点"), tr("保存载荷（") + view->unit + tr("）"),
             calibrationVoltages ? tr("校准电压（µV）") : tr("ADC 原始码"),
             calibrationVoltages ? tr("噪声 σ（µV）") : tr("噪声 σ（count）"), tr("状态")});
    }
    const int rows = static_cast<int>(view->points.size());
    calibrationPoints_->setRowCount(rows);
    parametersSaved_ = false;
    const QString status = iepeCurve      ? tr("本机标定")
                           : voltageInput ? tr("本机曲线")
                           : calibrationVoltages ? tr("设备曲线")
                                                 : tr("已读回 / 修正码");
    // Volts get 6 decimals, microvolts 3 and raw codes none: 1.25 V reads 1.250000, while a code
    // reads 1234.
    const int measuredDecimals = voltageInput ? 6 : calibrationVoltages ? 3 : 0;
    for (int row = 0; row < rows; ++row) {
        const auto& [measured, target] = view->points[static_cast<std::size_t>(row)];
        calibrationPoints_->setItem(row, kLabelColumn, savedItem(tr("已保存 ") + QString::number(row + 1)));
        // Nine significant digits keep small RMS targets legible: 0.00012345 would show as 0.000
        // with three decimals.
        calibrationPoints_->setItem(
            row, kTargetColumn, savedItem(iepeCurve ? QString::number(target, 'g', 9) : QString::number(target, 'f', 3)));
        calibrationPoints_->setItem(row, kMeanColumn, savedItem(QString::number(measured, 'f', measuredDecimals)));
        // A saved point is a pair of measured value and target, with no noise figure to show.
        calibrationPoints_->setItem(row, kNoiseColumn, savedItem(kNoReading));
        calibrationPoints_->setItem(row, kStatusColumn, savedItem(status));
    }
    // The message ends its own sentence, and the hint opens with a full stop.
    QString message = view->message;
    while (message.endsWith(QStringLiteral("。")) || message.endsWith(QLatin1Char('.'))) {
        message.chop(1);
    }
    showLoadingStatus(message + tr("。若需重新标定，请重新生成标定点表。"));
    refresh();
}

} // namespace tovrin::desktop
