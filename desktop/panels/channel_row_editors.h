#pragma once

// The editors in the rows of the channel configuration table: measurement
// type or bridge type, input range, excitation, physical quantity, sample
// rate, low-pass and the calibration button, each an index widget of its
// cell. A change goes to the controller at once; when the controller
// refuses it (or an unfinished calibration bars it) the table is rebuilt,
// which puts the editor back to the channel's real state.
//
// The editors are held per row and updated in place until the table's
// model is reset, which removes them all; the next update creates them for
// the new rows. Dialogs (custom quantity, low-pass) open on the next turn of
// the event loop, keyed by the channel id, so that no editor is on the call
// stack while a channel-list change may remove it.
//
//   channel_row_editors.cpp           creating and updating the editors
//   channel_row_editors_handlers.cpp  what a change does

#include "desktop/panels/calibration_access.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableView;

namespace tovrin {
struct ChannelDescriptor;
}

namespace tovrin::desktop {

class ChannelModel;
class Controller;

class ChannelRowEditors : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> rebuild;                            // the whole table rebuild
        std::function<void(const QString&)> notice;               // a status-bar notice
        std::function<void(const std::string&)> openCalibration; // the calibration of a channel
    };

    ChannelRowEditors(Controller& controller, QTableView* table, ChannelModel* model, QObject* parent);
    ~ChannelRowEditors() override;

    void setCallbacks(Callbacks callbacks);
    // Not owned; null: no calibration page.
    void setCalibration(CalibrationAccess* calibration);

    // What columns 7 and 8 ask for to show every rate and low-pass text,
    // and what the quantity (5) and calibration (11) editors need to show
    // their current text (0 without such editors).
    struct ColumnWidths {
        int rate = 0;
        int lowPass = 0;
        int quantity = 0;
        int calibration = 0;
    };
    // Shows column 4 only where a channel has an excitation, then creates or
    // updates the editors of every measured channel's row.
    ColumnWidths update();
    // Before a model reset: every editor hidden, taken out of its cell and
    // deleted once control is back in the event loop.
    void removeAll();
    // The enable rule of every editor (set only when it changes).
    void applyEnableRules(bool idle, const std::string& selectedId, bool calibrationBusy);

private:
    struct Row {
        std::string channelId;
        QPointer<QComboBox> inputMode;  // column 2, switchable inputs
        QPointer<QComboBox> bridgeType; // column 2, bridges with a choice
        QPointer<QComboBox> range;      // column 3
        QPointer<QComboBox> excitation; // column 4
        QPointer<QComboBox> quantity;   // column 5
        QPointer<QComboBox> rate;       // column 7
        QPointer<QPushButton> lowPass;  // column 8
        QPointer<QPushButton> calibration; // column 11
    };

    CalibrationAccess& calibration() const;
    void rebuild();

    // channel_row_editors.cpp
    QComboBox* comboIn(QPointer<QComboBox>& slot, int row, int column, const char* namePattern,
                       const QString& accessibleName, bool& created);
    QPushButton* buttonIn(QPointer<QPushButton>& slot, int row, int column, const char* namePattern, bool& created);
    void updateMeasurementType(int row, Row& editors, const ChannelDescriptor& channel);
    void updateRange(int row, Row& editors, const ChannelDescriptor& channel);
    void updateExcitation(int row, Row& editors, const ChannelDescriptor& channel);
    void updateQuantity(int row, Row& editors, const ChannelDescriptor& channel, ColumnWidths& widths);
    void updateRate(int row, Row& editors, const ChannelDescriptor& channel, ColumnWidths& widths);
    void updateLowPass(int row, Row& editors, const ChannelDescriptor& channel, ColumnWidths& widths);
    void updateCalibrationButton(int row, Row& editors, const ChannelDescriptor& channel, ColumnWidths& widths);

    // channel_row_editors_handlers.cpp
    void measurementTypeChosen(const std::string& channelId, int type);
    // Bridge type, range and excitation: the change runs only for a channel
    // still listed whose calibration is not under way.
    void inputSettingChosen(const std::string& channelId, const std::function<bool(const ChannelDescriptor&)>& change);
    void rateChosen(const std::string& channelId, int rateIndex);
    void quantityChosen(const std::string& channelId, const QString& category);
    void editCustomQuantity(const std::string& channelId);
    void editChannelLowPass(const std::string& channelId);
    const ChannelDescriptor* listedChannel(const std::string& channelId) const;

    Controller& controller_;
    QTableView* table_;
    ChannelModel* model_;
    Callbacks callbacks_;
    CalibrationAccess* calibration_ = nullptr;
    std::vector<Row> rows_; // by model row
};

} // namespace tovrin::desktop
