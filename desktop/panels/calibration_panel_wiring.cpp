// The connections the constructor makes, one per sender and signal.

#include "desktop/panels/calibration_panel.h"

#include "desktop/controller/controller.h"
#include "desktop/panels/compact_method_tabs.h"
#include "desktop/panels/scoped_connection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace tovrin::desktop {

// The tab index is read when a message arrives, not when the button was clicked, so the text goes
// to whichever tab is current by then. The caller must keep the returned object in a named local:
// a discarded temporary would be destroyed before the controller call it is meant to cover.
ScopedConnection CalibrationPanel::routeMessagesToStatus() {
    return ScopedConnection(connect(controller_, &Controller::message, calibrationStatus_,
                                    [this](const QString& text) { showStatus(text, methodTabs_->currentIndex()); }));
}

void CalibrationPanel::connectSignals() {
    connect(readTedsButton_, &QPushButton::clicked, this, [this] {
        {
            // The inner block destroys route before refresh() runs, so the route covers the
            // controller call alone.
            const ScopedConnection route = routeMessagesToStatus();
            controller_->readTedsNameplate();
        }
        refresh();
    });
    connect(clearTedsButton_, &QPushButton::clicked, this, [this] {
        {
            const ScopedConnection route = routeMessagesToStatus();
            controller_->restoreDeviceSensorParameters();
        }
        refresh();
    });
    connect(toggleTedsRawButton_, &QPushButton::clicked, this, [this] {
        tedsRawShown_ = !tedsRawShown_;
        refresh();
    });
    connect(applyNameplateScale_, &QPushButton::clicked, controller_, &Controller::enableSensitivityConversion);
    // The index is -1 once no tab is left; widget() then returns null and the layout step is
    // skipped. Activating the layout places the page's widgets at once instead of at the next
    // layout event.
    connect(methodTabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = methodTabs_->widget(index); page && page->layout()) {
            page->layout()->activate();
        }
        showStatusForCurrentTab();
    });
    connect(generateCalibration_, &QPushButton::clicked, this, &CalibrationPanel::generatePointTable);
    connect(calibrationPreview_, &QPushButton::clicked, this, [this] {
        // One button both starts and stops. The running state is read from the controller at the
        // click, so a run started or stopped elsewhere is respected.
        if (controller_->snapshot().running) {
            controller_->stopAcquisition();
        } else {
            controller_->startPreview();
        }
    });
    connect(captureCalibrationPoint_, &QPushButton::clicked, this, [this] { startPointCapture(false); });
    connect(captureNaturalZero_, &QPushButton::clicked, this, [this] { startPointCapture(true); });
    // These value signals also fire when code sets a new value, not only on user input. Code that
    // fills the editors must expect the handler to run, or block the signals.
    connect(loadingSensorUnit_, &QComboBox::currentIndexChanged, this, &CalibrationPanel::onCalibrationParametersEdited);
    connect(loadingSensorRange_, &QDoubleSpinBox::valueChanged, this, &CalibrationPanel::onCalibrationParametersEdited);
    connect(calibrationReferenceFrequency_, &QDoubleSpinBox::valueChanged, this,
            &CalibrationPanel::onCalibrationParametersEdited);
    connect(saveCalibrationParameters_, &QPushButton::clicked, this, &CalibrationPanel::saveTableParameters);
    connect(saveLoadingCalibration_, &QPushButton::clicked, this, &CalibrationPanel::commitCalibration);
    connect(recallLoadingCalibration_, &QPushButton::clicked, this, &CalibrationPanel::showSavedCalibration);
    connect(cancelCalibration_, &QPushButton::clicked, this, &CalibrationPanel::resetCalibrationSession);
    connect(calibrationBothDirections_, &QCheckBox::toggled, this, &CalibrationPanel::resetCalibrationSession);
    for (QDoubleSpinBox* capacity : {positiveCalibrationCapacity_, negativeCalibrationCapacity_}) {
        // A capacity change ends the session only once a table exists, whereas the direction box
        // and the point count reset it unconditionally.
        connect(capacity, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!pointRows_.empty()) {
                resetCalibrationSession();
            }
        });
    }
    connect(calibrationPointCount_, &QSpinBox::valueChanged, this, &CalibrationPanel::resetCalibrationSession);
    // Toggling the natural zero keeps the points but requires saving again. With rows present the
    // session becomes dirty; with none it is marked not dirty.
    connect(useNaturalZero_, &QCheckBox::toggled, this, [this] {
        parametersSaved_ = false;
        sessionDirty_ = !pointRows_.empty();
        refresh();
    });
    // The table emits this for a change to any cell, including one made by code, so
    // onTargetEdited() has to filter by column and row.
    connect(calibrationPoints_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { onTargetEdited(item->row(), item->column()); });
    connect(controller_, &Controller::channelsChanged, this, &CalibrationPanel::updateMethodUi);
    connect(controller_, &Controller::selectionChanged, this, &CalibrationPanel::updateMethodUi);
    connect(controller_, &Controller::updated, this, &CalibrationPanel::refresh);
    connect(saveLoadingSensorSerial_, &QPushButton::clicked, this, &CalibrationPanel::saveSensorSerial);
    connect(simulatedCalibrationVoltage_, &QDoubleSpinBox::valueChanged, controller_,
            &Controller::setSimulatedVoltage);
    // The reference frequency is read at the moment the RMS value changes, and both go to the
    // controller together.
    connect(simulatedCalibrationIepeRms_, &QDoubleSpinBox::valueChanged, this,
            [this](double rms) { controller_->setSimulatedIepe(rms, calibrationReferenceFrequency_->value()); });
    connect(enableLoadingCalibration_, &QPushButton::clicked, this, [this] {
        // No refresh() follows here, so the route may last until the lambda returns.
        const ScopedConnection route = routeMessagesToStatus();
        controller_->enableMultipointCalibration();
    });
}

// The unit, range or reference frequency changed. A table whose points are
// saved (or, for IEPE, not yet captured) holds targets in the old unit and
// range: saving it again would store those numbers under the new unit, so
// the session ends and the next table is generated in the new parameters.
// The editors are locked while captured points are unsaved.
void CalibrationPanel::onCalibrationParametersEdited() {
    // A captureRow_ of -1 means that no row is being captured. The reset runs before the two
    // updates below, so they work on the state it leaves.
    if (!sessionDirty_ && captureRow_ == -1 && !pointRows_.empty()) {
        resetCalibrationSession();
    }
    updateRangeEditors();
    refresh();
}

// A target typed into column 1 invalidates that row's capture.
void CalibrationPanel::onTargetEdited(int row, int column) {
    // The row is checked against pointRows_, not against the table: with 5 entries, rows 0 to 4
    // pass and row 5 is ignored.
    if (column != 1 || row < 0 || row >= static_cast<int>(pointRows_.size())) {
        return;
    }
    const ChannelDescriptor* channel = controller_->selectedChannel();
    // An IEPE target edit leaves sessionDirty_ as it was, which lets a later unit or range change
    // end a session without captures. With no channel selected the edit counts as unsaved work.
    if (!channel || channel->input != InputKind::iepe) {
        sessionDirty_ = true;
    }
    // The entry is reset in place, so the vector keeps its length and its indexes still match the
    // table rows.
    pointRows_[static_cast<std::size_t>(row)].reset();
    parametersSaved_ = false;
    refresh();
}

} // namespace tovrin::desktop
