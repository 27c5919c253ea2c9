// A calibration panel on the real controller: the controller runs on a bench
// instrument (simulated devices, or the instrument road through the probe)
// with a hand-driven clock, in a private home with its own settings and
// calibration archive. The host is a plain nameplate form with an action row,
// as the window hands in.
#pragma once

#include "calibration_bench.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/panels/calibration_panel.h"
#include "desktop/panels/flow_layout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::desktop {

// Reaches the session state the interface shows only indirectly.
struct CalibrationPanelProbe {
    static bool sessionDirty(const CalibrationPanel& p) { return p.sessionDirty_; }
    static void setSessionDirty(CalibrationPanel& p, bool dirty) { p.sessionDirty_ = dirty; }
    static int captureRow(const CalibrationPanel& p) { return p.captureRow_; }
    static void setCaptureRow(CalibrationPanel& p, int row) { p.captureRow_ = row; }
    static bool parametersSaved(const CalibrationPanel& p) { return p.parametersSaved_; }
    static const std::optional<double>& naturalZero(const CalibrationPanel& p) { return p.naturalZero_; }
    static void setNaturalZero(CalibrationPanel& p, std::optional<double> value) {
        p.naturalZero_ = value;
        p.refresh();
    }
    static const std::vector<std::optional<CapturedPoint>>& points(const CalibrationPanel& p) { return p.pointRows_; }
    // A point taken as the refresh takes an accepted capture.
    static void capture(CalibrationPanel& p, std::size_t row, double mean, double sigma = 0.5) {
        CapturedPoint point;
        point.complete = true;
        point.sampleCount = point.targetCount = 4800;
        point.mean = mean;
        point.standardDeviation = sigma;
        p.pointRows_.at(row) = point;
        p.sessionDirty_ = true;
        p.refresh();
    }
    static void setSerialDraft(CalibrationPanel& p, const std::string& channelId, const QString& text) {
        p.serialDrafts_[channelId] = text;
        p.refresh();
    }
    static void showActiveMethod(CalibrationPanel& p, bool nameplate, bool multipoint) {
        p.updateActiveMethodBadges(nameplate, multipoint);
    }
    static QBoxLayout* nameplateRow(const CalibrationPanel& p) { return p.nameplateRow_; }
    static QBoxLayout* loadingRow(const CalibrationPanel& p) { return p.loadingRow_; }
    static QBoxLayout* actionRow(const CalibrationPanel& p) { return p.actionRow_; }
    static QLabel* headerLabel(const CalibrationPanel& p) { return p.headerLabel_; }
    static QLabel* explanation(const CalibrationPanel& p) { return p.loadingCalibrationExplanation_; }
    static QLabel* shuntNote(const CalibrationPanel& p) { return p.shuntNote_; }
    static QFormLayout* loadingForm(const CalibrationPanel& p) { return p.loadingForm_; }
};

} // namespace tovrin::desktop

namespace testsupport {

// The nameplate editor the window hands in: a form and an action row.
struct NameplateHost {
    QWidget* widget = nullptr; // owned by the panel once built
    QFormLayout* form = nullptr;
    tovrin::desktop::FlowLayout* actions = nullptr;
};

inline NameplateHost makeNameplateHost(bool withForm = true) {
    NameplateHost host;
    host.widget = new QWidget;
    host.widget->setObjectName(QStringLiteral("nameplateSettings"));
    auto* layout = new QVBoxLayout(host.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    if (withForm) {
        host.form = new QFormLayout;
        host.form->addRow(QStringLiteral("传感器单位"), new QComboBox);
        host.form->addRow(QStringLiteral("满量程灵敏度（mV/V）"), new QDoubleSpinBox);
        layout->addLayout(host.form);
    } else {
        layout->addWidget(new QLabel(QStringLiteral("nameplate")));
    }
    auto* actionRow = new QWidget;
    host.actions = new tovrin::desktop::FlowLayout(actionRow, 6, 6);
    host.actions->addWidget(new QPushButton(QStringLiteral("保存铭牌参数")));
    host.actions->addWidget(new QPushButton(QStringLiteral("放弃修改")));
    host.actions->addWidget(new QLabel);
    layout->addWidget(actionRow);
    return host;
}

struct PanelOptions {
    bool real = false;       // the instrument road (bridge curves go into the instrument)
    bool actionRow = true;   // hand in the host's action row
    bool hostForm = true;    // the host holds a form
};

class PanelRig {
public:
    explicit PanelRig(std::vector<tovrin::ChannelDescriptor> channels, PanelOptions options = {})
        : home(), bench(std::move(channels), options.real), host(makeNameplateHost(options.hostForm)) {
        owned_ = std::make_unique<tovrin::desktop::CalibrationPanel>(&bench.controller(), host.widget, nullptr,
                                                                      options.actionRow ? host.actions : nullptr);
        panel = owned_.get();
        panel->resize(1060, 900);
    }
    ~PanelRig() { owned_.reset(); }

    // Hands the panel to a parent, which must go before the rig does.
    tovrin::desktop::CalibrationPanel* release() { return owned_.release(); }

    tovrin::desktop::Controller& controller() { return bench.controller(); }
    tovrin::desktop::CalibrationPanel& p() { return *panel; }

    template <typename T>
    T* find(const char* name) const {
        T* widget = panel->findChild<T*>(QString::fromLatin1(name));
        if (!widget) {
            QTest::qFail(name, __FILE__, __LINE__);
        }
        return widget;
    }
    QTableWidget* table() const { return find<QTableWidget>("calibrationPoints"); }
    QString status() const { return find<QLabel>("calibrationStatus")->text(); }
    void click(const char* button) { find<QPushButton>(button)->click(); }
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = table()->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList column(int column) const {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row) {
            texts.append(cell(row, column));
        }
        return texts;
    }
    QStringList headers() const {
        QStringList texts;
        for (int column = 0; column < table()->columnCount(); ++column) {
            texts.append(table()->horizontalHeaderItem(column)->text());
        }
        return texts;
    }
    void chooseUnit(int code) {
        auto* units = find<QComboBox>("loadingSensorUnit");
        units->setCurrentIndex(units->findData(code));
    }
    // The multipoint parameters as the user types them.
    void setParameters(int unitCode, double range, int points, double upper, double lower) {
        chooseUnit(unitCode);
        find<QDoubleSpinBox>("loadingSensorRange")->setValue(range);
        find<QSpinBox>("calibrationPointCount")->setValue(points);
        find<QDoubleSpinBox>("positiveCalibrationCapacity")->setValue(upper);
        find<QDoubleSpinBox>("negativeCalibrationCapacity")->setValue(lower);
    }
    // Every generated row captured at the given means (σ 0.5 each).
    void captureAll(const std::vector<double>& means) {
        for (std::size_t row = 0; row < means.size(); ++row) {
            tovrin::desktop::CalibrationPanelProbe::capture(*panel, row, means[row]);
        }
    }

    PrivateHome home;
    CalibrationBench bench;
    NameplateHost host;
    tovrin::desktop::CalibrationPanel* panel = nullptr;

private:
    std::unique_ptr<tovrin::desktop::CalibrationPanel> owned_;
};

} // namespace testsupport
