#pragma once

// The calibration workspace page. For the controller's selected channel it
// offers two ways of turning readings into engineering values, one per tab of
// "calibrationModes": tab 0 the nameplate sensitivity conversion (hosting the
// main window's nameplate editor, with the sensor type, serial number and
// TEDS card), tab 1 the multi-point calibration (a point table generated from
// parameters, each point captured from the live acquisition, the curve saved
// through the controller). The panel keeps only the state of one calibration
// session; every capture, save, load and conversion is the controller's.
//
// The class is spread over files by concern:
//   calibration_panel.cpp            construction, busy state, tab choice
//   calibration_panel_forms.cpp      cards, form rows, label alignment
//   calibration_panel_nameplate_tab.cpp, calibration_panel_loading_tab.cpp
//                                    the widget trees of the two tabs
//   calibration_panel_wiring.cpp     the connections of the constructor
//   calibration_panel_theme.cpp      applyTheme and the label styles
//   calibration_panel_table.cpp      the point table: generation, headers, reset
//   calibration_panel_saving.cpp     saving parameters and curves, recall
//   calibration_panel_serial.cpp     the serial-number drafts and their saving
//   calibration_panel_capture.cpp    the capture start and the Enter key
//   calibration_panel_sensor_type.cpp  the two sensor-type selectors
//   calibration_panel_ranges.cpp     the range editors and the width reflow
//   calibration_panel_badges.cpp     the active-method tab badges
//   calibration_panel_method.cpp     adapting the widgets to the channel
//   calibration_panel_refresh.cpp    the refresh: enable rules, tool tips, active method
//   calibration_panel_capture_result.cpp  a finished capture taken into the table
//   calibration_panel_teds.cpp       the TEDS card texts
//   calibration_panel_live.cpp       the live reading

#include "core/channel_descriptor.h"
#include "core/data_source.h"
#include "desktop/controller/multipoint_settings.h"
#include "desktop/panels/calibration_method.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QVBoxLayout;

namespace tovrin::desktop {

class CompactMethodTabWidget;
class Controller;
class FlowLayout;
class ScopedConnection;

// One captured calibration point, as the acquisition snapshot reported it.
struct CapturedPoint {
    bool active = false;
    bool complete = false;
    std::uint64_t sampleCount = 0;
    std::uint64_t targetCount = 0;
    double mean = 0.0;
    double standardDeviation = 0.0; // population; for IEPE the AC RMS
    std::uint32_t flags = 0;        // bit 0 measurement-condition alarm, bit 1 lost frames
    QString message;                // why the capture was refused or timed out
};

class CalibrationPanel : public QWidget {
    Q_OBJECT

public:
    // host: the nameplate editor shown on tab 0 (may be null); layout: where
    // the button "applyNameplateScale" goes, at index 2 (null: at the bottom
    // of the card "nameplateFields").
    CalibrationPanel(Controller* controller, QWidget* host, QWidget* parent, FlowLayout* layout = nullptr);
    ~CalibrationPanel() override;

    // Restyles the cards, the TEDS labels and the tab badges for the current theme.
    void applyTheme();
    // Brings texts, enable states and readings up to date and takes over a
    // finished point capture. Runs on every controller update.
    void refresh();
    // Adapts the method widgets to the selected channel.
    void updateMethodUi();
    // Tab 1 while a session or capture is under way or the channel runs on a
    // multi-point curve, else tab 0.
    void selectMethodTabForChannel();
    // A session holds unsaved captures or edits, or a capture is pending: the
    // window refuses channel switches meanwhile.
    bool isBusy() const;
    // The window's nameplate editor holds unsaved edits for the channel;
    // refreshes only when the value changes.
    void setNameplateDraftPending(bool pending);

    // The point table session.
    void generatePointTable();
    void saveTableParameters();
    void commitCalibration();
    void showSavedCalibration();
    void resetCalibrationSession();
    void saveSensorSerial();

    // Starts capturing the selected table row, or the natural zero.
    void startPointCapture(bool naturalZero);

    // The sensor serial-number drafts of the selected channel.
    bool hasSerialDraft() const;
    // Empty without a draft or when the draft is not a decimal number below
    // 2^32; 0 for an empty draft (clears the serial number).
    std::optional<std::uint32_t> serialDraftValue() const;
    void syncSerialEditors();
    void discardSerialDraft();

    void refreshSensorTypeSelectors();
    void updateRangeEditors();

    // Every table row captured, and the natural zero where it is used.
    bool isCaptureComplete() const;
    // The five header texts of the point table for the channel's method; an
    // empty unit text takes the symbol of the chosen unit.
    void setPointTableHeaders(const ChannelDescriptor* channel, const QString& unitText);
    // The unit, range and (IEPE) reference frequency in the editors.
    MultipointSettings calibrationParameters() const;

    // The Enter key captures the selected point (installed on the application).
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void sensorSerialDraftChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct CalibrationPanelProbe; // tests only

    // calibration_panel_forms.cpp
    QComboBox* addSensorTypeRow(QFormLayout* form, const QString& objectName);
    QLineEdit* addSensorSerialRow(QFormLayout* form, const QString& objectName, QWidget* trailing);
    void alignLabelsWithHost(QFormLayout* form);

    // calibration_panel_nameplate_tab.cpp, calibration_panel_loading_tab.cpp
    QWidget* buildNameplateTab(FlowLayout* buttonLayout);
    QWidget* buildTedsCard();
    QWidget* buildLoadingTab();
    void buildLoadingForm(QFormLayout* form);
    QWidget* buildPointsCard();

    // calibration_panel_wiring.cpp
    void connectSignals();
    void onCalibrationParametersEdited();
    void onTargetEdited(int row, int column);
    // While it lives, the controller's messages also go to "calibrationStatus",
    // as a line of the tab the user acted on.
    [[nodiscard]] ScopedConnection routeMessagesToStatus();
    // The status line speaks for one tab and shows only under it; the
    // panel's own texts are all about the multi-point tab.
    void showStatus(const QString& text, int tab);
    void showLoadingStatus(const QString& text);
    void showStatusForCurrentTab();

    // calibration_panel_theme.cpp
    void applyLabelStyles();

    // calibration_panel_table.cpp
    const ChannelDescriptor* selectedPhysical() const;
    void fillPointRow(int row, int pointsPerDirection, InputKind kind);
    QString sessionStartText(const ChannelDescriptor* channel) const;

    // calibration_panel_sensor_type.cpp
    void onSensorTypeChanged(QComboBox* selector);
    // calibration_panel_serial.cpp
    void onSerialTextEdited(const QString& text);

    // calibration_panel_badges.cpp
    void updateActiveMethodBadges(bool nameplateActive, bool multipointActive);

    // calibration_panel_refresh.cpp: what one refresh decides by, read once.
    struct RefreshFacts {
        const ChannelDescriptor* channel = nullptr; // the selection, calculated or not
        bool bridge = false;                        // the physical input kinds
        bool iepe = false;
        bool voltage = false;
        bool kindOk = false;
        bool paramsValid = false; // unit and range of the editors usable
        bool prereq = false;      // a calibrated voltage input; a bridge without a serial draft
        bool ready = false;
        bool idle = false;
        bool recording = false;
        bool running = false;
        bool taskActive = false;
        bool capturing = false;
        bool free = false; // idle, no session, no capture
        bool ivGate = false;
        bool complete = false;
        bool bridgeSettingsUsable = false;
        bool real = false;
    };
    RefreshFacts refreshFacts() const;
    void applyEnableRules(const RefreshFacts& facts);
    void applyToolTips(const RefreshFacts& facts);
    // Returns whether a multi-point curve is the channel's scale.
    bool showActiveMethod(const RefreshFacts& facts);
    void showIepeStep(const RefreshFacts& facts, bool multipointActive);
    // calibration_panel_capture_result.cpp
    void followCapture();
    void takeCaptureResult(const CapturedPoint& result);
    // calibration_panel_teds.cpp
    void refreshTedsCard(const RefreshFacts& facts);
    // calibration_panel_live.cpp
    void showLiveReading(const RefreshFacts& facts);
    // calibration_panel_method.cpp
    void applyMethodVisibility(CalibrationMethod method);
    void applyMethodTexts(CalibrationMethod method);
    void setUpSimulatedInputs(CalibrationMethod method, const ChannelDescriptor& channel);
    void restoreMethodParameters(CalibrationMethod method, const ChannelDescriptor& channel);
    void markRowsForRecapture(CalibrationMethod method, const ChannelDescriptor& channel);
    QString scaleMethodText(CalibrationMethod method, const ChannelDescriptor& channel) const;

    Controller* controller_;
    CompactMethodTabWidget* methodTabs_ = nullptr;
    QBoxLayout* nameplateRow_ = nullptr;
    QBoxLayout* loadingRow_ = nullptr;
    QBoxLayout* actionRow_ = nullptr;
    QLabel* headerLabel_ = nullptr;
    QLabel* scaleMethodInfo_ = nullptr;
    QLabel* tedsBindingBanner_ = nullptr;
    QLabel* tedsInfoLabel_ = nullptr;
    QLabel* tedsRawInfoLabel_ = nullptr;
    QLabel* calibrationLiveReading_ = nullptr;
    QLabel* calibrationStatus_ = nullptr;
    int statusTab_ = 1; // the multi-point tab
    QLabel* calibrationStorageHint_ = nullptr;
    QWidget* tedsCard_ = nullptr;
    QPushButton* readTedsButton_ = nullptr;
    QPushButton* clearTedsButton_ = nullptr;
    QPushButton* toggleTedsRawButton_ = nullptr;
    bool tedsRawShown_ = false;
    QLabel* loadingCalibrationMethod_ = nullptr;
    QLabel* loadingCalibrationExplanation_ = nullptr;
    QLabel* shuntNote_ = nullptr;
    QLabel* loadingCalibrationStep_ = nullptr;
    QSpinBox* calibrationPointCount_ = nullptr;
    QString pointCountTip_; // what the point count means for the method shown
    QSpinBox* calibrationDecimals_ = nullptr;
    QDoubleSpinBox* positiveCalibrationCapacity_ = nullptr;
    QDoubleSpinBox* negativeCalibrationCapacity_ = nullptr;
    QDoubleSpinBox* loadingSensorRange_ = nullptr;
    QDoubleSpinBox* calibrationReferenceFrequency_ = nullptr;
    QDoubleSpinBox* simulatedCalibrationVoltage_ = nullptr;
    QDoubleSpinBox* simulatedCalibrationIepeRms_ = nullptr;
    QWidget* simulatedAcRow_ = nullptr;
    QFormLayout* loadingForm_ = nullptr;
    QCheckBox* calibrationBothDirections_ = nullptr;
    QCheckBox* useNaturalZero_ = nullptr;
    QTableWidget* calibrationPoints_ = nullptr;
    QWidget* loadingPointsCard_ = nullptr;
    QWidget* loadingSensorUnitField_ = nullptr;
    MultipointSettings savedParameters_{255, 0.0, 0.0};
    QPushButton* generateCalibration_ = nullptr;
    QPushButton* calibrationPreview_ = nullptr;
    QPushButton* captureCalibrationPoint_ = nullptr;
    QPushButton* captureNaturalZero_ = nullptr;
    QPushButton* saveCalibrationParameters_ = nullptr;
    QPushButton* saveLoadingCalibration_ = nullptr;
    QPushButton* recallLoadingCalibration_ = nullptr;
    QPushButton* cancelCalibration_ = nullptr;
    std::vector<std::optional<CapturedPoint>> pointRows_;
    std::optional<double> naturalZero_;
    int captureRow_ = -1; // -1 none, -2 the natural zero
    // The engine's number of the pending capture: a result that carries
    // another number (an earlier capture's, shown by a snapshot the
    // controller kept) is not this capture's.
    std::uint64_t captureNumber_ = 0;
    bool parametersSaved_ = false;
    std::string methodContextKey_;
    std::optional<InputConfiguration> tableRate_; // only its rate is compared
    QPushButton* applyNameplateScale_ = nullptr;
    QPushButton* enableLoadingCalibration_ = nullptr;
    QWidget* host_;
    QComboBox* nameplateSensorType_ = nullptr;
    QComboBox* loadingSensorType_ = nullptr;
    QComboBox* loadingSensorUnit_ = nullptr;
    struct SensorTypeKey {
        std::string channelId;
        std::uint8_t measurementType = 0;
        friend bool operator==(const SensorTypeKey&, const SensorTypeKey&) = default;
    };
    std::optional<SensorTypeKey> sensorTypeState_;
    QLineEdit* nameplateSensorSerial_ = nullptr;
    QLineEdit* loadingSensorSerial_ = nullptr;
    QPushButton* saveLoadingSensorSerial_ = nullptr;
    std::map<std::string, QString> serialDrafts_; // channel id -> typed, unsaved text
    bool sessionDirty_ = false;
    bool nameplateDraftPending_ = false;
    int badgeTab_ = -2; // the active tab the badge was drawn for; -1 none, -2 never
    bool badgeDark_ = false;

    // What the TEDS card's texts were last built from; rebuilt only on change.
    struct TedsCardSource {
        std::optional<vmt620::TedsReadResult> read;
        std::string channelId;
        std::string revision;
        std::string serial;
        bool multipoint = false;
        bool draftPending = false;
    };
    std::optional<TedsCardSource> tedsShownFrom_;
};

// Whether typing goes to the object: a line edit, spin box, combo box (or
// its open list), plain or rich text editor.
bool isTextInputWidget(const QObject* object);

} // namespace tovrin::desktop
