/*
 * Builds a small framed card with a heading above a two-column grid of labels and values, in dark
 * or light colours fixed when it is made.
 */
#include "desktop/window/info_card.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSizePolicy>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

// QLabel derives from QFrame, so the card's QFrame rule reaches its labels too. The zero border
// and transparent background here keep each label from drawing a box of its own.
QString labelStyle(const char* colour) {
    return QStringLiteral("font-size:12px;border:0;background:transparent;color:%1;").arg(QLatin1String(colour));
}

} // namespace

// The card is returned without a parent, so the caller must place it in a layout or own it. Empty
// rows leave just the heading.
QFrame* makeInfoCard(bool dark, const QString& heading, const InfoCardRows& rows, const QString& objectName) {
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setStyleSheet(dark ? QStringLiteral("QFrame{background:#181b21;border:1px solid #2b303a;border-radius:8px;}")
                             : QStringLiteral("QFrame{background:#f8fafd;border:1px solid #dfe7f5;border-radius:8px;}"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 14);
    layout->setSpacing(8);

    auto* title = new QLabel(heading);
    title->setStyleSheet(QStringLiteral("font-size:12px;font-weight:700;border:0;background:transparent;color:%1;")
                             .arg(QLatin1String(dark ? "#93c5fd" : "#1d4ed8")));
    layout->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    const QString labelSheet = labelStyle(dark ? "#9ca3af" : "#64748b");
    const QString valueSheet = labelStyle(dark ? "#e5e7eb" : "#1e293b");
    for (int i = 0; i < rows.size(); ++i) {
        auto* label = new QLabel(rows[i].first);
        // One fixed width makes the values start at the same place in every card; column 1 takes
        // the remaining width.
        label->setFixedWidth(78);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setStyleSheet(labelSheet);
        auto* value = new QLabel(rows[i].second);
        // Long values wrap instead of widening the card, and top alignment keeps the label beside
        // the first line.
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setStyleSheet(valueSheet);
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1);
    }
    // The labels in the grid have no parent until this call, which makes them children of the
    // card.
    layout->addLayout(grid);
    return card;
}

} // namespace tovrin::desktop
