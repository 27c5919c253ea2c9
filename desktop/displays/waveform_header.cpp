// The texts the frame header above the plot shows: caption, status, legend
// and cursor readout. The header fetches them on every headerChanged.
#include "desktop/displays/waveform.h"

#include "core/translation.h"
#include "desktop/displays/display_colours.h"
#include "desktop/displays/over_range.h"
#include "desktop/displays/series_search.h"
#include "desktop/displays/waveform_formats.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// Looks just at the points inside the window, which must be in time order. Only the value 1 counts
// as flagged.
bool flaggedInWindow(const std::vector<SeriesPoint>& points, double from, double to) {
    for (std::size_t i = firstPointAtOrAfter(points, from); i < points.size() && points[i].time <= to; ++i) {
        if (points[i].overRange == 1) {
            return true;
        }
    }
    return false;
}

// Text of one legend entry, held together: a wrapping legend breaks between
// entries, never inside one. Spaces become no-break spaces and a word joiner
// goes between every two characters, since Chinese text may otherwise break
// between any two of its characters.
QString unbreakable(const QString& text) {
    QString joined;
    joined.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // No joiner goes before a low surrogate, or it would split a character made of two code
        // units. "CH1" gets two joiners, between its three characters.
        if (i > 0 && !text[i].isLowSurrogate()) {
            joined += Waveform::kLegendWordJoiner;
        }
        joined += text[i];
    }
    // Escaping comes before the replacement, as it would otherwise turn the & of each inserted
    // entity into text. The joiners are added earlier still, so that none falls inside an entity.
    return joined.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

QString selectionTime(const QDateTime& at, bool withDate) {
    return at.toString(withDate ? QStringLiteral("MM-dd HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace

QString Waveform::headerCaption() const {
    if (displayTypeLabel_ == desktop::tr("实时值")) {
        return {};
    }
    // Two or more curves may have different units, so the caption then points to the legend.
    return displayTypeLabel_ + QStringLiteral(" · ") + (series_.size() < 2 ? caption_ : desktop::tr("单位见图例"));
}

QString Waveform::statusText() const {
    if (replayMode_) {
        return desktop::tr("回放 · 显示 %1").arg(formatDuration(replayView_.second - replayView_.first));
    }
    QString text;
    // A zoom made while frozen is what the plot shows, so it comes before the automatic and the
    // fixed window.
    if (frozen() && frozenZoom_) {
        text = desktop::tr("显示 %1").arg(formatDuration(frozenZoom_->second - frozenZoom_->first));
    } else if (autoTimeAxis_) {
        text = desktop::tr("X 自动 · 本次采集全部时间");
    } else {
        text = desktop::tr("显示 %1 秒").arg(QString::number(displaySeconds_, 'g', 3));
    }
    if (live_) {
        text += formatElapsedSuffix(lastElapsed_);
    }
    if (frozen()) {
        text += desktop::tr(" · 已冻结");
    }
    return text;
}

QString Waveform::overRangeBadge() {
    // The leading no-break space ties the badge to the legend entry it follows.
    return QStringLiteral("&nbsp;<b style='color:%1'>%2</b>")
        .arg(displayTextColor(DisplayTextRole::OverRange, currentDisplayTheme()).name(),
             unbreakable(desktop::tr(overRangeWarning)));
}

QString Waveform::legendHtml() const {
    const Theme theme = currentDisplayTheme();
    const QString text = displayTextColor(DisplayTextRole::Legend, theme).name();
    const QString secondary = displayTextColor(DisplayTextRole::Secondary, theme).name();
    // Badges follow the visible window: one disappears when its flagged points scroll or zoom out
    // of view.
    const auto [from, to] = visibleTimeRange();
    QStringList entries;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        const WaveformSeries& curve = series_[i];
        // A curve without a valid ordinal is numbered by its place, so the first one reads CH1.
        const std::int64_t ordinal = curve.ordinal < 1 ? static_cast<std::int64_t>(i) + 1 : curve.ordinal;
        // All six texts are passed in one arg() call, which fills the markers in a single pass. A
        // label that contains "%1" is therefore left as it is.
        QString entry = QStringLiteral("<span style='color:%1'>●</span>&nbsp;<span style='color:%2'>%3</span>&nbsp;"
                                       "<span style='color:%4'>[%5]&nbsp;·&nbsp;CH%6</span>")
                            .arg(curve.color.name(QColor::HexRgb), text, unbreakable(curve.label), secondary,
                                 unbreakable(curve.unit), QString::number(ordinal));
        if (flaggedInWindow(curve.points, from, to)) {
            entry += overRangeBadge();
        }
        entries.append(entry);
    }
    // The plain spaces around the no-break one are where the legend may wrap.
    return entries.join(QStringLiteral(" &nbsp; "));
}

QString Waveform::hoverReadoutText() const {
    if (!hoverReadout_ || replayMode_) {
        return {};
    }
    const WaveformSeries* curve = hoveredSeries();
    // When the curve is no longer found, the readout keeps its numbers and just loses the unit.
    return desktop::tr("光标 %1 s · %2 %3")
        .arg(QString::number(hoverReadout_->time, 'f', 3), QString::number(hoverReadout_->value, 'f', 3),
             curve != nullptr ? curve->unit : QString());
}

QString Waveform::cursorReadoutText() const {
    if (!replayMode_) {
        return hoverReadoutText();
    }
    QString text = replayCursorReadout_;
    if (!replaySelection_) {
        return text;
    }
    if (!text.isEmpty()) {
        text += QStringLiteral(" · ");
    }
    const auto [start, end] = *replaySelection_;
    // Times are shown from the start of the recording and not below 0, while the difference uses
    // the unclamped ends. With an offset of 2, a selection from 1.5 to 4 reads 0.000, 2.000 and a
    // difference of 2.500.
    const double first = std::max(start - replayTimeOffset_, 0.0);
    const double second = std::max(end - replayTimeOffset_, 0.0);
    const QString delta = QString::number(end - start, 'f', 3);
    if (wallClockAxis_ && wallClockOrigin_.isValid()) {
        const QDateTime base = wallClockOrigin_.toLocalTime();
        const auto at = [&base](double seconds) { return base.addMSecs(std::llround(seconds * 1000.0)); };
        // The date depends on the whole replay range, not on the selection, so the text keeps its
        // form while an end is dragged.
        const bool withDate = at(replayRange_.first - replayTimeOffset_).date() !=
                              at(replayRange_.second - replayTimeOffset_).date();
        return text + desktop::tr("I：%1 / II：%2 / Δt：%3 s")
                          .arg(selectionTime(at(first), withDate), selectionTime(at(second), withDate), delta);
    }
    return text + desktop::tr("I：%1 s / II：%2 s / Δt：%3 s")
                      .arg(QString::number(first, 'f', 3), QString::number(second, 'f', 3), delta);
}

} // namespace tovrin::desktop
