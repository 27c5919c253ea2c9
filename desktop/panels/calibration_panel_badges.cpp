// The mark of the method the selected channel runs on: a green dot before
// the tab's text and an "已启用" badge after it.

#include "desktop/panels/calibration_panel.h"

#include "core/translation.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/compact_method_tabs.h"

#include <QColor>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace tovrin::desktop {

namespace {

constexpr int kDotPixels = 20; // 10 × 10 logical at device pixel ratio 2
constexpr int kBadgeHeight = 18;

// Returns a dot made of two concentric circles: a faint halo and a solid core. Each theme has its
// own pair of greens, and the halo is a little more opaque in the dark one, 0.32 against 0.22.
QIcon activeDot(bool dark) {
    QPixmap pixmap(kDotPixels, kDotPixels);
    // Set before the painter opens, so the coordinates below are logical: 20 pixels at ratio 2
    // give a 10 × 10 canvas.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor halo(dark ? QStringLiteral("#22c55e") : QStringLiteral("#16a34a"));
    halo.setAlphaF(dark ? 0.32F : 0.22F);
    painter.setBrush(halo);
    // The halo spans 0.5 to 9.5 and the core 2.2 to 7.8, so both are centred on 5.0. The halo goes
    // first because the core has to cover its middle.
    painter.drawEllipse(QRectF(0.5, 0.5, 9.0, 9.0));
    painter.setBrush(QColor(dark ? QStringLiteral("#4ade80") : QStringLiteral("#16a34a")));
    painter.drawEllipse(QRectF(2.2, 2.2, 5.6, 5.6));
    // Painting ends before the pixmap is copied into the icon; a pixmap should not be copied while
    // a painter is still open on it.
    painter.end();
    return QIcon(pixmap);
}

// Only the colours differ between the themes. Padding, border and font are the same, so a change
// of theme does not resize the tab.
QString badgeStyleSheet(bool dark) {
    return dark ? QStringLiteral("QLabel{background:#132e23;color:#4ade80;border:1px solid #1f513b;border-radius:7px;"
                                 "padding:0px 5px;font-size:10px;font-weight:600;}")
                : QStringLiteral("QLabel{background:#e6f7ee;color:#147739;border:1px solid #a7e3c2;border-radius:7px;"
                                 "padding:0px 5px;font-size:10px;font-weight:600;}");
}

QLabel* makeBadge(const QString& objectName, bool dark) {
    auto* badge = new QLabel(tr("已启用"));
    badge->setObjectName(objectName);
    // The badge lies on the tab, so clicks have to pass through it to the tab bar, or pressing the
    // badge would not switch tabs.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedHeight(kBadgeHeight);
    badge->setStyleSheet(badgeStyleSheet(dark));
    return badge;
}

} // namespace

// Redrawn only when the active tab or the theme changed since the last call.
void CalibrationPanel::updateActiveMethodBadges(bool nameplateActive, bool multipointActive) {
    // Leaves before badgeTab_ and badgeDark_ are stored, so a call made before both tabs exist
    // does not count as drawn.
    if (!methodTabs_ || methodTabs_->count() < 2) {
        return;
    }
    // Multi-point wins when both flags are set: (true, true) gives 1, (true, false) gives 0. With
    // neither set, -1 matches no tab and both lose their mark.
    const int active = multipointActive ? 1 : nameplateActive ? 0 : -1;
    const bool dark = isDarkTheme();
    if (active == badgeTab_ && dark == badgeDark_) {
        return;
    }
    badgeTab_ = active;
    badgeDark_ = dark;
    const bool nameplateOnly = nameplateActive && !multipointActive;
    const QString badgeName = nameplateOnly ? QStringLiteral("nameplateActiveTabBadge")
                                            : QStringLiteral("loadingActiveTabBadge");
    QTabBar* bar = methodTabs_->tabBar();
    for (int tab = 0; tab < 2; ++tab) {
        // The tab bar does not delete a button that is replaced. It is detached first and then
        // deleted, or old badges would pile up as hidden children of the bar.
        if (QWidget* old = bar->tabButton(tab, QTabBar::RightSide)) {
            bar->setTabButton(tab, QTabBar::RightSide, nullptr);
            delete old;
        }
        if (tab == active) {
            methodTabs_->setTabIcon(tab, activeDot(dark));
            bar->setTabButton(tab, QTabBar::RightSide, makeBadge(badgeName, dark));
            methodTabs_->setTabToolTip(tab, nameplateOnly ? tr("当前通道已启用灵敏度换算") : tr("当前通道已启用多点标定"));
        } else {
            methodTabs_->setTabIcon(tab, QIcon());
            methodTabs_->setTabToolTip(tab, tab == 0 ? tr("切换到灵敏度换算") : tr("切换到多点标定"));
        }
    }
}

} // namespace tovrin::desktop
