// Fitting a card's value row: a fixed-pitch font and a width reserved for the
// integer digits seen so far, so the value area rarely changes with each new
// number and the cards rarely move.
#include "desktop/displays/numeric_deck.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// Sizes and places the sign, value and unit of one card. fitValueRow measures the texts already in
// the labels, so they have to be set before it runs. It reserves width for the most integer digits
// seen so far, a count kept in card.reservedDigits that only grows here. Fonts, sizes and geometry
// are written only when they differ, so a new number that fits the reserve does not disturb the
// layout.
int valuePixelSize(int type, bool precision) {
    if (type == RawHex || type == RawBinary) {
        return 14;
    }
    if (type == AcquisitionTime) {
        return 20;
    }
    return precision ? 34 : 28;
}

void setFontIfChanged(QWidget* widget, const QFont& font) {
    if (widget->font() != font) {
        widget->setFont(font);
    }
}

void setGeometryIfChanged(QWidget* widget, const QRect& rectangle) {
    if (widget->geometry() != rectangle) {
        widget->setGeometry(rectangle);
    }
}

} // namespace

void NumericDeck::fitValueRow(NumericCard& card) {
    if (card.valueLabel == nullptr || card.cardFrame == nullptr) {
        return;
    }
    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int pixelSize = valuePixelSize(card.type, precisionPresentation());
    valueFont.setPixelSize(pixelSize);
    valueFont.setWeight(card.overRangeShown ? QFont::Bold : QFont::Medium);
    const QFontMetrics valueMetrics(valueFont);

    const QString text = card.valueLabel->text();
    // A raw binary text holds a line break, so each line is measured by itself and the row height
    // follows the number of lines.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines) {
        widest = std::max(widest, valueMetrics.horizontalAdvance(line));
    }

    int reserved = widest;
    // Types past RunMinimum reserve just the width of their present text.
    if (card.type <= RunMinimum) {
        bool isNumber = false;
        const double number = text.toDouble(&isNumber);
        if (isNumber && number >= 1.0) {
            // Counts the digits before the point: log10 of 999.5 is just under 3, which gives 2 +
            // 1 = 3. Numbers below 1 leave the count as it is, and falling from 1000 to 999 keeps
            // four digits reserved, so the card does not shrink.
            card.reservedDigits = std::max(card.reservedDigits, int(std::floor(std::log10(number))) + 1);
        }
        // Three reserved digits and two decimals are measured as 888.88; in a fixed-pitch font the
        // choice of digit makes no difference.
        QString pattern(card.reservedDigits, QLatin1Char('8'));
        if (card.decimals > 0) {
            pattern += QLatin1Char('.') + QString(card.decimals, QLatin1Char('8'));
        }
        // A text wider than the digits ("Invalid") widens the area: the
        // label draws right-aligned and would lose its start.
        reserved = std::max(valueMetrics.horizontalAdvance(pattern), widest);
    }

    QFont unitFont = valueFont;
    unitFont.setPixelSize(std::min(pixelSize, 16));
    const int unitWidth = QFontMetrics(unitFont).horizontalAdvance(card.unitLabel->text());
    const int signWidth = valueMetrics.horizontalAdvance(QStringLiteral("\u2212"));
    const int lineHeight = valueMetrics.lineSpacing() * std::max<int>(1, int(lines.size()));

    setFontIfChanged(card.signLabel, valueFont);
    setFontIfChanged(card.valueLabel, valueFont);
    setFontIfChanged(card.unitLabel, unitFont);

    const QSize rowSize(signWidth + reserved + 6, lineHeight + 2);
    // A fixed size sets minimum and maximum alike, so both have to match before the call can be
    // skipped.
    if (card.valueRow->minimumSize() != rowSize || card.valueRow->maximumSize() != rowSize) {
        card.valueRow->setFixedSize(rowSize);
    }
    setGeometryIfChanged(card.valueLabel, QRect(signWidth + 6, 0, reserved, lineHeight + 2));
    // Keeps the sign next to the first digit of the right-aligned text: with 100 pixels reserved
    // and 60 used it starts at 40. The offset cannot turn negative, because reserved is at least
    // widest.
    setGeometryIfChanged(card.signLabel, QRect(reserved - widest, 0, signWidth + 2, lineHeight + 2));

    if (card.unitLabel->minimumWidth() != unitWidth || card.unitLabel->maximumWidth() != unitWidth) {
        card.unitLabel->setFixedWidth(unitWidth);
    }
    const QMargins margins = card.cardFrame->layout()->contentsMargins();
    // Built from the reserved width rather than the present text, so the frame's minimum stays put
    // while numbers vary within the reserve.
    const int minimumWidth = margins.left() + margins.right() + rowSize.width() + unitWidth + 24;
    if (card.cardFrame->minimumWidth() != minimumWidth) {
        card.cardFrame->setMinimumWidth(minimumWidth);
    }
}

} // namespace tovrin::desktop
