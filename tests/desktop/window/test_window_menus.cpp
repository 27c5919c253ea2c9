// The window's menus: the entries of the menu bar, the settings button's
// pop-up and the context menu in their order; what the workspace entries,
// the keyboard shortcuts and the theme entries do; opening the folder of
// the session log.
#include "modal_dialog.h"
#include "shown_window.h"

#include "desktop/window/replay_workspace.h"
#include "tests/support/async_wait.h"
#include "desktop/window/window_menus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// A menu's entries as the user reads them: the text, then "#" and the
// object name where it has one; "|" for a separator, ">" before a submenu.
QStringList entriesOf(const QMenu* menu) {
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            entries.append(QStringLiteral("|"));
            continue;
        }
        QString entry = action->menu() != nullptr ? QStringLiteral(">") + action->text() : action->text();
        const QString name = action->menu() != nullptr ? action->menu()->objectName() : action->objectName();
        if (!name.isEmpty()) {
            entry += u'#' + name;
        }
        entries.append(entry);
    }
    return entries;
}

QMenu* menuBarMenu(const MainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

const QStringList kPanelEntries{QStringLiteral("设备与通道#devicesDockToggle"),
                                QStringLiteral("通道属性#propertiesDockToggle"),
                                QStringLiteral("通道数值与状态#channelStatusDockToggle"), QStringLiteral("|"),
                                QStringLiteral(">面板布局#panelLayoutMenu"),
                                QStringLiteral("恢复默认布局#restoreDefaultLayout")};

QStringList settingsEntries() {
    return kPanelEntries + QStringList{QStringLiteral("|"), QStringLiteral(">界面主题#themeMenu"),
                                       QStringLiteral("语言…#languageSettingsAction"), QStringLiteral("|"),
                                       QStringLiteral("关于本软件…#aboutSoftwareAction")};
}

} // namespace

class WindowMenusTest : public QObject {
    Q_OBJECT

private slots:
    void menuBarHoldsItsMenusInOrder() {
        PrivateWindowHome home;
        auto window = makeWindow();
        QStringList titles;
        for (QAction* action : window->menuBar()->actions()) {
            titles.append(action->text() + (action->menu() != nullptr ? QStringLiteral("…menu") : QString()));
        }
        QCOMPARE(titles, (QStringList{"文件…menu", "工作区…menu", "视图…menu", "设置…menu", "关于"}));
    }

    void menusHoldTheirEntriesInOrder_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("文件") << "文件" << QStringList{"打开记录", "打开运行日志文件夹#openRuntimeLogs", "退出"};
        QTest::newRow("工作区") << "工作区"
                             << QStringList{"通道配置#workspaceAction_0", "实时测量#workspaceAction_2",
                                            "标定换算#workspaceAction_1", "回放分析#workspaceAction_3"};
        QTest::newRow("视图") << "视图"
                            << QStringList{"停靠工作台",
                                           "专注测量",
                                           "设备与通道#devicesDockToggle",
                                           "通道属性#propertiesDockToggle",
                                           "通道数值与状态#channelStatusDockToggle",
                                           ">面板布局#panelLayoutMenu",
                                           "|",
                                           "恢复默认布局#restoreDefaultLayout"};
        QTest::newRow("设置") << "设置" << settingsEntries();
        QTest::newRow("settingsPopup") << "settingsPopup" << settingsEntries();
        QTest::newRow("panelLayoutMenu")
            << "panelLayoutMenu"
            << QStringList{"右侧上下分格#panelLayout_0", "底部左右分格#panelLayout_1", "右侧合并标签（上方）#panelLayout_2",
                           "|", "状态面板：底部横穿三栏#statusPanelFullWidth",
                           "状态面板：中间栏上下分区#statusPanelMiddleOnly"};
        QTest::newRow("themeMenu") << "themeMenu" << QStringList{"常规模式（精测晴蓝）", "深色模式（工业碳黑）"};
        QTest::newRow("panelsContextMenu") << "panelsContextMenu" << kPanelEntries;
    }
    void menusHoldTheirEntriesInOrder() {
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);
        PrivateWindowHome home;
        auto window = makeWindow();
        std::unique_ptr<QMenu> contextMenu;
        const QMenu* shown = menuBarMenu(*window, menu);
        if (menu == u"panelsContextMenu") {
            contextMenu.reset(window->createPopupMenu());
            QCOMPARE(contextMenu->objectName(), menu);
            QCOMPARE(contextMenu->parent(), window.get());
            shown = contextMenu.get();
        } else if (shown == nullptr) {
            shown = window->findChild<QMenu*>(menu);
        }
        QVERIFY(shown != nullptr);
        QCOMPARE(entriesOf(shown), entries);
    }

    void settingsMenusShareTheirActions() {
        PrivateWindowHome home;
        auto window = makeWindow();
        const QMenu* settings = menuBarMenu(*window, QStringLiteral("设置"));
        QCOMPARE(settings->objectName(), QStringLiteral("settingsMenu"));
        auto* button = window->findChild<QPushButton*>(QStringLiteral("settingsButton"));
        QCOMPARE(button->menu()->objectName(), QStringLiteral("settingsPopup"));
        // Separators are each menu's own; every entry is the same object.
        auto entries = [](const QMenu* menu) {
            QList<QAction*> actions = menu->actions();
            actions.removeIf([](const QAction* action) { return action->isSeparator(); });
            return actions;
        };
        QCOMPARE(entries(button->menu()), entries(settings));
        std::unique_ptr<QMenu> context(window->createPopupMenu());
        QCOMPARE(entries(context.get()), entries(settings).mid(0, entries(context.get()).size()));
        QCOMPARE(window->menus()->languageSettings()->menuRole(), QAction::NoRole);
        QCOMPARE(window->menus()->aboutSoftware()->menuRole(), QAction::NoRole);
    }

    void workspaceEntriesSelectTheirTabs_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("page");
        QTest::newRow("configuration") << "workspaceAction_0" << 0 << 0;
        QTest::newRow("calibration: page 1 is tab 2") << "workspaceAction_1" << 2 << 1;
        QTest::newRow("live: page 2 is tab 1") << "workspaceAction_2" << 1 << 2;
        QTest::newRow("replay") << "workspaceAction_3" << 3 << 3;
    }
    void workspaceEntriesSelectTheirTabs() {
        QFETCH(QString, action);
        QFETCH(int, tab);
        QFETCH(int, page);
        PrivateWindowHome home;
        auto window = makeWindow();
        window->setWorkspace(tab == 0 ? 2 : 0); // start elsewhere
        window->findChild<QAction*>(action)->trigger();
        QCOMPARE(window->findChild<QTabBar*>(QStringLiteral("workspaceTabs"))->currentIndex(), tab);
        QCOMPARE(window->findChild<QStackedWidget*>(QStringLiteral("workspaces"))->currentIndex(), page);
    }

    void openKeyClicksOpenRecording() {
        ShownWindow shown;
        QVERIFY(shown.show());
        MainWindow& window = *shown.window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.menus()->openRecording()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QPushButton* openRecording = window.findChild<ReplayWorkspace*>()->openRecording();
        // The file dialog the click opens is not wanted here.
        QObject::disconnect(openRecording, &QPushButton::clicked, &window, nullptr);
        QSignalSpy clicked(openRecording, &QPushButton::clicked);
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(clicked.count(), 1);
    }

    void quitKeyClosesTheWindow() {
        ShownWindow shown;
        QVERIFY(shown.show());
        MainWindow& window = *shown.window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.menus()->quit()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!window.isVisible());
    }

    void renameKeyWorksOnlyInTheTree_data() {
        QTest::addColumn<bool>("treeFocused");
        QTest::newRow("tree focused: renames") << true;
        QTest::newRow("focus elsewhere: nothing") << false;
    }
    void renameKeyWorksOnlyInTheTree() {
        QFETCH(bool, treeFocused);
        ShownWindow shown;
        QVERIFY(shown.show());
        MainWindow& window = *shown.window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("deviceTree"));
        QTreeWidgetItem* channel = tree->topLevelItem(0)->child(0);
        QVERIFY(channel != nullptr);
        tree->setCurrentItem(channel);
        QWidget* elsewhere = window.findChild<QPushButton*>(QStringLiteral("primaryAction"));
        QWidget* focused = treeFocused ? static_cast<QWidget*>(tree) : elsewhere;
        focused->setFocus();
        TOVRIN_TRY_VERIFY(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key_F2);
        ShownWindow::settle();
        QCOMPARE(tree->indexWidget(tree->currentIndex()) != nullptr, treeFocused);
    }

    void darkChosenInTheSettingsMenuShowsInThePopup() {
        PrivateWindowHome home;
        auto window = makeWindow();
        const QMenu* settings = menuBarMenu(*window, QStringLiteral("设置"));
        const QMenu* themes = nullptr;
        for (QAction* action : settings->actions()) {
            if (action->menu() != nullptr && action->menu()->objectName() == u"themeMenu") {
                themes = action->menu();
            }
        }
        QVERIFY(themes != nullptr);
        themes->actions().at(1)->trigger(); // 深色模式（工业碳黑）

        auto* popup = window->findChild<QMenu*>(QStringLiteral("settingsPopup"));
        QAction* popupDark = nullptr;
        QAction* popupLight = nullptr;
        for (QAction* action : popup->actions()) {
            if (action->menu() != nullptr && action->menu()->objectName() == u"themeMenu") {
                popupLight = action->menu()->actions().at(0);
                popupDark = action->menu()->actions().at(1);
            }
        }
        QVERIFY(popupDark != nullptr);
        QVERIFY(popupDark->isChecked());
        QVERIFY(!popupLight->isChecked());
        window->applyTheme(false, false);
    }

    void dialogEntriesOpenTheirDialogs_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("语言…") << "languageSettingsAction" << "languageSettingsDialog";
        QTest::newRow("关于本软件…") << "aboutSoftwareAction" << "aboutSoftwareDialog";
        QTest::newRow("关于 on the menu bar") << "关于" << "aboutSoftwareDialog";
    }
    void dialogEntriesOpenTheirDialogs() {
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        PrivateWindowHome home;
        auto window = makeWindow();
        QAction* action = window->findChild<QAction*>(entry);
        for (QAction* bar : window->menuBar()->actions()) {
            if (action == nullptr && bar->text() == entry) {
                action = bar;
            }
        }
        QVERIFY(action != nullptr);
        QString opened;
        const QWidget* parent = nullptr;
        whenModal([&](QDialog& shown) {
            opened = shown.objectName();
            parent = shown.parentWidget();
            shown.reject();
        });
        action->trigger();
        QCOMPARE(opened, dialog);
        QCOMPARE(parent, window.get());
    }

    void runtimeLogFolderOpensTheLogsFolder_data() {
        QTest::addColumn<bool>("withLog");
        QTest::addColumn<bool>("openerAgrees");
        QTest::addColumn<bool>("reported");
        QTest::newRow("opened") << true << true << false;
        QTest::newRow("the handler refuses") << true << false << true;
        QTest::newRow("no session log") << false << true << true;
    }
    void runtimeLogFolderOpensTheLogsFolder() {
        QFETCH(bool, withLog);
        QFETCH(bool, openerAgrees);
        QFETCH(bool, reported);
        PrivateWindowHome home;
        const QString logs = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                 .filePath(QStringLiteral("logs"));
        if (!withLog) {
            // A file where the logs folder belongs: the session log cannot open.
            QVERIFY(QDir().mkpath(QFileInfo(logs).absolutePath()));
            QFile blocker(logs);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        auto window = makeWindow();
        QCOMPARE(window->controller().sessionLogPath().isEmpty(), !withLog);
        std::optional<QUrl> opened;
        window->setUrlOpener([&](const QUrl& url) {
            opened = url;
            return openerAgrees;
        });
        window->findChild<QAction*>(QStringLiteral("openRuntimeLogs"))->trigger();
        if (withLog) {
            QVERIFY(opened.has_value());
            QCOMPARE(*opened, QUrl::fromLocalFile(QFileInfo(logs).absoluteFilePath()));
        } else {
            QVERIFY(!opened.has_value());
        }
        QCOMPARE(window->statusBar()->currentMessage(),
                 reported ? QStringLiteral("无法打开运行日志文件夹") : QString());
    }
};

QTEST_MAIN(WindowMenusTest)
#include "test_window_menus.moc"
