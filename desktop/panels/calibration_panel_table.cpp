// The point table of a multi-point session: its parameters, its headers, its
// generation and its reset.

#include "desktop/panels/calibration_panel.h"

#include "core/translation.h"
#include "core/units.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/calibration_point_columns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// Exact comparison of the floating-point fields works because saveTableParameters keeps an
// unchanged copy of what calibrationParameters read from the widgets.
bool sameParameters(const MultipointSettings& a, const MultipointSettings& b) {
    return a.unitCode == b.unitCode && a.range == b.range && a.referenceFrequencyHz == b.referenceFrequencyHz;
}

// Evenly spaced from lower to upper; a range across zero is interpolated so
// that its middle point is exactly 0, and the last point is the upper limit.
double voltageTarget(int i, int points, double lower, double upper) {
    const double t = static_cast<double>(i) / (points - 1);
    if (i == points - 1) {
        return upper;
    }
    // From -10 to 10 with 5 points, i = 1 gives 0.25 * 10 - 0.75 * 10 = -5, and i = 2 gives 5 - 5
    // = 0 with no rounding residue. A limit of 0 takes this branch too.
    if (lower * upper <= 0.0) {
        return t * upper + (1.0 - t) * lower;
    }
    // From 2 to 10 with 5 points, i = 1 gives 2 + 0.25 * 8 = 4. The min keeps rounding from
    // pushing a point past the upper limit.
    return std::min(lower + t * (upper - lower), upper);
}

// Used for the cells of a new row except the target, which the user may edit.
QTableWidgetItem* readOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The result still holds %1; the caller fills in the unit. Without a physical quantity,
// directVoltage chooses between voltage and displacement.
QString voltageReferenceHeader(const ChannelDescriptor& channel) {
    if (channel.physicalQuantity) {
        const std::string& category = channel.physicalQuantity->category;
        return category == "voltage"        ? tr("参考电压（%1）")
               : category == "displacement" ? tr("参考位移（%1）")
                                            : tr("参考值（%1）");
    }
    return channel.directVoltage ? tr("参考电压（%1）") : tr("参考位移（%1）");
}

} // namespace

// Null for a calculated channel as well as for no selection, so callers need a single test.
const ChannelDescriptor* CalibrationPanel::selectedPhysical() const {
    const ChannelDescriptor* channel = controller_->selectedChannel();
    return channel && !channel->calculated ? channel : nullptr;
}

MultipointSettings CalibrationPanel::calibrationParameters() const {
    MultipointSettings parameters;
    // No unit chosen is passed on as its own code instead of converting missing item data to 0.
    parameters.unitCode = loadingSensorUnit_->currentIndex() < 0
                              ? kNoUnitCode
                              : static_cast<std::uint8_t>(loadingSensorUnit_->currentData().toInt());
    parameters.range = loadingSensorRange_->value();
    const ChannelDescriptor* channel = controller_->selectedChannel();
    // Fixed at 0 for other inputs, so that the frequency box cannot make their parameters look
    // changed in sameParameters.
    parameters.referenceFrequencyHz =
        channel && channel->input == InputKind::iepe ? calibrationReferenceFrequency_->value() : 0.0;
    return parameters;
}

// True when each row has its reading and, for a bridge with the natural zero ticked, that zero has
// been taken too. An empty table is not complete.
bool CalibrationPanel::isCaptureComplete() const {
    const bool allCaptured = !pointRows_.empty() && std::all_of(pointRows_.begin(), pointRows_.end(),
                                                                [](const auto& point) { return point.has_value(); });
    if (!allCaptured) {
        return false;
    }
    const ChannelDescriptor* channel = controller_->selectedChannel();
    if ((channel && channel->input != InputKind::bridge) || !useNaturalZero_->isChecked()) {
        return true;
    }
    return naturalZero_.has_value();
}

// An empty unitText means the unit chosen on the loading tab; showSavedCalibration passes the unit
// stored with the curve. A null channel gets the bridge headers.
void CalibrationPanel::setPointTableHeaders(const ChannelDescriptor* channel, const QString& unitText) {
    const QString unit = unitText.isEmpty() ? QString::fromStdString(unitSymbol(calibrationParameters().unitCode))
                                            : unitText;
    const InputKind kind = channel ? channel->input : InputKind::bridge;
    QStringList headers;
    if (kind == InputKind::voltage) {
        // The channel cannot be null here, because null was mapped to the bridge kind above.
        headers = {tr("标定点"), voltageReferenceHeader(*channel).arg(unit), tr("实测电压均值（V）"), tr("噪声 σ（V）"),
                   tr("样本数 / 状态")};
    } else if (kind == InputKind::iepe) {
        // IEPE gives the two reading columns another meaning: the AC RMS, which commitCalibration
        // takes as the measured value, and the DC component.
        headers = {tr("标定点"), tr("参考 RMS（%1）").arg(unit), tr("实测交流电压（V RMS）"), tr("直流分量（V）"),
                   tr("样本数 / 状态")};
    } else {
        const bool real = controller_->realDevices();
        headers = {tr("方向 / 加载点"), unit.isEmpty() ? tr("目标载荷") : tr("目标载荷（") + unit + tr("）"),
                   real ? tr("校准电压均值（µV）") : tr("ADC 原始码均值"),
                   real ? tr("噪声 σ（µV）") : tr("噪声 σ（count）"), tr("样本数 / 状态")};
    }
    calibrationPoints_->setHorizontalHeaderLabels(headers);
}

// Checks the inputs, saves changed parameters and sets up the simulated source before touching the
// rows, so a return on the way leaves the existing table in place.
void CalibrationPanel::generatePointTable() {
    const ChannelDescriptor* selected = controller_->selectedChannel();
    if (!selected || !generateCalibration_->isEnabled()) {
        return;
    }
    // The controller calls below may rebuild its channel list.
    const ChannelDescriptor channel = *selected;
    const InputKind kind = channel.input;
    // A voltage table needs a known input limit, an input calibration revision and a lower limit
    // below the upper one; equal limits are refused.
    if (kind == InputKind::voltage &&
        (!channel.voltageLimit || channel.inputCalibrationRevision.empty() ||
         negativeCalibrationCapacity_->value() >= positiveCalibrationCapacity_->value())) {
        showLoadingStatus(tr("请检查电压输入量程和参考范围，下限必须小于上限。"));
        return;
    }
    if (!sameParameters(calibrationParameters(), savedParameters_)) {
        saveTableParameters();
        // saveTableParameters reports no result, so parameters that still differ mean that the
        // save did not go through.
        if (!sameParameters(calibrationParameters(), savedParameters_)) {
            return;
        }
    }
    if (kind == InputKind::iepe && controller_->simulatedIepe() &&
        !controller_->setSimulatedIepe(simulatedCalibrationIepeRms_->value(), calibrationReferenceFrequency_->value())) {
        return;
    }

    // Filling the cells must not look like edits made by the user.
    const QSignalBlocker blockTable(calibrationPoints_);
    // A natural zero may be taken before the table exists: it belongs to the
    // channel's input as it is, not to a table, and stays for the new one.
    const bool naturalZeroKept = naturalZero_.has_value();
    // Cleared even if the parameters were saved a moment ago: a bridge has to save them again once
    // its points are captured.
    parametersSaved_ = false;
    captureRow_ = -1;
    const int perDirection = calibrationPointCount_->value();
    const bool bridge = kind != InputKind::iepe && kind != InputKind::voltage;
    // Both directions share the zero row. With 5 points per direction that makes 9 rows: 0 is the
    // zero, 1 to 4 run forward and 5 to 8 in reverse.
    const int rows = bridge && calibrationBothDirections_->isChecked() ? 2 * perDirection - 1 : perDirection;
    // Kept at the same length as the table, as commitCalibration uses one index for both.
    pointRows_.assign(static_cast<std::size_t>(rows), std::nullopt);
    // A new bridge or voltage table counts as unsaved work from the start, which makes
    // onSensorTypeChanged refuse another type; a new IEPE table does not yet.
    sessionDirty_ = kind != InputKind::iepe;
    // Records the rate, gain and wiring that the channel had when this table was made.
    tableRate_ = InputConfiguration{channel.rate, channel.gain, channel.sixWire};
    calibrationPoints_->setRowCount(rows);
    setPointTableHeaders(&channel, QString());
    for (int row = 0; row < rows; ++row) {
        fillPointRow(row, perDirection, kind);
    }
    calibrationPoints_->setCurrentCell(0, kLabelColumn);
    showLoadingStatus(naturalZeroKept ? tr("%1已保留此前采集的自然零点。").arg(sessionStartText(&channel))
                                                : sessionStartText(&channel));
    refresh();
}

// Fills one row with its label, target and empty readings. The limits mean different things by
// kind: voltage runs from lower to upper, IEPE uses the upper one alone, and a bridge treats both
// as load magnitudes.
void CalibrationPanel::fillPointRow(int row, int perDirection, InputKind kind) {
    const double upper = positiveCalibrationCapacity_->value();
    const double lower = negativeCalibrationCapacity_->value();
    QString label;
    QString target;
    if (kind == InputKind::voltage) {
        label = QString::number(row + 1);
        target = QString::number(voltageTarget(row, perDirection, lower, upper), 'f', 3);
    } else if (kind == InputKind::iepe) {
        label = QString::number(row + 1);
        // Starts one step above zero, so there is no zero row: an upper value of 10 with 5 points
        // gives 2, 4, 6, 8 and 10.
        target = QString::number(upper * (row + 1) / perDirection, 'g', 9);
    } else {
        const int decimals = calibrationDecimals_->value();
        const double steps = perDirection - 1;
        if (row < perDirection) {
            label = row == 0 ? (calibrationBothDirections_->isChecked() ? tr("共用零点（正 / 反）") : tr("零加载点"))
                             : tr("正向 ") + QString::number(row);
            // With a capacity of 100 and 5 points, rows 0 to 4 give 0, 25, 50, 75 and 100.
            target = QString::number(upper * row / steps, 'f', decimals);
        } else {
            // Counts from 1, since the zero is shared. With 5 points and a reverse capacity of
            // 100, row 5 is step 1 at -25 and row 8 is step 4 at -100.
            const int step = row + 1 - perDirection;
            label = tr("反向 ") + QString::number(step);
            target = QString::number(-(lower * step / steps), 'f', decimals);
        }
    }
    calibrationPoints_->setItem(row, kLabelColumn, readOnlyItem(label));
    // Left editable, and commitCalibration reads this text back, so the load actually applied can
    // be typed in.
    calibrationPoints_->setItem(row, kTargetColumn, new QTableWidgetItem(target));
    calibrationPoints_->setItem(row, kMeanColumn, readOnlyItem(kNoReading));
    calibrationPoints_->setItem(row, kNoiseColumn, readOnlyItem(kNoReading));
    calibrationPoints_->setItem(row, kStatusColumn, readOnlyItem(tr("待采集")));
}

// What to do next once the table is there.
QString CalibrationPanel::sessionStartText(const ChannelDescriptor* channel) const {
    // The channel must not be null; generatePointTable passes its own copy.
    switch (channel->input) {
    case InputKind::voltage: return tr("开始预览后逐点采集稳定电压。采齐后停止预览，再保存标定。");
    case InputKind::iepe: return tr("开始标定预览，按表逐点施加稳定的参考 RMS。采齐后停止预览，再保存标定。");
    default:
        return controller_->realDevices()
                   ? tr("稳定后采集固件校准电压。设备需具备斩波开、关两组电气表，加载曲线可用于各采样档。")
                   : tr("先开始预览。按表中载荷逐点加载，稳定后点击采集或按 Enter；每点采集约 1 秒的原始数据。");
    }
}

// Forgets the whole session, including the natural zero that generatePointTable would keep, and
// then asks for new table settings.
void CalibrationPanel::resetCalibrationSession() {
    captureRow_ = -1;
    pointRows_.clear();
    tableRate_.reset();
    naturalZero_.reset();
    parametersSaved_ = false;
    sessionDirty_ = false;
    calibrationPoints_->setRowCount(0);
    const ChannelDescriptor* channel = controller_->selectedChannel();
    // With no channel selected, the headers stay as they are.
    if (channel) {
        setPointTableHeaders(channel, QString());
    }
    const InputKind kind = channel ? channel->input : InputKind::bridge;
    showLoadingStatus(kind == InputKind::voltage ? tr("请设置参考范围和点数，再生成标定点表。")
                                : kind == InputKind::iepe  ? tr("请设置单位、量程、参考频率和点数，再生成标定点表。")
                                                           : tr("请设置加载点数、方向和满量程，再生成加载点表。"));
    refresh();
}

} // namespace tovrin::desktop
