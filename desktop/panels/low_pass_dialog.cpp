/*
 * Edits a channel's low-pass setting and renders it as button text. The divisor stored as item
 * data in the mode box (0, 1, 2 or 4) drives everything: it picks the cut-offs on offer, divides
 * the input rate into the output rate and becomes the divisor of the result. A cut-off of 0.0
 * stands for the automatic choice throughout. editLowPass looks the channel up, runs the dialog
 * modally and passes on the result only when it was accepted.
 */
#include "desktop/panels/low_pass_dialog.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/controller/low_pass_validation.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>

#include <algorithm>
#include <exception>

namespace tovrin::desktop {

namespace {

// Ascending, and offered in this order after cutoffFits has dropped those too high for the rate.
constexpr double kCutoffPresetsHz[] = {0.1, 0.2, 0.5, 1,   2,   5,    10,   20,   30,   40,
                                       50,  100, 200, 300, 500, 1000, 2000, 3000, 4000, 10000};
constexpr int kDialogWidth = 440;

// Whether a cut-off fits a mode at this output rate: without decimation
// strictly below the Nyquist frequency, with it at most half of it; the
// controller's own limits.
bool cutoffFits(int mode, double cutoffHz, double outputHz) {
    // At 1000 Hz input, mode 1 admits presets below 500, so 300 is the highest. Mode 2 has a 500
    // Hz output and admits up to 125, so 100 is the highest; mode 4 has 250 Hz and admits up to
    // 62.5, so 50.
    return mode == 1 ? cutoffHz < 0.5 * outputHz : cutoffHz <= 0.25 * outputHz;
}

QString hertz(double value, int precision) {
    return QString::number(value, 'g', precision);
}

} // namespace

LowPassDialog::LowPassDialog(const QString& channelName, double inputRateHz,
                             const std::optional<LowPassSettings>& setting, QWidget* parent)
    : QDialog(parent), inputRateHz_(inputRateHz) {
    setObjectName(QStringLiteral("lowPassEditor"));
    setWindowTitle(desktop::tr("低通滤波 · ") + channelName);
    auto* form = new QFormLayout(this);

    mode_ = new QComboBox;
    mode_->setObjectName(QStringLiteral("lowPassMode"));
    mode_->addItem(desktop::tr("关闭"), 0);
    mode_->addItem(desktop::tr("IIR 低通 · 原采样率"), 1);
    mode_->addItem(desktop::tr("抗混叠 IIR · 输出为 1/2 采样率"), 2);
    mode_->addItem(desktop::tr("抗混叠 IIR · 输出为 1/4 采样率"), 4);
    // A stored divisor outside the modes selects none, which reads as off.
    mode_->setCurrentIndex(mode_->findData(setting ? static_cast<int>(setting->divisor) : 0));
    form->addRow(desktop::tr("模式"), mode_);

    cutoff_ = new QComboBox;
    cutoff_->setObjectName(QStringLiteral("lowPassCutoff"));
    form->addRow(desktop::tr("截止频率"), cutoff_);
    outputRate_ = new QLabel;
    form->addRow(desktop::tr("输出采样率"), outputRate_);

    auto* hint = new QLabel(desktop::tr("滤波结果作为独立通道供测量和记录使用。抗混叠模式先低通，再降低输出采样率。"));
    hint->setWordWrap(true);
    form->addRow(hint);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // The mode was set before the handler below is connected, so the first fill is an explicit
    // call. It has to come after cutoff_ and outputRate_ exist, as it writes to both.
    updateCutoffChoices(setting ? setting->cutoffHz : 0.0);
    // A mode change carries the current cut-off over. After the off mode the list is empty and its
    // data reads as 0.0, so switching back on starts from automatic.
    connect(mode_, &QComboBox::currentIndexChanged, this,
            [this] { updateCutoffChoices(cutoff_->currentData().toDouble()); });
    // The wrapped hint needs more lines at this width than the size hint
    // allows for.
    resize(kDialogWidth, std::max(sizeHint().height(), heightForWidth(kDialogWidth)));
}

void LowPassDialog::updateCutoffChoices(double keep) {
    const int mode = mode_->currentData().toInt();
    cutoff_->clear();
    cutoff_->setEnabled(mode != 0);
    if (mode == 0) {
        outputRate_->setText(QStringLiteral("—"));
        return;
    }
    // The mode is never 0 here. An input of 1000 Hz in mode 4 gives 250 SPS and an automatic
    // cut-off of 62.5 Hz.
    const double outputHz = inputRateHz_ / mode;
    outputRate_->setText(hertz(outputHz, 8) + QStringLiteral(" SPS"));
    // Added for every active mode, so index 0 exists even when no preset fits.
    cutoff_->addItem(desktop::tr("自动 · %1 Hz（输出采样率的 25%）").arg(hertz(0.25 * outputHz, 8)), 0.0);
    for (const double preset : kCutoffPresetsHz) {
        if (cutoffFits(mode, preset, outputHz)) {
            cutoff_->addItem(hertz(preset, QLocale::FloatingPointShortest) + QStringLiteral(" Hz"), preset);
        }
    }
    int chosen = 0;
    for (int item = 0; item < cutoff_->count(); ++item) {
        // Exact comparison works because a cut-off picked here is the same double as its preset.
        // Any other value, such as 75, matches nothing and leaves the automatic item chosen.
        if (cutoff_->itemData(item).toDouble() == keep) {
            chosen = item;
            break;
        }
    }
    cutoff_->setCurrentIndex(chosen);
}

std::optional<LowPassSettings> LowPassDialog::chosenSettings() const {
    const unsigned divisor = mode_->currentData().toUInt();
    if (divisor == 0) {
        return std::nullopt;
    }
    return LowPassSettings{divisor, cutoff_->currentData().toDouble()};
}

QString lowPassButtonText(const std::optional<LowPassSettings>& setting, const SampleRate& rate) {
    if (!setting) {
        return desktop::tr("关闭");
    }
    try {
        // Both calls sit inside the try: a rate that cannot be expressed in hertz ends up as
        // button text too. The validated cut-off is shown rather than the stored one, which may be
        // 0.0.
        const double cutoff = validateLowPass(*setting, sampleRateHz(rate));
        const QString kind =
            setting->divisor == 1 ? QStringLiteral("IIR") : QStringLiteral("1/%1").arg(setting->divisor);
        return QStringLiteral("%1 Hz · %2").arg(hertz(cutoff, 6), kind);
    } catch (const std::exception& error) {
        // The rate changed under a stored setting: say why it no longer runs.
        return translateRuntimeText(QString::fromUtf8(error.what()));
    }
}

void editLowPass(Controller& controller, const std::string& channelId, QWidget* parent) {
    const auto& channels = controller.channels();
    const auto found = std::find_if(channels.begin(), channels.end(),
                                    [&](const ChannelDescriptor& channel) { return channel.id == channelId; });
    if (found == channels.end() || found->calculated || !controller.isIdle()) {
        return;
    }
    double inputRateHz = 0.0;
    try {
        inputRateHz = sampleRateHz(found->rate);
    } catch (const std::exception&) {
        return; // a rate without a filter to offer
    }
    // found is last used here. exec() runs an event loop in which the channel list may change, so
    // the code after it goes by channelId alone.
    LowPassDialog dialog(translateCoreLabel(found->name), inputRateHz, controller.lowPassSetting(channelId), parent);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    controller.setChannelLowPass(channelId, dialog.chosenSettings());
}

} // namespace tovrin::desktop
