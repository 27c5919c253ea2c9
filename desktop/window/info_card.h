#pragma once

// The titled card of label and value rows that the about dialog stacks.

#include <QList>
#include <QPair>
#include <QString>

class QFrame;

namespace tovrin::desktop {

using InfoCardRows = QList<QPair<QString, QString>>; // label, value

// A parentless frame named objectName: the heading, then one row per pair,
// the labels in a fixed 78 px column, the values wrapping and selectable.
// Without rows only the heading shows.
QFrame* makeInfoCard(bool dark, const QString& heading, const InfoCardRows& rows, const QString& objectName);

} // namespace tovrin::desktop
