#include "desktop/panels/number_refusal.h"

#include "core/translation.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QStyle>

#include <cmath>

namespace tovrin::desktop {

namespace {

// The style sheet draws a field with this property set as refused.
const char* const kRefusedProperty = "entryRefused";
// The field's own tooltip while the refusal's notice stands in its place.
const char* const kOwnToolTipProperty = "entryRefusedOwnToolTip";

// A bound as the field would read it back: with a point, without trailing
// zeros; in exponent form where the digits would be too many to read.
QString boundText(double bound, int decimals) {
    if (std::abs(bound) >= 1e9) {
        return QString::number(bound, 'g', 15);
    }
    QString text = QString::number(bound, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) {
            text.chop(1);
        }
        if (text.endsWith(u'.')) {
            text.chop(1);
        }
    }
    return text;
}

// What the field reads, after the refusal's first words.
QString whatTheFieldReads(const QAbstractSpinBox& field) {
    if (const auto* whole = qobject_cast<const QSpinBox*>(&field)) {
        return tr("：此栏填写 %1 至 %2 之间的整数，仍为 %3。")
            .arg(QString::number(whole->minimum()), QString::number(whole->maximum()), field.text());
    }
    const auto* decimal = qobject_cast<const QDoubleSpinBox*>(&field);
    if (decimal == nullptr) {
        return {};
    }
    const int decimals = decimal->decimals();
    return tr("：此栏填写 %1 至 %2 之间、至多 %3 位小数的数，小数点写作“.”，仍为 %4。")
        .arg(boundText(decimal->minimum(), decimals), boundText(decimal->maximum(), decimals))
        .arg(decimals)
        .arg(field.text());
}

void restyle(QAbstractSpinBox& field) {
    field.style()->unpolish(&field);
    field.style()->polish(&field);
    field.update();
}

} // namespace

QString numberRefusalNotice(const QAbstractSpinBox& field, const QString& typed) {
    const QString refused = typed.trimmed().isEmpty() ? tr("空白输入未被采用") : tr("“%1”未被采用").arg(typed.trimmed());
    return refused + whatTheFieldReads(field);
}

void markRefused(QAbstractSpinBox& field, const QString& notice) {
    if (!field.property(kRefusedProperty).toBool()) {
        field.setProperty(kOwnToolTipProperty, field.toolTip());
        field.setProperty(kRefusedProperty, true);
        restyle(field);
    }
    field.setToolTip(notice);
}

void clearRefusalMark(QAbstractSpinBox& field) {
    if (!field.property(kRefusedProperty).toBool()) {
        return;
    }
    field.setProperty(kRefusedProperty, false);
    field.setToolTip(field.property(kOwnToolTipProperty).toString());
    field.setProperty(kOwnToolTipProperty, QVariant());
    restyle(field);
}

} // namespace tovrin::desktop
