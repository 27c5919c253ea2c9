// What the spectrum panel shows for its data: the reading with the main peak,
// the waiting texts, the frequency-limit list and the cursor reading.
#include "desktop/displays/frequency_panel.h"

#include "core/translation.h"
#include "desktop/displays/frequency_peak.h"
#include "desktop/displays/frequency_plot.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace tovrin::desktop {

namespace {

// The limits offered below the whole band, in hertz.
constexpr std::array<double, 10> kFrequencyLimitPresets{25, 50, 100, 250, 500, 1000, 2000, 5000, 10000, 15000};

// Guards the division by the denominator as well as the meaning of the rate: with either part
// zero, refresh() takes 0 Hz as the maximum and waitingMessage() names no sample count.
bool knownRate(const SampleRate& rate) {
    return rate.numerator != 0 && rate.denominator != 0;
}

QString general(double value, int digits) {
    return QString::number(value, 'g', digits);
}

QString fixed3(double value) {
    return QString::number(value, 'f', 3);
}

// A number keeps the unit or word after it on its line: the reading, wrapped
// in a narrow panel, never starts a line with "s" or "Hz" alone.
QString keepNumbersWithUnits(QString text) {
    // Each space after a digit becomes U+00A0, so "2.5 Hz / 3" can still break around the slash
    // but not between 2.5 and Hz. The expression is static so that it is built once, not on each
    // refresh.
    static const QRegularExpression gap(QStringLiteral("(\\d) "));
    return text.replace(gap, QStringLiteral("\\1\u00a0"));
}

} // namespace

// The order matters: the limit list is rebuilt first, because showSpectrum() reads the chosen
// limit back from it, and a limit that no longer fits has by then fallen back to the whole band.
void SpectrumPanel::refresh() {
    double maxFrequencyHz = knownRate(rate_) ? sampleRateHz(rate_) / 2.0 : 0.0;
    if (spectrum_) {
        const std::size_t bins = spectrum_->amplitudes.size();
        // The top of the band is the frequency of the last bin, so 513 bins of 2 Hz give 512 * 2 =
        // 1024 Hz. Without the test for zero bins the unsigned subtraction would wrap.
        maxFrequencyHz = spectrum_->binWidthHz * static_cast<double>(bins > 0 ? bins - 1 : 0);
    }
    updateFrequencyLimits(maxFrequencyHz);
    const auto resolution = static_cast<SpectrumResolution>(resolution_->currentData().toInt());
    if (spectrum_) {
        showSpectrum(resolution, maxFrequencyHz);
    } else {
        showWaiting(resolution);
    }
}

void SpectrumPanel::showSpectrum(SpectrumResolution resolution, double maxFrequencyHz) {
    const AmplitudeSpectrum& spectrum = *spectrum_;
    const double limit = frequencyLimit_->currentData().toDouble();
    // The whole-band item carries 0.0 as its data, so a limit of 0 means no limit. With a band of
    // 1024 Hz, a limit of 500 shows 500 Hz.
    const double shownHz = limit > 0.0 ? std::min(maxFrequencyHz, limit) : maxFrequencyHz;

    QString reading = desktop::tr("峰值幅度 [%1] · Δf %2 Hz · %3 点")
                          .arg(unit_, general(spectrum.binWidthHz, 5), QString::number(spectrum.windowSize));
    // Searched only up to the shown maximum, so a larger peak above the chosen limit is not named
    // in the reading.
    const std::optional<std::size_t> peak = mainPeakBin(spectrum, shownHz);
    if (peak && spectrum.amplitudes[*peak] > 0.0) {
        reading += desktop::tr(" · 主峰 %1 Hz / %2 %3")
                       .arg(general(static_cast<double>(*peak) * spectrum.binWidthHz, 5),
                            general(spectrum.amplitudes[*peak], 5), unit_);
    }
    if (replayWindow_) {
        reading += desktop::tr(" · 回放窗口 %1 至 %2 s").arg(fixed3(replayWindow_->startSeconds), fixed3(replayWindow_->endSeconds));
    }
    reading_->setText(keepNumbersWithUnits(reading));
    // The plot comes before the cursor reading, since setData() may clear the cursor or move it by
    // a bin.
    plot_->setData(spectrum_, resolution, colour_, QString(), shownHz);
    updateCursorReading();
}

void SpectrumPanel::showWaiting(SpectrumResolution resolution) {
    reading_->setText(desktop::tr("单边峰值幅度 · Hann 窗 · 去直流"));
    plot_->setData(nullptr, resolution, colour_, waitingMessage(resolution), 0.0);
}

// Replay is decided first, whatever the acquisition state. A live preview with an unknown rate
// falls through to the last text, because the window size is worked out from the rate.
QString SpectrumPanel::waitingMessage(SpectrumResolution resolution) const {
    if (mode_ == Mode::Replay) {
        return channelId_.empty() ? desktop::tr("打开记录并选择通道")
                                  : desktop::tr("当前位置附近需要至少 32 个连续有效样本");
    }
    if (acquiring_ && knownRate(rate_)) {
        return desktop::tr("等待 %1 个连续有效样本").arg(spectrumWindowSize(rate_, resolution));
    }
    return desktop::tr("开始预览后显示频谱");
}

void SpectrumPanel::updateFrequencyLimits(double maxFrequencyHz) {
    // An unchanged maximum leaves the list alone, so ordinary refreshes neither rebuild it nor lay
    // out the header again.
    if (maxFrequencyHz == lastMaxFrequencyHz_) {
        return;
    }
    lastMaxFrequencyHz_ = maxFrequencyHz;
    // Read before clear(), which drops the current item and its data. An empty list yields 0.0,
    // the whole band.
    const double chosen = frequencyLimit_->currentData().toDouble();

    // Clearing, filling and selecting would otherwise emit index changes while the list is half
    // built. The earlier blocking state is put back at the end rather than simply switched off.
    const bool wasBlocked = frequencyLimit_->blockSignals(true);
    frequencyLimit_->clear();
    if (maxFrequencyHz > 0.0) {
        frequencyLimit_->addItem(desktop::tr("全频段（%1 Hz）").arg(general(maxFrequencyHz, 7)), 0.0);
        for (const double preset : kFrequencyLimitPresets) {
            // Strictly below, so a band of exactly 500 Hz offers 25 to 250 and does not list 500 a
            // second time beside the whole band.
            if (preset < maxFrequencyHz) {
                frequencyLimit_->addItem(
                    QStringLiteral("%1 Hz").arg(QString::number(preset, 'g', QLocale::FloatingPointShortest)), preset);
            }
        }
    } else {
        frequencyLimit_->addItem(desktop::tr("全频段"), 0.0);
    }
    // A choice of 1000 survives while the band stays above 1000 Hz. Once the band shrinks to 500
    // Hz it is not found, and index 0, the whole band, takes its place.
    const int kept = frequencyLimit_->findData(chosen);
    frequencyLimit_->setCurrentIndex(kept >= 0 ? kept : 0);
    frequencyLimit_->setEnabled(maxFrequencyHz > 0.0);
    frequencyLimit_->blockSignals(wasBlocked);
    // The selector's width follows its longest item.
    placeHeader();
}

void SpectrumPanel::updateCursorReading() {
    const std::optional<std::size_t> cursor = plot_->cursorBin();
    // The bin comes from the plot but indexes the panel's own spectrum, hence the range check. The
    // empty text hides the reading.
    if (!spectrum_ || !cursor || *cursor >= spectrum_->amplitudes.size()) {
        showCursorReading(QString());
        return;
    }
    showCursorReading(desktop::tr("光标 %1 Hz · %2 %3")
                          .arg(fixed3(static_cast<double>(*cursor) * spectrum_->binWidthHz),
                               fixed3(spectrum_->amplitudes[*cursor]), unit_));
}

} // namespace tovrin::desktop
