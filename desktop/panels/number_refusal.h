#pragma once

// How a number field says that it refused an entry: a notice naming what the
// field reads (whole numbers or how many decimals, written with a point, and
// its range) in the interface language; and the field itself marked, the
// notice in its tooltip, until the user edits it again or an entry is taken.

#include <QString>

class QAbstractSpinBox;

namespace tovrin::desktop {

// typed: the entry refused, as the user wrote it; the field already shows
// the value it kept.
QString numberRefusalNotice(const QAbstractSpinBox& field, const QString& typed);

void markRefused(QAbstractSpinBox& field, const QString& notice);
void clearRefusalMark(QAbstractSpinBox& field);

} // namespace tovrin::desktop
