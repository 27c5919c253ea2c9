/*
 * Builds and runs a modal error box with a drawn icon on the left, a title above a detail text on
 * the right, and a single OK button below. The icon is painted in code, with colours picked for
 * the dark or light theme at the moment the dialog is built. Building is separate from running, so
 * a caller can also get the dialog without blocking.
 */
#include "desktop/window/device_connection_error_dialog.h"

#include "core/translation.h"
#include "desktop/displays/theme.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

constexpr int kDialogMinimumWidth = 420;
constexpr int kMaximumWidth = 540;
constexpr int kIconSize = 36;

} // namespace

QPixmap deviceConnectionErrorIcon(bool dark) {
    // Twice the pixels at ratio 2, so the painter below works in logical coordinates from 0 to 36
    // and the icon stays sharp on dense screens.
    QPixmap icon(2 * kIconSize, 2 * kIconSize);
    icon.setDevicePixelRatio(2.0);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);

    QPen ring(QColor(dark ? "#f87171" : "#dc2626"), 1.6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(ring);
    painter.setBrush(QColor(dark ? "#3a181e" : "#fef2f2"));
    // The circle spans 2 to 34, and half the 1.6 pen reaches out to 1.2 and 34.8, so the ring is
    // not clipped.
    painter.drawEllipse(QRectF(2, 2, 32, 32));

    const QColor mark(dark ? "#fca5a5" : "#dc2626");
    painter.setPen(QPen(mark, 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(18, 10.5), QPointF(18, 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(mark);
    // The dot is centred under the stroke: 16.4 + 1.6 = 18. The stroke's round cap ends at 21.2,
    // which leaves a gap of 2 above the dot.
    painter.drawEllipse(QRectF(16.4, 23.2, 3.2, 3.2));
    return icon;
}

std::unique_ptr<QDialog> makeDeviceConnectionErrorDialog(QWidget* parent, const QString& title,
                                                         const QString& detail) {
    // The returned pointer owns the dialog even when it has a parent, so it has to be released
    // before the parent is destroyed.
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("deviceConnectionErrorDialog"));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(kDialogMinimumWidth);
    dialog->setMaximumWidth(kMaximumWidth);

    auto* layout = new QVBoxLayout(dialog.get());
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(18);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    layout->addLayout(row);

    // The labels start without a parent; the layouts hand them to the dialog.
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("deviceConnectionErrorIcon"));
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setPixmap(deviceConnectionErrorIcon(isDarkTheme()));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(8);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("deviceConnectionErrorTitle"));
    titleLabel->setWordWrap(true);
    auto* detailLabel = new QLabel(detail);
    detailLabel->setObjectName(QStringLiteral("deviceConnectionErrorDetail"));
    detailLabel->setWordWrap(true);
    detailLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);
    // The stretch gives the texts all the width the icon leaves.
    row->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setObjectName(QStringLiteral("deviceConnectionErrorButtons"));
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(desktop::tr("确定"));
    ok->setDefault(true);
    ok->setMinimumWidth(84);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    layout->addWidget(buttons);
    return dialog;
}

void showDeviceConnectionError(QWidget* parent, const QString& title, const QString& detail) {
    const std::unique_ptr<QDialog> dialog = makeDeviceConnectionErrorDialog(parent, title, detail);
    // Blocks in its own event loop until the dialog closes; the result is not needed, as there is
    // nothing to choose.
    dialog->exec();
}

} // namespace tovrin::desktop
