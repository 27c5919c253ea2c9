// The devices dock's widgets: heading, tree with its rename action, status
// card with the page slide and the pager.
#include "desktop/window/devices_dock.h"

#include "core/translation.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/window/device_status_slide.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

constexpr int kArrowWidth = 26;
constexpr int kArrowHeight = 24;
constexpr int kMinimumWidth = 236;

} // namespace

// The desktop:: prefix matters: inside a QObject class a plain tr would resolve to the class's own
// static tr. The constructor then builds from the inside out, because the layout below needs
// deviceTree_ to exist.
DevicesDock::DevicesDock(QWidget* parent) : QDockWidget(desktop::tr("设备与通道"), parent) {
    setObjectName(QStringLiteral("devicesDock"));
    buildTree();

    deviceSidebar_ = new QWidget;
    deviceSidebar_->setObjectName(QStringLiteral("deviceSidebar"));
    // The ignored vertical policy keeps the sidebar's own height hint out of the sizing, so the
    // sidebar follows the height of the scroll area's view.
    deviceSidebar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(deviceSidebar_);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->setSpacing(6);
    auto* heading = new QLabel(desktop::tr("设备与通道"));
    heading->setObjectName(QStringLiteral("sidebarChannelHeading"));
    // The heading's large type would hold the dock wider than its minimum
    // in the longer languages.
    heading->setWordWrap(true);
    layout->addWidget(heading);
    // Until this call the tree has no parent; the layout gives it to the sidebar. Stretch 1 hands
    // the tree all spare height, which leaves the status card at the bottom.
    layout->addWidget(deviceTree_, 1);
    // Creates sidebarStatusCard_, so it must run before the next line adds that widget.
    buildStatusCard(deviceSidebar_);
    layout->addWidget(sidebarStatusCard_);

    deviceSidebarScroll_ = new QScrollArea;
    deviceSidebarScroll_->setObjectName(QStringLiteral("deviceSidebarScroll"));
    deviceSidebarScroll_->setWidgetResizable(true);
    deviceSidebarScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    deviceSidebarScroll_->setFrameShape(QFrame::NoFrame);
    deviceSidebarScroll_->setStyleSheet(deviceSidebarStyleSheet(isDarkTheme() ? Theme::Dark : Theme::Light));
    // The scroll area takes ownership of the sidebar here, and the dock takes the scroll area in
    // turn, so no member pointer needs a delete.
    deviceSidebarScroll_->setWidget(deviceSidebar_);
    setWidget(deviceSidebarScroll_);
    setMinimumWidth(kMinimumWidth);
}

// Child widgets are deleted in QWidget's destructor, when the members declared in DevicesDock are
// already gone. A selection signal sent while the tree is torn down would otherwise reach a
// half-destroyed dock.
DevicesDock::~DevicesDock() {
    // The tree goes with the base class, after this part of the dock.
    disconnect(deviceTree_, nullptr, this, nullptr);
}

// Creates the tree, its rename action and its menu, and connects them once; rebuildDeviceTree
// later replaces only the items, so these connections stay valid.
void DevicesDock::buildTree() {
    deviceTree_ = new QTreeWidget;
    deviceTree_->setObjectName(QStringLiteral("deviceTree"));
    deviceTree_->setHeaderHidden(true);
    // A double click asks for a rename, so it must not fold or unfold a device at the same time.
    deviceTree_->setExpandsOnDoubleClick(false);
    // Channel items may carry the editable flag, but the view opens no editor by itself: a double
    // click and F2 both go through renameRequested, and the receiver decides.
    deviceTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    deviceTree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Together with the zero minimum height this lets the tree shrink as far as needed, so that a
    // low window takes space from the tree before the card.
    deviceTree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    deviceTree_->setMinimumHeight(0);
    deviceTree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    renameChannelAction_ = new QAction(desktop::tr("修改通道名"), deviceTree_);
    renameChannelAction_->setObjectName(QStringLiteral("renameChannelAction"));
    renameChannelAction_->setShortcut(QKeySequence(Qt::Key_F2));
    // F2 acts only while the tree itself has the keyboard focus. That works because the action is
    // added to the tree as well as to the menu.
    renameChannelAction_->setShortcutContext(Qt::WidgetShortcut);
    deviceTree_->addAction(renameChannelAction_);
    deviceTreeMenu_ = new QMenu(deviceTree_);
    deviceTreeMenu_->addAction(renameChannelAction_);

    connect(deviceTree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { emit renameRequested(item); });
    // The action carries no item, so the current one is used; it is null when nothing is current,
    // and receivers must allow for that.
    connect(renameChannelAction_, &QAction::triggered, this,
            [this] { emit renameRequested(deviceTree_->currentItem()); });
    connect(deviceTree_, &QTreeWidget::customContextMenuRequested, this, &DevicesDock::showDeviceTreeMenu);
    connect(deviceTree_, &QTreeWidget::itemSelectionChanged, this, &DevicesDock::treeSelectionChanged);
}

void DevicesDock::buildStatusCard(QWidget* sidebar) {
    sidebarStatusCard_ = new QWidget(sidebar);
    sidebarStatusCard_->setObjectName(QStringLiteral("sidebarStatusCard"));
    auto* layout = new QVBoxLayout(sidebarStatusCard_);
    layout->setContentsMargins(12, 10, 12, 8);
    layout->setSpacing(3);

    sidebarDeviceInfo_ = new QLabel;
    sidebarDeviceInfo_->setObjectName(QStringLiteral("sidebarDeviceInfo"));
    sidebarDeviceInfo_->setWordWrap(true);
    sidebarDeviceInfo_->setTextFormat(Qt::RichText);
    layout->addWidget(sidebarDeviceInfo_);
    // As a child of the label, the slide covers just the card's text and is clipped to it. It
    // would also appear in a grab of the label, so stepDeviceStatusPage hides it first.
    deviceStatusSlide_ = new DeviceStatusSlide(sidebarDeviceInfo_);

    deviceStatusPager_ = new QWidget(sidebarStatusCard_);
    deviceStatusPager_->setObjectName(QStringLiteral("deviceStatusPager"));
    auto* pager = new QHBoxLayout(deviceStatusPager_);
    pager->setContentsMargins(0, 0, 0, 0);
    // The arrows take deviceStatusPager_ as their parent, so the pager must exist before either is
    // created.
    previousDeviceStatus_ =
        createDeviceStatusArrow(QStringLiteral("previousDeviceStatus"), desktop::tr("上一台设备"), QStringLiteral("‹"), -1);
    statusPageNumber_ = new QLabel;
    statusPageNumber_->setObjectName(QStringLiteral("statusPageNumber"));
    statusPageNumber_->setAlignment(Qt::AlignCenter);
    nextDeviceStatus_ =
        createDeviceStatusArrow(QStringLiteral("nextDeviceStatus"), desktop::tr("下一台设备"), QStringLiteral("›"), 1);
    pager->addWidget(previousDeviceStatus_);
    pager->addWidget(statusPageNumber_, 1);
    pager->addWidget(nextDeviceStatus_);
    // Stays hidden until showDeviceStatus gets more than one page.
    deviceStatusPager_->hide();
    layout->addWidget(deviceStatusPager_);
}

QToolButton* DevicesDock::createDeviceStatusArrow(const QString& objectName, const QString& caption,
                                                  const QString& arrow, int step) {
    auto* button = new QToolButton(deviceStatusPager_);
    button->setObjectName(objectName);
    button->setProperty("deviceStatusArrow", true);
    button->setText(arrow);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    button->setFixedSize(kArrowWidth, kArrowHeight);
    // A tool button takes focus only from the Tab key by default; this adds focus on a click.
    button->setFocusPolicy(Qt::StrongFocus);
    // The step is captured by value: -1 goes back and 1 goes on, and stepDeviceStatusPage does the
    // wrapping.
    connect(button, &QToolButton::clicked, this, [this, step] { stepDeviceStatusPage(step); });
    return button;
}

} // namespace tovrin::desktop
