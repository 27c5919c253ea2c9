// Capturing a point: the start of a capture and the Enter key that starts it.

#include "desktop/panels/calibration_panel.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/calibration_point_columns.h"
#include "desktop/panels/compact_method_tabs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// Index of the multi-point tab in methodTabs_; the Enter key captures only while this tab is in
// front.
constexpr int kLoadingTab = 1;
constexpr double kCaptureSeconds = 1.0;
// An IEPE point averages at least this many periods of the reference tone.
constexpr double kIepeCapturePeriods = 10.0;

// Length of a capture in seconds. For IEPE it is ten periods of the reference tone, but never
// under one second: 4 Hz gives 10 / 4 = 2.5 s, while 100 Hz gives 0.1 s and is raised to 1 s. A
// frequency of zero makes the quotient infinite and falls back to one second, as does a missing
// channel.
double captureSeconds(const ChannelDescriptor* channel, double referenceFrequencyHz) {
    if (!channel || channel->input != InputKind::iepe) {
        return kCaptureSeconds;
    }
    const double periods = kIepeCapturePeriods / referenceFrequencyHz;
    return std::isfinite(periods) ? std::max(periods, kCaptureSeconds) : kCaptureSeconds;
}

// Shift and the keypad modifier are left out of the chords, so Shift+Enter and the Enter of the
// number pad count, while Ctrl, Alt or Meta with Enter does not.
bool isCaptureKey(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return enter && (key.modifiers() & chords) == Qt::NoModifier;
}

} // namespace

// True for widgets in which Enter belongs to the input itself. The popup list of a combo box is
// matched by class name because its class is private to Qt. Null gives false, so a focus widget
// can be passed without a test.
bool isTextInputWidget(const QObject* object) {
    if (!object) {
        return false;
    }
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QComboBox*>(object) || qobject_cast<const QPlainTextEdit*>(object) ||
           qobject_cast<const QTextEdit*>(object) || object->inherits("QComboBoxPrivateContainer");
}

// The controller is asked first: a refused start leaves the session as it
// was (no capture pending, the row's earlier point and cells kept) and only
// says so.
void CalibrationPanel::startPointCapture(bool naturalZero) {
    // captureRow_ is -1 with no capture pending, -2 for the natural zero and otherwise the table
    // row. One capture runs at a time; a second start is ignored without a message.
    if (captureRow_ != -1) {
        return;
    }
    int row = -2;
    if (!naturalZero) {
        row = calibrationPoints_->currentRow();
        // currentRow() is -1 when no cell is current, and pointRows_ is indexed with the row
        // further down, so both ends are checked before the controller is asked.
        if (row < 0 || row >= static_cast<int>(pointRows_.size())) {
            return;
        }
    }
    const ChannelDescriptor* channel = controller_->selectedChannel();
    const InputKind kind = channel ? channel->input : InputKind::bridge;
    const double seconds = captureSeconds(channel, calibrationReferenceFrequency_->value());
    if (!controller_->startCalibrationCapture(seconds)) {
        showLoadingStatus(tr("未能开始采集，请检查下方设备提示并重新开始预览。"));
        return;
    }
    captureRow_ = row;
    // followCapture compares this number with the snapshot's, so that a result left over from the
    // capture before is not taken for this one.
    captureNumber_ = controller_->startedCaptureNumber();
    // An IEPE start does not mark the session as changed here; takeCaptureResult does that when it
    // stores the point.
    if (kind != InputKind::iepe) {
        sessionDirty_ = true;
    }
    if (row >= 0) {
        // The earlier point goes as soon as the new capture has started. If the new one is then
        // refused, the row stays without a point.
        pointRows_[static_cast<std::size_t>(row)].reset();
        const QSignalBlocker blockTable(calibrationPoints_);
        for (const int column : {kMeanColumn, kNoiseColumn, kStatusColumn}) {
            if (QTableWidgetItem* cell = calibrationPoints_->item(row, column)) {
                cell->setText(column == kStatusColumn ? tr("准备采集…") : kNoReading);
                // An empty variant removes the colour a refused reading left on the cell.
                cell->setData(Qt::ForegroundRole, QVariant());
            }
        }
    }
    parametersSaved_ = false;
    showLoadingStatus(kind == InputKind::voltage ? tr("正在采集电压，请保持参考值稳定……")
                                : kind == InputKind::iepe  ? tr("正在采集交流 RMS，请保持参考幅值稳定……")
                                : controller_->realDevices() ? tr("正在采集固件校准电压，请保持载荷稳定……")
                                                             : tr("正在采集原始码，请保持载荷稳定……"));
    refresh();
}

// Installed on the application: it sees every event of the process, so
// anything but a key press goes on at once.
bool CalibrationPanel::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets the event go on to its receiver, true consumes it. The cheap tests come
    // first because this runs for each event of the application.
    if (event->type() != QEvent::KeyPress || !isVisible()) {
        return false;
    }
    if (!methodTabs_ || methodTabs_->currentIndex() != kLoadingTab) {
        return false;
    }
    // The button's enabled state governs the key as well, so the conditions for capturing need to
    // be kept in one place only.
    if (!captureCalibrationPoint_ || !captureCalibrationPoint_->isEnabled()) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!isCaptureKey(*key)) {
        return false;
    }
    // The filter also sees keys sent to objects that are not widgets, such as the native window;
    // those pass. So do the repeats of a held key, which would start one capture after another,
    // and keys meant for other windows.
    const auto* target = qobject_cast<const QWidget*>(watched);
    if (!target || key->isAutoRepeat() || target->window() != window()) {
        return false;
    }
    // The receiver, the application's focus widget and the focus widget this window remembers can
    // differ, so text input in any of the three keeps the key.
    if (isTextInputWidget(target) || isTextInputWidget(QApplication::focusWidget()) ||
        isTextInputWidget(window()->focusWidget())) {
        return false;
    }
    // The key is consumed even when the start is refused or no row is current, so it does not also
    // reach the focused widget.
    startPointCapture(false);
    return true;
}

} // namespace tovrin::desktop
