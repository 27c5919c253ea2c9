#pragma once

// Checks that a widget draws no text in (or near) the colour behind it. The
// widget is rendered with QWidget::render; every visible child that shows a
// text, and every painted text area the caller names, must hold pixels that
// stand out from the area's background by a contrast ratio of at least the
// given minimum. The background of an area is its most common colour.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace testsupport {

struct TextArea {
    QString name;
    QRect rect; // in the widget's coordinates
};

// The contrast ratio of two colours by their relative luminance (1 to 21);
// alpha is ignored.
double contrastRatio(const QColor& a, const QColor& b);

// The widget drawn into an opaque image of its size.
QImage renderWidget(QWidget& widget);

// The largest contrast between a pixel of area and the area's most common
// colour; 1 for an empty or one-coloured area.
double textContrast(const QImage& image, const QRect& area);

// One line per text that does not stand out: the area's name and its best
// contrast. Empty when every text is readable.
QStringList lowContrastTexts(QWidget& widget, const std::vector<TextArea>& paintedTexts, double minimum = 1.5);

} // namespace testsupport
