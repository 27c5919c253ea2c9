#include "desktop/window/window_toolbar.h"

#include "core/translation.h"
#include "desktop/displays/brand_wordmark.h"
#include "desktop/displays/theme.h"
#include "desktop/window/action_flow.h"
#include "desktop/window/device_scenario_model.h"
#include "desktop/panels/eliding_combo_box.h"
#include "desktop/window/freeze_button.h"
#include "desktop/window/settings_icon_engine.h"
#include "desktop/window/theme_switch_button.h"
#include "desktop/window/toolbar_rows.h"
#include "desktop/window/workspace_icon_engine.h"
#include "desktop/window/workspace_numbering.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace tovrin::desktop {

namespace {

QFrame* divider(const char* objectName, int width, int height) {
    auto* frame = new QFrame;
    frame->setObjectName(QLatin1String(objectName));
    frame->setFixedSize(width, height);
    return frame;
}

QPushButton* actionButton(const char* objectName, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

QHBoxLayout* rowLayout(QWidget* owner, int spacing = -1) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) {
        layout->setSpacing(spacing);
    }
    return layout;
}

// The brand symbol scaled into its box; empty at its size when the image is
// not part of the build.
QLabel* brandSymbolLabel() {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("brandSymbol"));
    label->setAccessibleName(desktop::tr("TOVRIN 标志"));
    label->setFixedSize(25, 44);
    label->setPixmap(brandSymbol(25, 44, darkThemeActive() ? Theme::Dark : Theme::Light));
    return label;
}

// Texts of the four tabs, in tab order.
QString tabText(int tab) {
    switch (tab) {
    case 0: return desktop::tr("通道配置");
    case 1: return desktop::tr("实时测量");
    case 2: return desktop::tr("标定换算");
    default: return desktop::tr("回放分析");
    }
}

// The brand's column, as wide as the devices dock below it where the
// window has the room; on a window too narrow for it and every workspace
// tab whole, it gives up its margins around the logo before a tab is cut.
class BrandColumn : public QWidget {
public:
    static constexpr int kWidth = 236;

    BrandColumn() {
        setObjectName(QStringLiteral("brandColumn"));
        setMaximumWidth(kWidth);
    }

    QSize sizeHint() const override { return {kWidth, QWidget::sizeHint().height()}; }
};

} // namespace

WindowToolbar::WindowToolbar(QMainWindow* window) : QObject(window) {
    brandToolbar_ = new QToolBar(window);
    brandToolbar_->setObjectName(QStringLiteral("brandToolbar"));
    brandToolbar_->setWindowTitle(desktop::tr("品牌与工作区导航"));
    brandToolbar_->setMovable(false);
    brandToolbar_->setFloatable(false);
    brandToolbar_->setAllowedAreas(Qt::TopToolBarArea);
    brandToolbar_->layout()->setContentsMargins(0, 0, 0, 0);
    QWidget* row1 = buildHeaderRow1();
    QWidget* row2 = buildHeaderRow2();
    brandHeader_ = new ToolbarRows(row1, row2, 68, 12);
    brandHeader_->setObjectName(QStringLiteral("brandHeader"));
    brandToolbar_->addWidget(brandHeader_);

    // Built inside a widget of the window, so that the buttons are sized
    // with the window's style sheet (the freeze button fits its width).
    auto* holder = new QWidget(window);
    holder->hide();
    QWidget* actions = buildAcquisitionActions(holder);
    QWidget* displayRow = buildDisplayRow(holder);
    actionRows_ = new ToolbarRows(actions, displayRow, 0, 0);
    actionRows_->setParent(window);
    delete holder;
}

WindowToolbar::~WindowToolbar() = default;

QWidget* WindowToolbar::buildHeaderRow1() {
    auto* row = new QWidget;
    QHBoxLayout* layout = rowLayout(row, 18);

    auto* column = new BrandColumn;
    QHBoxLayout* columnLayout = rowLayout(column, 0);

    auto* logoGroup = new QWidget;
    logoGroup->setObjectName(QStringLiteral("brandLogoGroup"));
    logoGroup->setFixedSize(153, 44);
    QHBoxLayout* logoLayout = rowLayout(logoGroup, 12);
    wordmarkLabel_ = new QLabel;
    wordmarkLabel_->setPixmap(brandWordmark(116, 25, darkThemeActive() ? Theme::Dark : Theme::Light));
    // The brand name, the same in every language.
    wordmarkLabel_->setAccessibleName(QStringLiteral("TOVRIN"));
    wordmarkLabel_->setFixedSize(116, 25);
    symbolLabel_ = brandSymbolLabel();
    logoLayout->addWidget(symbolLabel_, 0, Qt::AlignVCenter);
    logoLayout->addWidget(wordmarkLabel_, 0, Qt::AlignVCenter);

    columnLayout->addStretch();
    columnLayout->addWidget(logoGroup, 0, Qt::AlignVCenter);
    columnLayout->addStretch();
    columnLayout->addWidget(divider("brandDivider", 1, 40), 0, Qt::AlignVCenter);

    workspaceTabs_ = new QTabBar;
    workspaceTabs_->setObjectName(QStringLiteral("workspaceTabs"));
    workspaceTabs_->setDrawBase(false);
    workspaceTabs_->setAccessibleName(desktop::tr("工作区"));
    workspaceTabs_->setExpanding(false);
    workspaceTabs_->setUsesScrollButtons(false);
    // Whole titles: the header wraps its controls before the tabs lose room.
    workspaceTabs_->setElideMode(Qt::ElideNone);
    workspaceTabs_->setIconSize(QSize(15, 15));
    for (int tab = 0; tab < int(kPageOfTab.size()); ++tab) {
        // Each tab's glyph is the one of its page.
        const int index = workspaceTabs_->addTab(QIcon(new WorkspaceIconEngine(pageOfTab(tab))), tabText(tab));
        workspaceTabs_->setTabToolTip(index, tabText(tab));
    }
    workspaceTabs_->setCurrentIndex(kLiveTab);

    layout->addWidget(column, 0);
    layout->addWidget(workspaceTabs_, 0, Qt::AlignBottom);
    return row;
}

QWidget* WindowToolbar::buildHeaderRow2() {
    auto* row = new QWidget;
    QHBoxLayout* layout = rowLayout(row, 10);

    layoutLock_ = new QToolButton;
    layoutLock_->setObjectName(QStringLiteral("layoutLock"));
    layoutLock_->setCheckable(true);
    layoutLock_->setCursor(Qt::PointingHandCursor);
    layoutLock_->setFixedSize(36, 36);
    layoutLock_->setIconSize(QSize(18, 18));

    auto* scenario = new QFrame;
    scenario->setObjectName(QStringLiteral("acquisitionScenario"));
    // The box names the device in use, which must read without hovering: the
    // frame keeps the width the box's longest entry needs, so that a narrow
    // header wraps its controls onto a second row rather than cut the name.
    // (The box itself takes a minimum width from the style sheet, which
    // would let a row squeeze it.)
    scenario->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* scenarioLayout = new QHBoxLayout(scenario);
    scenarioLayout->setContentsMargins(4, 4, 4, 4);
    scenarioLayout->setSpacing(6);
    scenarioSelect_ = new ElidingComboBox;
    scenarioSelect_->setObjectName(QStringLiteral("scenarioSelect"));
    scenarioSelect_->setAccessibleName(desktop::tr("设备场景"));
    scenarioModel_ = new DeviceScenarioModel(scenarioSelect_);
    scenarioSelect_->setModel(scenarioModel_);
    scenarioSelect_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    scenarioSelect_->setFixedHeight(36);
    // The hint belongs to the frame around the box and its button: the box's
    // own tip is left free for its whole text whenever that text is cut.
    scenario->setToolTip(desktop::tr("选择真实设备后，可在旁边连接或断开。"));
    connectVmt620_ = actionButton("connectVmt620", desktop::tr("连接"));
    connectVmt620_->setCursor(Qt::PointingHandCursor);
    connectVmt620_->setFixedHeight(36);
    scenarioLayout->addWidget(scenarioSelect_, 0, Qt::AlignVCenter);
    scenarioLayout->addWidget(connectVmt620_, 0, Qt::AlignVCenter);

    settingsButton_ = actionButton("settingsButton", desktop::tr("设置"));
    settingsButton_->setCursor(Qt::PointingHandCursor);
    settingsButton_->setFixedHeight(36);
    settingsButton_->setIcon(QIcon(new SettingsIconEngine));
    settingsButton_->setIconSize(QSize(16, 16));

    themeSwitch_ = new ThemeSwitchButton(isDarkTheme(), nullptr);

    layout->addWidget(layoutLock_, 0, Qt::AlignVCenter);
    layout->addWidget(divider("controlsDivider", 1, 20), 0, Qt::AlignVCenter);
    layout->addWidget(scenario, 0, Qt::AlignVCenter);
    layout->addWidget(divider("controlsDivider", 1, 20), 0, Qt::AlignVCenter);
    layout->addWidget(settingsButton_, 0, Qt::AlignVCenter);
    layout->addWidget(themeSwitch_, 0, Qt::AlignVCenter);
    return row;
}

QWidget* WindowToolbar::buildAcquisitionActions(QWidget* parent) {
    auto* actions = new QWidget(parent);
    actions->setObjectName(QStringLiteral("acquisitionActions"));
    QLayout* layout = actionFlow(actions);

    primaryAction_ = actionButton("primaryAction", desktop::tr("开始预览"));
    recordAction_ = actionButton("recordAction", desktop::tr("● 开始记录"));
    freezeDisplay_ = actionButton("freezeDisplay", QString());
    freezeDisplay_->setCheckable(true);
    freezeDisplay_->setIconSize(QSize(14, 14));
    tareReading_ = actionButton("tareReading", desktop::tr("调零"));
    grossReading_ = actionButton("grossReading", desktop::tr("恢复"));
    excitationPreheat_ = actionButton("excitationPreheat", desktop::tr("激励预热"));
    excitationPreheat_->setCheckable(true);
    excitationPreheat_->setToolTip(
        desktop::tr("提前开启电桥激励预热；停采与标定期间保持激励不断电，消除开机前十几秒热漂弯曲。"));
    for (QPushButton* button :
         {primaryAction_, recordAction_, freezeDisplay_, tareReading_, grossReading_, excitationPreheat_}) {
        layout->addWidget(button);
    }
    // Shown by the refresh only when the source can keep the excitation on.
    excitationPreheat_->hide();
    fitFreezeButtonWidth(freezeDisplay_);
    return actions;
}

QWidget* WindowToolbar::buildDisplayRow(QWidget* parent) {
    displayRow_ = new QWidget(parent);
    QHBoxLayout* layout = rowLayout(displayRow_);
    measurementDisplayActions_ = new QWidget;
    measurementDisplayActions_->setObjectName(QStringLiteral("measurementDisplayActions"));
    actionFlow(measurementDisplayActions_);
    replayDisplayActions_ = new QWidget;
    actionFlow(replayDisplayActions_);
    layout->addWidget(measurementDisplayActions_);
    layout->addWidget(replayDisplayActions_);
    return displayRow_;
}

void WindowToolbar::showFrozen(bool frozen) {
    setFreezeButtonState(freezeDisplay_, frozen);
    freezeLook_ = std::pair{frozen, isDarkTheme()};
}

} // namespace tovrin::desktop
