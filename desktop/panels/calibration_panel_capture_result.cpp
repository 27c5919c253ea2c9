// Following a capture: its progress in the table, and its result, judged
// and taken over once, at the first refresh that shows it.

#include "desktop/panels/calibration_panel.h"

#include "core/runtime_text.h"
#include "core/sample_flags.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/calibration_point_columns.h"

#include <QBrush>
#include <QColor>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>

namespace tovrin::desktop {

namespace {

// Writes text and colour of one cell. A cell without an item is skipped, and an empty variant as
// colour restores the default.
void setCell(QTableWidget* table, int row, int column, const QString& text, const QVariant& colour) {
    if (QTableWidgetItem* cell = table->item(row, column)) {
        cell->setText(text);
        cell->setData(Qt::ForegroundRole, colour);
    }
}

} // namespace

// Waits while the snapshot belongs to another capture or the capture is still active, and hands a
// finished one to takeCaptureResult. captureRow_ stays set as long as it waits, so the next call
// looks again.
void CalibrationPanel::followCapture() {
    if (captureRow_ == -1) {
        return;
    }
    const AcquisitionSnapshot& snapshot = controller_->snapshot();
    const CalibrationCaptureResult& capture = snapshot.capture;
    // The controller keeps its last snapshot while the engine builds a
    // display setting just changed: until a new one comes, what it shows is
    // the previous capture's.
    if (capture.number != captureNumber_) {
        return;
    }
    if (capture.active) {
        // The natural zero, row -2, has no place in the table and so shows no progress there.
        if (captureRow_ >= 0 && captureRow_ < calibrationPoints_->rowCount()) {
            const QSignalBlocker blockTable(calibrationPoints_);
            QTableWidgetItem* cell = calibrationPoints_->item(captureRow_, kStatusColumn);
            const QString progress = tr("采集中 %1 / %2").arg(capture.count).arg(capture.target);
            // Refreshes can come more often than the count changes; an unchanged text is not
            // written again, which spares the table a repaint.
            if (cell && cell->text() != progress) {
                cell->setText(progress);
            }
        }
        return;
    }
    // Neither active, complete nor explained by a message: there is nothing to judge yet, so the
    // capture stays pending.
    if (!capture.complete && snapshot.captureMessage.empty()) {
        return;
    }
    // The values are copied out of the snapshot because an accepted point is kept in pointRows_
    // long after the snapshot has been replaced.
    CapturedPoint result;
    result.active = capture.active;
    result.complete = capture.complete;
    result.sampleCount = capture.count;
    result.targetCount = capture.target;
    result.mean = capture.mean;
    result.standardDeviation = capture.standardDeviation;
    result.flags = capture.flags;
    result.message = QString::fromStdString(snapshot.captureMessage);
    takeCaptureResult(result);
}

void CalibrationPanel::takeCaptureResult(const CapturedPoint& result) {
    const int row = captureRow_;
    // Cleared before anything is judged: whichever way the method returns, the result is taken
    // only once and a new capture can start.
    captureRow_ = -1;
    const ChannelDescriptor* channel = controller_->selectedChannel();
    const bool iepe = channel && channel->input == InputKind::iepe;
    const bool voltageInput = iepe || (channel && channel->input == InputKind::voltage);
    // For IEPE the standard deviation is the reading itself: the spread around the mean is the RMS
    // of the AC part. Zero therefore means that no signal was there.
    const bool noAc = iepe && result.standardDeviation <= 0.0;
    const bool flagged = (result.flags & (SampleFlags::deviceInvalid | SampleFlags::gap)) != 0;
    // Decides the colour of the row only; the returns further down test the same causes one by
    // one. An incomplete result comes from followCapture only with a message, so the message test
    // covers it.
    const bool accepted = result.complete && result.message.isEmpty() && !flagged && !noAc;
    const QString message = translateRuntimeText(result.message);

    if (row >= 0 && row < calibrationPoints_->rowCount()) {
        const QSignalBlocker blockTable(calibrationPoints_);
        const int decimals = voltageInput ? 6 : 3;
        // Without samples both numbers mean nothing, so the cells show kNoReading instead of a
        // zero that looks measured.
        const bool sampled = result.sampleCount != 0;
        // IEPE swaps the two columns: an RMS of 0.25 V on an offset of 0.002 V shows 0.250000 as
        // the mean and 0.002000 as the noise. The stored point keeps its fields unswapped.
        const double shownMean = iepe ? result.standardDeviation : result.mean;
        const double shownNoise = iepe ? result.mean : result.standardDeviation;
        // The first cause that applies is named: a message before the flags, and a device alarm
        // before a gap when both flags are set.
        const QString verdict = !message.isEmpty()                      ? message
                                : (result.flags & SampleFlags::deviceInvalid) != 0      ? tr("报警，未接受")
                                : (result.flags & SampleFlags::gap) != 0 ? tr("丢帧，未接受")
                                : noAc                                  ? tr("无交流信号，未接受")
                                                                        : tr("已采集");
        const QVariant colour = accepted ? QVariant() : QVariant(QBrush(QColor(kRefusedReadingColour)));
        setCell(calibrationPoints_, row, kMeanColumn, sampled ? QString::number(shownMean, 'f', decimals) : kNoReading,
                colour);
        setCell(calibrationPoints_, row, kNoiseColumn,
                sampled ? QString::number(shownNoise, 'f', decimals) : kNoReading, colour);
        setCell(calibrationPoints_, row, kStatusColumn, QString::number(result.sampleCount) + QStringLiteral(" / ") + verdict,
                colour);
    }

    // A refused point is not stored, and since startPointCapture emptied the row's entry, the row
    // counts as not captured.
    if (!message.isEmpty() || flagged) {
        showLoadingStatus(message.isEmpty()
                                        ? tr("采集窗口有测量条件报警或丢帧，该点未接受；请排除异常后重新采集。")
                                        : message);
        return;
    }
    if (noAc) {
        showLoadingStatus(tr("未测到交流信号。请施加参考信号后重新采集该点。"));
        return;
    }
    // The natural zero goes to naturalZero_ rather than into a row: µV on real devices, raw counts
    // otherwise.
    if (row == -2) {
        naturalZero_ = result.mean;
        showLoadingStatus(tr("自然零点已采集：") + QString::number(result.mean, 'f', 3) +
                                    (controller_->realDevices() ? QStringLiteral(" µV") : QStringLiteral(" count")));
        return;
    }
    // The table can have become shorter since the capture began; a result whose row is gone is
    // dropped.
    if (row < 0 || row >= static_cast<int>(pointRows_.size())) {
        return;
    }
    pointRows_[static_cast<std::size_t>(row)] = result;
    sessionDirty_ = true;
    // Moves on to the next row so that the next Enter captures the next point. After the last row
    // the selection stays where it is.
    if (row + 1 < calibrationPoints_->rowCount()) {
        calibrationPoints_->setCurrentCell(row + 1, 0);
    }
    // Asked after the point is stored, so that the point just taken counts.
    const bool complete = isCaptureComplete();
    if (voltageInput) {
        showLoadingStatus(complete ? tr("标定点已齐。停止预览后可保存标定。")
                                             : tr("该点已采集，请调整到下一个参考值。"));
    } else {
        showLoadingStatus(complete ? tr("加载点已齐；检查表格后保存参数，再保存标定。")
                                             : tr("该点已采集，请施加下一加载点的载荷。"));
    }
}

} // namespace tovrin::desktop
