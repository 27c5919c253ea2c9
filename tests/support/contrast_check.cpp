/*
 * Renders a widget into an image and reports the texts that stand out too little from their
 * background. The areas to check come from the caller, for text the widget paints itself, and from
 * the enabled, visible child widgets that show text. All are measured on the same rendering, with
 * colours judged from the pixels and not from the palette. No state is kept between calls.
 */
#include "tests/support/contrast_check.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace testsupport {

namespace {

// Child rectangles lose this many pixels on every side, so a frame or border
// around the text is not taken for the text.
constexpr int kChildInset = 3;

// Turns an sRGB channel from 0 to 255 into linear light. The curve is straight near black: 10
// gives 0.0392 and takes the division, 11 already takes the power.
double channelLuminance(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double luminance(QRgb rgb) {
    return 0.2126 * channelLuminance(qRed(rgb)) + 0.7152 * channelLuminance(qGreen(rgb)) +
           0.0722 * channelLuminance(qBlue(rgb));
}

// Widget types not handled here yield an empty string, which makes lowContrastTexts skip them.
QString shownText(const QWidget& child) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&child)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&child)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&child)) {
        return edit->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&child)) {
        return combo->currentText();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&child)) {
        return spin->text();
    }
    return {};
}

} // namespace

// Argument order does not matter. Equal colours give 1, black on white gives 1.05 / 0.05 = 21, and
// alpha is ignored.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a.rgb());
    const double lb = luminance(b.rgb());
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Polishing first applies the style and fonts to a widget that was never shown. White remains
// wherever the widget paints nothing.
QImage renderWidget(QWidget& widget) {
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

// An area wholly outside the image returns 1.0, the lowest possible ratio, so misplaced text is
// reported rather than passed over.
double textContrast(const QImage& image, const QRect& area) {
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty()) {
        return 1.0;
    }
    std::unordered_map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    // The commonest colour counts as the background. The area is not empty here, so there is at
    // least one entry to dereference.
    const auto background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    // Smoothed glyph edges blend text and background, so the strongest ratio comes closest to the
    // real text colour. A single pixel can decide it.
    double best = 1.0;
    for (const auto& [colour, count] : counts) {
        best = std::max(best, contrastRatio(QColor::fromRgb(colour), QColor::fromRgb(background)));
    }
    return best;
}

QStringList lowContrastTexts(QWidget& widget, const std::vector<TextArea>& paintedTexts, double minimum) {
    const QImage image = renderWidget(widget);
    std::vector<TextArea> areas = paintedTexts;
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        // Blank text (a sign label's space) puts no ink on screen.
        if (!child->isVisibleTo(&widget) || !child->isEnabled() || shownText(*child).trimmed().isEmpty()) {
            continue;
        }
        // The child may be nested deeply, so its origin is mapped to the rendered widget, whose
        // coordinates match the image.
        const QRect rect(child->mapTo(&widget, QPoint(0, 0)), child->size());
        const QString name = child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                            : child->objectName();
        // QFontInfo gives the pixel size of the font in use, while QFont reports -1 when the size
        // was set in points.
        areas.push_back({name, rect.adjusted(kChildInset, kChildInset, -kChildInset, -kChildInset),
                         QFontInfo(child->font()).pixelSize() >= kLargeTextPixels});
    }
    QStringList problems;
    for (const TextArea& area : areas) {
        // Large text can only lower the requirement; a caller's minimum below the large-text limit
        // stays as it is.
        const double needed = area.largeText ? std::min(minimum, kLargeTextContrast) : minimum;
        const double contrast = textContrast(image, area.rect);
        if (contrast < needed) {
            // The comparison uses the unrounded ratio, so 4.498 against 4.5 fails yet prints as
            // 4.50.
            problems.append(QStringLiteral("%1: contrast %2, needs %3")
                                .arg(area.name)
                                .arg(contrast, 0, 'f', 2)
                                .arg(needed, 0, 'f', 1));
        }
    }
    return problems;
}

} // namespace testsupport
