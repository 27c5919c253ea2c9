#pragma once

// The low-pass editor of a channel ("lowPassEditor"): whether the channel
// gets a filtered companion channel, of which kind (an IIR low-pass at the
// input rate, or an anti-aliasing one that halves or quarters the rate) and
// with which cut-off. Only the cut-offs the controller accepts for the mode
// and the channel's rate are offered.

#include "core/math_channel_definition.h"
#include "core/sample_rate.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <string>

class QComboBox;
class QLabel;

namespace tovrin::desktop {

class Controller;

class LowPassDialog : public QDialog {
    Q_OBJECT

public:
    LowPassDialog(const QString& channelName, double inputRateHz, const std::optional<LowPassSettings>& setting,
                  QWidget* parent);

    // The settings chosen; none for "关闭" (or no mode chosen).
    std::optional<LowPassSettings> chosenSettings() const;

    QComboBox* modeBox() const { return mode_; }
    QComboBox* cutoffBox() const { return cutoff_; }
    QLabel* outputRateLabel() const { return outputRate_; }

private:
    // Refills the cut-off choices for the current mode, keeping the given
    // cut-off when it is still offered, else the automatic one.
    void updateCutoffChoices(double keep);

    double inputRateHz_;
    QComboBox* mode_ = nullptr;
    QComboBox* cutoff_ = nullptr;
    QLabel* outputRate_ = nullptr;
};

// What the channel's low-pass button shows: "关闭" without a setting, else
// the effective cut-off and the kind; a stored setting the channel's rate no
// longer allows shows why instead.
QString lowPassButtonText(const std::optional<LowPassSettings>& setting, const SampleRate& rate);

// Runs the dialog for the channel and hands an accepted choice to the
// controller. Nothing for a channel that is gone or calculated, or while
// the controller is not idle.
void editLowPass(Controller& controller, const std::string& channelId, QWidget* parent);

} // namespace tovrin::desktop
