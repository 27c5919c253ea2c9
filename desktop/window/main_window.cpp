#include "desktop/window/main_window.h"

#include "core/software_version.h"
#include "core/translation.h"
#include "desktop/controller/instrument_wait_hint.h"
#include "desktop/controller/settings_keys.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/numeric_entry.h"
#include "desktop/panels/wheel_guard.h"
#include "desktop/window/accessibility_guard.h"
#include "desktop/window/badge_image.h"
#include "desktop/window/notice_status_bar.h"
#include "desktop/window/properties_dock_fold.h"
#include "desktop/window/screen_fit.h"
#include "desktop/window/status_docking.h"
#include "desktop/window/window_sizes.h"
#include "resources/brand_resource.h"
#include "resources/ui_resource.h"

#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>


namespace tovrin::desktop {

namespace {

constexpr int kNoticeMs = 8000;
constexpr QSize kBuiltSize = kWindowBuiltSize;
constexpr QSize kLeastSize = kWindowLeastSize;
constexpr QStringView kLayoutLockedKey = u"measurementLayoutLocked";
constexpr int kIconSizes[] = {16, 20, 24, 32, 48, 64, 128, 256, 512, 1024};

// Whether object is inside the subtree rooted at ancestor.
bool isWithin(const QObject* object, const QObject* ancestor) {
    for (; object != nullptr; object = object->parent()) {
        if (object == ancestor) {
            return true;
        }
    }
    return false;
}

// The window's own status bar; a plain one only before buildUi made it.
void showNotice(QMainWindow& window, const QString& text) {
    if (auto* bar = dynamic_cast<NoticeStatusBar*>(window.statusBar())) {
        bar->showNotice(text, kNoticeMs);
    } else {
        window.statusBar()->showMessage(text, kNoticeMs);
    }
}

} // namespace

MainWindow::MainWindow(QWidget* parent, Controller::PortEnumerator portEnumerator,
                       Controller::TransportFactory transportFactory, ControllerServices services)
    : QMainWindow(parent, Qt::WindowFlags()),
      statusClock_(services.clock != nullptr ? services.clock : systemSteadyClock()),
      controller_(std::in_place, this, std::move(portEnumerator), std::move(transportFactory), std::move(services)) {
    installAccessibilityGuard();
    // Every editor of the window and its dialogs, those made later included.
    guardEditorsFromWheel(this);
    acceptNumbersWhole(this, [this](const QString& text) { showStatusMessage(text); });
    QApplication::setPalette(themePalette(isDarkTheme() ? Theme::Dark : Theme::Light));
    tovrinRegisterBrandResource();
    tovrinRegisterUiResource();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(tr("TOVRIN 测量软件 %1").arg(QString::fromLatin1(softwareVersion)));
    setWindowIcons();
    setDockLayoutOptions();
    resize(kBuiltSize);
    setMinimumSize(kLeastSize);
    buildUi();
    controller_->setDisplayLayoutProvider([this] { return displayLayoutJson(); });
    connectController();
    syncChannels();
    rebuildChannelConfigTable();
    refresh();
    restoreLayout();
    // After the stored layout: its docks are the ones a narrow window folds.
    propertiesDockFold_ = new PropertiesDockFold(this, parts_.propertiesDock);
    attachStatusDocking();
    applyStoredLayoutLock();
}

MainWindow::~MainWindow() {
    statusDocking_.reset();
    detachFromController();
    // Cancels a replay load, ends the tasks and the acquisition, waits for the
    // recording writers and closes the session log while every part of the
    // window still exists; the members and the widget tree go after.
    controller_.reset();
}

void MainWindow::detachFromController() {
    const Controller* controller = &*controller_;
    QObject::disconnect(controller, nullptr, this, nullptr);
    const QList<QObject*> descendants = findChildren<QObject*>();
    for (QObject* child : descendants) {
        if (isWithin(child, controller)) {
            continue;
        }
        QObject::disconnect(controller, nullptr, child, nullptr);
        QObject::disconnect(child, nullptr, this, nullptr);
    }
}

void MainWindow::setWindowIcons() {
    const QImage symbol(QStringLiteral(":/brand/tovrin-symbol.png"));
    QIcon icon;
    for (const int size : kIconSizes) {
        icon.addPixmap(QPixmap::fromImage(badgeImage(symbol, size)));
    }
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
}

void MainWindow::setDockLayoutOptions() {
    setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks | GroupedDragging);
    setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    setDocumentMode(true);
}

void MainWindow::applyStoredLayoutLock() {
    const bool locked = applicationSettings().value(kLayoutLockedKey, false).toBool();
    if (parts_.layoutLock == nullptr) {
        setLayoutLocked(locked);
        return;
    }
    parts_.layoutLock->setChecked(locked);
    connect(parts_.layoutLock, &QToolButton::toggled, this, &MainWindow::setLayoutLocked);
    setLayoutLocked(parts_.layoutLock->isChecked());
}

void MainWindow::pageShown(int page) {
    state_.page = page;
}

void MainWindow::setWorkspace(int workspace) {
    const int tab = tabOfWorkspace(workspace);
    if (tab >= 0 && parts_.workspaceTabs != nullptr) {
        parts_.workspaceTabs->setCurrentIndex(tab);
    }
}

void MainWindow::showStatusMessage(const QString& text) {
    if (text.trimmed().isEmpty()) {
        statusBar()->clearMessage();
        return;
    }
    // The port scan's hint comes every second: it waits until a newer
    // notice has had its time, and while shown it stays, without flicker.
    const QString shown = statusBar()->currentMessage();
    if (text == instrumentWaitHint() && !shown.isEmpty() && shown != text) {
        return;
    }
    showNotice(*this, text);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shown on a screen, or moved to another, the window keeps within it:
    // fitted here, before the screen draws it, to the screen it opens on,
    // which is known only now; and again once the desktop has put its frame
    // around it, whose title bar must be on the screen too.
    fitWithinScreen(*this, kLeastSize);
    QTimer::singleShot(0, this, [this] { fitWithinScreen(*this, kLeastSize); });
    if (QWindow* handle = windowHandle(); handle != nullptr && !screenFitConnected_) {
        screenFitConnected_ = true;
        connect(handle, &QWindow::screenChanged, this, [this] { fitWithinScreen(*this, kLeastSize); });
    }
    // The status bar hides its own texts for a notice only while they are
    // shown: a notice given before the window was would be drawn over them.
    // Given again now, it hides them, and shows for its whole time.
    const QString notice = statusBar()->currentMessage();
    if (!notice.isEmpty()) {
        statusBar()->clearMessage(); // the same text again would change nothing
        showNotice(*this, notice);
    }
}

bool MainWindow::openRecordingFile(const QString& path) {
    if (!controller_->openRecording(path)) {
        return false;
    }
    if (parts_.workspaceTabs != nullptr) {
        parts_.workspaceTabs->setCurrentIndex(kReplayTab);
    }
    return true;
}

QJsonObject MainWindow::displayLayoutJson() const {
    if (parts_.livePlotDeck == nullptr) {
        return {};
    }
    QJsonObject layout = parts_.livePlotDeck->plotLayoutToJson(true);
    if (parts_.liveNumericDeck != nullptr) {
        layout.insert(QStringLiteral("numericDisplays"), parts_.liveNumericDeck->numericLayoutToJson());
    }
    return layout;
}

void MainWindow::setLayoutLocked(bool locked) {
    state_.layoutLocked = locked;
    if (parts_.livePlotDeck != nullptr) {
        parts_.livePlotDeck->setLayoutLocked(locked);
    }
    if (parts_.liveNumericDeck != nullptr) {
        parts_.liveNumericDeck->setLayoutLocked(locked);
    }
    if (parts_.replayPlotDeck != nullptr) {
        parts_.replayPlotDeck->setLayoutLocked(locked);
    }
    if (parts_.replayNumericDeck != nullptr) {
        parts_.replayNumericDeck->setLayoutLocked(locked);
    }
    updateLayoutLockIcon();
    if (parts_.layoutLock != nullptr) {
        const QString hint = locked ? tr("布局已锁定，点击解锁") : tr("布局已解锁，点击锁定");
        parts_.layoutLock->setToolTip(hint);
        parts_.layoutLock->setAccessibleName(hint);
    }
    applicationSettings().setValue(kLayoutLockedKey, locked);
    const QDockWidget::DockWidgetFeatures features =
        locked ? QDockWidget::DockWidgetClosable
               : QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    for (QDockWidget* dock : {parts_.devicesDock, parts_.propertiesDock, parts_.channelStatusDock}) {
        if (dock != nullptr) {
            dock->setFeatures(features);
        }
    }
    setStatusDockingLocked(locked);
}

} // namespace tovrin::desktop
