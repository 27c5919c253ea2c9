#pragma once

// Checks that a widget's texts read against the colour behind them. The
// widget is rendered with QWidget::render; every visible, enabled child that
// shows a text, and every painted text area the caller names, must hold
// pixels that stand out from the area's background by the contrast a reader
// needs: 4.5 : 1 for ordinary text, 3 : 1 for text of 24 px and more. The
// background of an area is its most common colour. A disabled control's text
// is meant to recede and is not checked.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace testsupport {

// The contrast ordinary text needs, and the contrast large text needs.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLargeTextContrast = 3.0;
// Text from this pixel size on counts as large.
inline constexpr int kLargeTextPixels = 24;

struct TextArea {
    QString name;
    QRect rect; // in the widget's coordinates
    bool largeText = false;
};

// The contrast ratio of two colours by their relative luminance (1 to 21);
// alpha is ignored.
double contrastRatio(const QColor& a, const QColor& b);

// The widget drawn into an opaque image of its size.
QImage renderWidget(QWidget& widget);

// The largest contrast between a pixel of area and the area's most common
// colour; 1 for an empty or one-coloured area.
double textContrast(const QImage& image, const QRect& area);

// One line per text that does not stand out: the area's name, its best
// contrast and the contrast it needs. Empty when every text is readable.
// minimum replaces the ordinary text's 4.5 : 1 where a caller checks a
// stricter rule; large text never needs more than it.
QStringList lowContrastTexts(QWidget& widget, const std::vector<TextArea>& paintedTexts,
                             double minimum = kTextContrast);

} // namespace testsupport
