#pragma once

// The math-channel panel: the user composes calculated channels from the
// offered channels in a five-column table, with a formula card of channel
// chips, operator buttons and templates, checks them with the core's
// math-channel processor and hands them to the controller, which applies and
// stores them. The table is a working copy of the controller's definitions:
// every channel-list change reloads it.
//
// The class is spread over files by concern:
//   math_panel.cpp            the widget tree, the connections, the theme
//   math_panel_rows.cpp       reload, the rows, the editor kept in step with the table
//   math_panel_options.cpp    the offered channels and the table as definitions
//   math_panel_actions.cpp    add, delete, check, apply and the notice
//   math_panel_status.cpp     the refresh on every controller update
//   math_panel_palette.cpp    the chip palette
//   math_panel_insertion.cpp  the editable row, chips, operators and templates
// The operator and template tables live in math_formula_aids.h.

#include "core/math_channel_definition.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;

namespace tovrin {
struct AcquisitionSnapshot;
struct ChannelDescriptor;
} // namespace tovrin

namespace tovrin::desktop {

class Controller;

// One item a row's formula may refer to: an offered channel, or another row.
struct MathChannelOption {
    std::string channelId;
    QString token;      // what is written between the brackets
    QString unit;
    QString groupKey;   // equal keys: same clock and same sample rate
    QString groupTitle; // the caption of the group
    bool isMath = false; // another row of the table rather than a channel
};

// The options of one group key, in the order of the option list.
struct MathChannelOptionGroup {
    QString key;
    QString title; // the title of its first option
    std::vector<MathChannelOption> options;
};

class MathPanel : public QWidget {
    Q_OBJECT

public:
    // The controller is not owned and outlives the panel.
    explicit MathPanel(Controller* controller, QWidget* parent = nullptr);
    ~MathPanel() override;
    MathPanel(const MathPanel&) = delete;
    MathPanel& operator=(const MathPanel&) = delete;

    // Restyles what the current theme colours.
    void applyTheme();

private:
    friend struct MathPanelProbe; // the tests and the benchmark

    enum Column { EnabledColumn = 0, NameColumn, FormulaColumn, UnitColumn, StatusColumn, ColumnCount };
    // What the name cell carries besides the name: the id, the inputs x and y
    // (carried through unchanged) and the symbol map, symbol to channel id.
    enum Role { IdRole = Qt::UserRole, InputXRole, InputYRole, SymbolsRole };

    // math_panel.cpp
    void buildWidgets();
    QWidget* buildFormulaCard();
    void connectSignals();

    // math_panel_rows.cpp
    void reload();
    void appendRow(const MathChannelDefinition& definition);
    void syncEditor();
    void selectRow(int row);
    int currentEditableRow() const; // the current row, or -1
    void writeEditorTextIntoRow(const QString& text);
    void handleItemChanged(QTableWidgetItem* item);
    QString cellText(int row, int column) const;
    QString rowId(int row) const;
    QVariantMap rowSymbols(int row) const;
    void setRowSymbols(int row, const QVariantMap& symbols);
    // A new calculated channel named with the lowest number no row carries.
    MathChannelDefinition newDefinition(const QString& unit) const;

    // math_panel_options.cpp
    std::vector<ChannelDescriptor> offeredChannels() const;
    std::vector<MathChannelOption> channelOptions(int excludedRow) const;
    std::vector<MathChannelDefinition> definitionsFromTable() const;
    // The core's refusal of the definitions, translated; empty when valid.
    std::optional<QString> checkDefinitions(const std::vector<MathChannelDefinition>& definitions) const;

    // math_panel_actions.cpp
    void addChannel();
    void deleteChannel();
    void checkChannels();
    void applyChannels();
    void mirrorMessage(const QString& text);

    // math_panel_status.cpp
    void refreshStatus();
    void showEditable(bool idle);
    void refreshStatusColumn(const AcquisitionSnapshot& snapshot);
    QString noticeText(const std::string& notice);

    // math_panel_palette.cpp
    void rebuildChannelPalette();

    // math_panel_insertion.cpp
    QWidget* buildOperatorBar();
    // The row insertions edit; creates one on an empty table, with the given
    // unit or else the first offered channel's. -1 when nothing can be edited.
    int ensureEditableRow(const std::optional<QString>& newRowUnit = std::nullopt);
    void insertChannelToken(const QString& token, const std::string& channelId, const QString& unit);
    void insertOperator(const QString& before, const QString& after);
    void applyTemplate(int index);

    Controller* controller_;
    QTableWidget* table_ = nullptr;
    QFrame* formulaCard_ = nullptr;
    QLabel* editingLabel_ = nullptr;
    QLineEdit* formulaEditor_ = nullptr;
    QPushButton* clearFormula_ = nullptr;
    QWidget* channelPalette_ = nullptr;
    QVBoxLayout* paletteLayout_ = nullptr;
    QComboBox* templates_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    // Set while the panel itself writes into the table or the editor.
    bool updating_ = false;

    // What the status refresh enables exactly while the controller is idle:
    // the table, the formula card, the template selector and the add,
    // delete, check and apply buttons.
    std::array<QWidget*, 7> editingControls_{};
    // Live notices as shown, so that a notice standing for many ticks is
    // translated once.
    std::unordered_map<std::string, QString> noticeTexts_;
};

} // namespace tovrin::desktop
