/*
 * Switches a button between its live and frozen look, and measures both looks to find a minimum
 * width that suits either.
 */
#include "desktop/window/freeze_button.h"

#include "core/translation.h"
#include "desktop/displays/theme.h"
#include "desktop/window/snowflake_icon.h"

#include <QIcon>
#include <QPushButton>

#include <algorithm>

namespace tovrin::desktop {

namespace {

QColor normalColour(bool frozen) {
    if (isDarkTheme()) {
        return QColor(frozen ? QStringLiteral("#38bdf8") : QStringLiteral("#a1a9b8"));
    }
    return QColor(frozen ? QStringLiteral("#0284c7") : QStringLiteral("#526783"));
}

QColor disabledColour() {
    return QColor(isDarkTheme() ? QStringLiteral("#5c6473") : QStringLiteral("#9da5af"));
}

} // namespace

void setFreezeButtonState(QPushButton* button, bool frozen) {
    if (button == nullptr) {
        return;
    }
    // On a checkable button a change here emits toggled, so handlers connected to it also run on
    // calls from code, including those of fitFreezeButtonWidth.
    button->setChecked(frozen);
    button->setText(frozen ? desktop::tr("恢复显示") : desktop::tr("冻结显示"));

    const QPixmap normal = snowflakeIcon(normalColour(frozen));
    const QPixmap disabled = snowflakeIcon(disabledColour());
    QIcon icon;
    // A checked button draws the On pixmaps, so each is set for both states; the colour already
    // tells frozen from live.
    icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
    icon.addPixmap(normal, QIcon::Normal, QIcon::On);
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::On);
    button->setIcon(icon);

    button->setToolTip(frozen ? desktop::tr("当前画面已冻结（后台采集与记录仍在继续），点击恢复实时刷新")
                              : desktop::tr("冻结当前波形和数值画面以便查看，不影响后台采集与记录"));
}

// Needs a real button. Live is measured last, which leaves the button in that state; hints of 120
// and 96 give a minimum of 120.
void fitFreezeButtonWidth(QPushButton* button) {
    setFreezeButtonState(button, true);
    const int frozenWidth = button->sizeHint().width();
    setFreezeButtonState(button, false);
    const int liveWidth = button->sizeHint().width();
    button->setMinimumWidth(std::max(frozenWidth, liveWidth));
}

} // namespace tovrin::desktop
