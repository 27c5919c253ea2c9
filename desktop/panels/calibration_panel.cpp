/*
 * Builds the calibration page and decides which tab is in front and when the status line shows.
 * The constructor creates the widgets first, then connects them, and only then adapts them to the
 * selected channel and picks the tab. An unsaved session or a pending capture counts as busy and
 * holds the tab choice on the multi-point calibration.
 */
#include "desktop/panels/calibration_panel.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/compact_method_tabs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

constexpr int kWorkspaceMaximumWidth = 1060;
constexpr int kNameplateTab = 0;
constexpr int kLoadingTab = 1;

const char* const kMethodTabsStyle = "QTabWidget#calibrationModes::pane{border:0;background:transparent;}"
                                     "QTabWidget#calibrationModes::tab-bar{alignment:left;}"
                                     "QTabWidget#calibrationModes QTabBar::tab{padding:8px 8px;}";

} // namespace

CalibrationPanel::CalibrationPanel(Controller* controller, QWidget* host, QWidget* parent, FlowLayout* layout)
    : QWidget(parent), controller_(controller), host_(host) {
    setObjectName(QStringLiteral("calibrationPage"));
    auto* pageLayout = new QHBoxLayout(this);
    pageLayout->setContentsMargins(0, 8, 0, 0);
    pageLayout->setSpacing(0);
    auto* workspace = new QWidget(this);
    workspace->setObjectName(QStringLiteral("calibrationWorkspace"));
    workspace->setMaximumWidth(kWorkspaceMaximumWidth);
    pageLayout->addWidget(workspace, 1);
    // The workspace has the only stretch factor, so it takes the width up to its maximum; this
    // stretch absorbs the rest and keeps it at the left.
    pageLayout->addStretch();

    auto* column = new QVBoxLayout(workspace);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    headerLabel_ = new QLabel(workspace);
    headerLabel_->setWordWrap(true);
    column->addWidget(headerLabel_);

    methodTabs_ = new CompactMethodTabWidget(workspace);
    methodTabs_->setObjectName(QStringLiteral("calibrationModes"));
    methodTabs_->setIconSize(QSize(10, 10));
    methodTabs_->setStyleSheet(QString::fromLatin1(kMethodTabsStyle));
    column->addWidget(methodTabs_, 1);

    // The status line sits below both tabs, but the tabs' buttons write it.
    calibrationStatus_ = new QLabel(workspace);
    calibrationStatus_->setObjectName(QStringLiteral("calibrationStatus"));
    calibrationStatus_->setWordWrap(true);

    // The order of the two addTab calls gives the tabs their indexes, which must match
    // kNameplateTab and kLoadingTab.
    methodTabs_->addTab(buildNameplateTab(layout), tr("灵敏度换算"));
    methodTabs_->addTab(buildLoadingTab(), tr("多点标定"));
    column->addWidget(calibrationStatus_);
    // Set before connectSignals, so the connections made there do not see this switch. The choice
    // is provisional: the constructor's last call replaces it.
    methodTabs_->setCurrentIndex(kLoadingTab);

    connectSignals();
    // No button of the panel may act as the window's default button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Reaches only the buttons that exist by now, at any depth; one created later must be
        // switched off where it is made.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // On the application object the filter sees the events of every widget, not just the panel's.
    // Qt drops it when the panel is destroyed.
    qApp->installEventFilter(this);

    updateMethodUi();
    selectMethodTabForChannel();
}

CalibrationPanel::~CalibrationPanel() = default;

bool CalibrationPanel::isBusy() const {
    // The row is compared with -1, not tested for being negative, because a capture of the natural
    // zero is stored as -2 and is busy too.
    return sessionDirty_ || captureRow_ != -1;
}

void CalibrationPanel::selectMethodTabForChannel() {
    const ChannelDescriptor* channel = controller_->selectedChannel();
    // A valid scale without points is not a curve, so such a channel opens on tab 0 unless the
    // panel is busy.
    const bool onCurve = channel && channel->scale.valid && !channel->scale.points.empty();
    methodTabs_->setCurrentIndex(isBusy() || onCurve ? kLoadingTab : kNameplateTab);
}

void CalibrationPanel::setNameplateDraftPending(bool pending) {
    if (pending == nameplateDraftPending_) {
        return;
    }
    nameplateDraftPending_ = pending;
    refresh();
}

void CalibrationPanel::showStatus(const QString& text, int tab) {
    calibrationStatus_->setText(text);
    // Must be set before the visibility is worked out below, which compares it with the current
    // tab.
    statusTab_ = tab;
    showStatusForCurrentTab();
}

void CalibrationPanel::showLoadingStatus(const QString& text) {
    showStatus(text, kLoadingTab);
}

void CalibrationPanel::showStatusForCurrentTab() {
    // A text for the other tab is hidden, not lost: it shows again once this runs with its tab in
    // front.
    calibrationStatus_->setVisible(methodTabs_->currentIndex() == statusTab_);
}

} // namespace tovrin::desktop
