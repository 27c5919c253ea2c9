// The window's menus: the entries of the menu bar, the settings button's
// pop-up and the context menu in their order; what the workspace entries,
// the keyboard shortcuts and the theme entries do; opening the folder of
// the session log.
#include "modal_dialog.h"
#include "shown_window.h"

#include "desktop/panels/channel_model.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/window_menus.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/support/async_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <optional>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// A menu's entries as the user reads them: the text, then "#" and the
// object name where it has one; "|" for a separator, ">" before a submenu.
QStringList entriesOf(const QMenu* menu) {
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        // A separator is an action too, one that usually has no text, so it is sorted out first;
        // otherwise it could show up as an empty entry instead of "|".
        if (action->isSeparator()) {
            entries.append(QStringLiteral("|"));
            continue;
        }
        // For a submenu the text comes from the action but the name from the menu it opens, so an
        // action reading 面板布局 whose menu is named panelLayoutMenu gives ">面板布局#panelLayoutMenu".
        QString entry = action->menu() != nullptr ? QStringLiteral(">") + action->text() : action->text();
        const QString name = action->menu() != nullptr ? action->menu()->objectName() : action->objectName();
        // Without a name the entry is the bare text. An expected entry such as "退出" therefore also
        // states that its action has no object name: naming the action in the window breaks the
        // comparison.
        if (!name.isEmpty()) {
            entry += u'#' + name;
        }
        entries.append(entry);
    }
    return entries;
}

// The name of the listed channel with the id; empty when none has it.
std::string channelName(const MainWindow& window, const std::string& id) {
    // The list is asked for again on each call, so the same id can be looked up before and after a
    // rename and the two names compared.
    for (const ChannelDescriptor& channel : window.controller().visibleChannels()) {
        if (channel.id == id) {
            return channel.name;
        }
    }
    return {};
}

// Finds a menu by the exact text of its entry on the bar. Null means either that no entry has the
// title or that the entry opens no menu, as with 关于; menusHoldTheirEntriesInOrder takes null as
// the sign to search by object name instead.
QMenu* menuBarMenu(const MainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

// The whole context menu, and at the same time the head of the settings menu: settingsEntries()
// appends to this list, so a change here alters what is expected of three menus.
const QStringList kPanelEntries{QStringLiteral("设备与通道#devicesDockToggle"),
                                QStringLiteral("通道属性#propertiesDockToggle"),
                                QStringLiteral("通道数值与状态#channelStatusDockToggle"), QStringLiteral("|"),
                                QStringLiteral(">面板布局#panelLayoutMenu"),
                                QStringLiteral("恢复默认布局#restoreDefaultLayout")};

// The expected list for both the 设置 menu on the bar and the pop-up of the settings button, so an
// entry added to one of them alone fails the other's row.
QStringList settingsEntries() {
    return kPanelEntries + QStringList{QStringLiteral("|"), QStringLiteral(">界面主题#themeMenu"),
                                       QStringLiteral("语言…#languageSettingsAction"), QStringLiteral("|"),
                                       QStringLiteral("关于本软件…#aboutSoftwareAction")};
}

} // namespace

// The tests that send keys use a ShownWindow and wait for it to be active, because Qt delivers
// shortcuts and keyboard focus in the active window. Tests that merely read menus or trigger
// actions make an unshown window after a PrivateWindowHome. No window is shared between tests, so
// their order does not matter to the menus they read.
class WindowMenusTest : public QObject {
    Q_OBJECT

private slots:
    void menuBarHoldsItsMenusInOrder() {
        // Declared before the window, so that it is destroyed after it: the window has its home
        // for its whole life.
        PrivateWindowHome home;
        auto window = makeWindow();
        QStringList titles;
        for (QAction* action : window->menuBar()->actions()) {
            // The suffix tells a title that opens a menu from one that acts at once: 文件 becomes
            // "文件…menu", while 关于, which has no menu, stays as it is.
            titles.append(action->text() + (action->menu() != nullptr ? QStringLiteral("…menu") : QString()));
        }
        QCOMPARE(titles, (QStringList{"文件…menu", "工作区…menu", "视图…menu", "设置…menu", "关于"}));
    }

    // A row names its menu either by the title on the menu bar, as 文件 does, or by object name, as
    // themeMenu does. The test tries the title first, so an object name equal to a title on the
    // bar would never be searched for.
    void menusHoldTheirEntriesInOrder_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("文件") << "文件" << QStringList{"打开记录", "打开运行日志文件夹#openRuntimeLogs", "退出"};
        // The number at the end of each name is the page's, not the place in the menu: the entries
        // stand in the order of the tabs, which puts page 2 before page 1.
        QTest::newRow("工作区") << "工作区"
                             << QStringList{"通道配置#workspaceAction_0", "实时测量#workspaceAction_2",
                                            "标定换算#workspaceAction_1", "回放分析#workspaceAction_3"};
        // Not built from kPanelEntries, because the separators differ: here the panel layout
        // follows the toggles directly, and the separator stands between it and the restore entry.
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
        // Declared after the window so that it is destroyed first. The window is the menu's parent
        // and would delete it along with its other children; the pointer would then delete it a
        // second time.
        std::unique_ptr<QMenu> contextMenu;
        const QMenu* shown = menuBarMenu(*window, menu);
        if (menu == u"panelsContextMenu") {
            // createPopupMenu() builds a new menu on each call and leaves it to the caller, so
            // this menu cannot be looked up in the window beforehand like the others.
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

    // Compares the actions' addresses, not their texts. Sharing the objects is what keeps a check
    // mark or a disabled state the same in the menu, the pop-up and the context menu.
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
        // The context menu has to be the beginning of the settings menu. By the lists above it has
        // five entries without its separator, and they are compared with the first five of the
        // eight in the settings menu.
        QCOMPARE(entries(context.get()), entries(settings).mid(0, entries(context.get()).size()));
        // On macOS Qt moves actions whose text looks like settings or about into the application
        // menu, unless their role is NoRole. The role keeps these two entries in the menus where
        // the expected lists have them.
        QCOMPARE(window->menus()->languageSettings()->menuRole(), QAction::NoRole);
        QCOMPARE(window->menus()->aboutSoftware()->menuRole(), QAction::NoRole);
    }

    // Tab and page numbers agree for configuration and replay but are swapped for the two pages
    // between them. Those two rows are the ones that fail if a tab index is used as a page index.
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
        // If the window already stood on the wanted page, an action that does nothing would pass.
        // The configuration row therefore starts from 2 and the others from 0.
        window->setWorkspace(tab == 0 ? 2 : 0); // start elsewhere
        window->findChild<QAction*>(action)->trigger();
        QCOMPARE(window->findChild<QTabBar*>(QStringLiteral("workspaceTabs"))->currentIndex(), tab);
        QCOMPARE(window->findChild<QStackedWidget*>(QStringLiteral("workspaces"))->currentIndex(), page);
    }

    void openKeyClicksOpenRecording() {
        ShownWindow shown;
        QVERIFY(shown.show());
        MainWindow& window = *shown.window;
        // A shortcut is matched only in the active window, so a key sent earlier could be lost and
        // the count below would stay at 0.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.menus()->openRecording()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QPushButton* openRecording = window.findChild<ReplayWorkspace*>()->openRecording();
        // The file dialog the click opens is not wanted here.
        QObject::disconnect(openRecording, &QPushButton::clicked, &window, nullptr);
        // The disconnect above cuts only the connections into the window; the spy is a receiver of
        // its own and still counts. One click shows that the key goes through the button and fires
        // it just once.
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
        // The window is read after it has closed, so closing has to hide it and must not delete
        // it.
        QVERIFY(!window.isVisible());
    }

    // F2 renames the current channel only while the tree has the focus: a
    // name typed into the editor it opens reaches the controller.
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
        // The id is kept instead of the item, because a rename may rebuild the tree and leave the
        // item's pointer dangling.
        const std::string id = channel->data(0, Qt::UserRole).toString().toStdString();
        const std::string before = channelName(window, id);
        // The channel is made current in both rows, so the focus is the one thing that differs
        // between them.
        tree->setCurrentItem(channel);
        QWidget* elsewhere = window.findChild<QPushButton*>(QStringLiteral("primaryAction"));
        QWidget* focused = treeFocused ? static_cast<QWidget*>(tree) : elsewhere;
        focused->setFocus();
        TOVRIN_TRY_VERIFY(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key_F2);
        ShownWindow::settle();
        auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("inlineChannelName"));
        // One comparison covers both rows: with the tree focused the editor must exist and be
        // visible, otherwise it must be missing or hidden.
        QCOMPARE(editor != nullptr && editor->isVisible(), treeFocused);
        // An editor that exists but is hidden passes the check above. It is typed into all the
        // same, so the last comparison still shows whether the name could reach the controller.
        if (editor != nullptr) {
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("Inlet pressure"));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        ShownWindow::settle();
        QCOMPARE(channelName(window, id), treeFocused ? std::string("Inlet pressure") : before);
    }

    // However the tree's editor is opened, the name typed into it (at most 64
    // characters) is the channel's name everywhere afterwards: in the
    // controller, the rebuilt tree, the status table and the metadata of the
    // next recording. On the replay page the tree renames nothing.
    void aNameTypedInTheTreeIsTheChannelsName_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Six characters over the limit, so the name typed and the name kept differ in this row:
        // 70 go in and left(64) is expected back.
        const QString longName(70, QLatin1Char('n'));
        QTest::newRow("F2") << "F2" << "Inlet pressure" << "Inlet pressure";
        QTest::newRow("double click") << "double click" << "Inlet pressure" << "Inlet pressure";
        QTest::newRow("context menu") << "menu" << "进口压力" << "进口压力";
        QTest::newRow("longer than 64: cut at 64") << "F2" << longName << longName.left(64);
    }
    void aNameTypedInTheTreeIsTheChannelsName() {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ShownWindow shown;
        QVERIFY(shown.show());
        MainWindow& window = *shown.window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("deviceTree"));
        QTreeWidgetItem* channel = tree->topLevelItem(0)->child(0);
        QVERIFY(channel != nullptr);
        const QString id = channel->data(0, Qt::UserRole).toString();
        tree->setCurrentItem(channel);
        tree->setFocus();
        TOVRIN_TRY_VERIFY(tree->hasFocus());
        if (how == u"F2") {
            QTest::keyClick(tree, Qt::Key_F2);
        } else if (how == u"double click") {
            // visualItemRect() answers in the coordinates of the viewport, which is why the clicks
            // are sent there and not to the tree itself.
            const QPoint centre = tree->visualItemRect(channel).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
        } else {
            // The context menu is not opened. Its action is triggered directly, with the current
            // item set above as the only sign of which channel is meant.
            tree->findChild<QAction*>(QStringLiteral("renameChannelAction"))->trigger();
        }
        ShownWindow::settle();
        auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("inlineChannelName"));
        QVERIFY(editor != nullptr);
        // With the old name selected, insert() replaces it. Otherwise the typed text would be
        // added to the old name, whose characters would also use up part of the 64.
        editor->selectAll();
        editor->insert(typed); // as typed or pasted; the editor keeps at most 64 characters
        QTest::keyClick(editor, Qt::Key_Return);
        ShownWindow::settle();

        QCOMPARE(QString::fromStdString(channelName(window, id.toStdString())), kept);
        // Searched for again by id at every level of the tree: the item held from before the
        // rename may no longer exist once the tree is rebuilt.
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() == id) {
                item = *it;
            }
        }
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(0), kept);
        auto* table = shown.status()->findChild<QTableView*>(QStringLiteral("valuesTable"));
        QStringList names;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            names.append(table->model()->index(row, ChannelModel::NameColumn).data().toString());
        }
        // The name may stand in any row, since the table's order is not assumed to be the tree's.
        // On failure the message lists the names the table does have.
        QVERIFY2(names.contains(kept), qPrintable(names.join(u'|')));
        const QJsonArray recorded = QJsonDocument::fromJson(window.controller().buildRecordingMetadata().toUtf8())
                                        .object()
                                        .value(QStringLiteral("channels"))
                                        .toArray();
        // Stays empty when the metadata does not parse, has no channels or lacks the id. No row
        // expects an empty name, so each of these cases fails the comparison.
        QString recordedName;
        for (const QJsonValue& entry : recorded) {
            if (entry.toObject().value(QStringLiteral("id")).toString() == id) {
                recordedName = entry.toObject().value(QStringLiteral("name")).toString();
            }
        }
        QCOMPARE(recordedName, kept);
    }

    // The replay page's tree lists the recording's channels: its editor, if
    // one opens, renames no channel of the devices.
    void theReplayTreeRenamesNothing() {
        ShownWindow shown;
        QVERIFY(shown.show());
        MainWindow& window = *shown.window;
        // Copied before the recording is opened, so the name compared at the end is the one the
        // device's channel had.
        const ChannelDescriptor live = window.controller().visibleChannels().front();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("run.tov"));
        ChannelDescriptor recorded = ratiometricBridge();
        // The recorded channel takes the id and name of the device's channel. With an id of its
        // own, a rename that wrongly reached the controller would find no channel to change, and
        // the test would pass without proving anything.
        recorded.id = live.id;
        recorded.name = live.name;
        writeRecording(path, {recorded}, {codeBlock(live.id, 0, {1, 2, 3, 4})});
        QVERIFY(window.openRecordingFile(path));
        ShownWindow::settle();
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("deviceTree"));
        QTreeWidgetItem* channel = tree->topLevelItem(0)->child(0);
        QVERIFY(channel != nullptr);
        // A persistent editor opens whatever edit triggers the tree has, so the test gets its
        // editor even where F2 or a double click opens none.
        tree->openPersistentEditor(channel, 0);
        auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("inlineChannelName"));
        QVERIFY(editor != nullptr);
        editor->setText(QStringLiteral("Replay name"));
        tree->closePersistentEditor(channel, 0);
        // Closing a persistent editor does not commit its text, so the delegate is told to store
        // it by hand. This has to come before settle(): Qt's delegates by default delete a closed
        // editor through the event loop, and the pointer is good only until that runs.
        tree->itemDelegate()->setModelData(editor, tree->model(), tree->indexFromItem(channel));
        ShownWindow::settle();
        QCOMPARE(channelName(window, live.id), live.name);
    }

    void darkChosenInTheSettingsMenuShowsInThePopup() {
        PrivateWindowHome home;
        auto window = makeWindow();
        const QMenu* settings = menuBarMenu(*window, QStringLiteral("设置"));
        // Reached through the settings menu's own actions, because a search of the window by name
        // would not show which menu the theme entries were found under.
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
        // Both pointers are set in the same branch, so this one check covers popupLight as well.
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
        // The entry is first taken as an object name. For 关于 nothing has that name, so the loop
        // below finds it by its text on the menu bar.
        QAction* action = window->findChild<QAction*>(entry);
        for (QAction* bar : window->menuBar()->actions()) {
            if (action == nullptr && bar->text() == entry) {
                action = bar;
            }
        }
        QVERIFY(action != nullptr);
        QString opened;
        const QWidget* parent = nullptr;
        // Has to be set up before the trigger, which does not return until the modal dialog is
        // closed. The callback runs during that time, notes the dialog's name and parent while the
        // dialog exists, and rejects it so that the test can go on.
        whenModal([&](QDialog& shown) {
            opened = shown.objectName();
            parent = shown.parentWidget();
            shown.reject();
        });
        action->trigger();
        // If no dialog opened, the name is still empty and the comparison fails.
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
        // The path is worked out before the window is made, because a blocking file has to be in
        // place by the time the window tries to open its session log.
        const QString logs = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                 .filePath(QStringLiteral("logs"));
        if (!withLog) {
            // A file where the logs folder belongs: the session log cannot open.
            QVERIFY(QDir().mkpath(QFileInfo(logs).absolutePath()));
            // Only the parent folder was created, which leaves the path of the logs folder free
            // for this file. The file is closed at the end of the block but stays on the disk, so
            // no folder can be created there.
            QFile blocker(logs);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        auto window = makeWindow();
        // Makes sure the row has the state it is about: the log path is empty exactly when the
        // file blocked the folder.
        QCOMPARE(window->controller().sessionLogPath().isEmpty(), !withLog);
        // Empty until the opener is called, which tells an opener never called from one called
        // with an empty URL.
        std::optional<QUrl> opened;
        // Stands in for the desktop's handler, so no file manager starts: it records the URL and
        // gives the row's answer as the result.
        window->setUrlOpener([&](const QUrl& url) {
            opened = url;
            return openerAgrees;
        });
        window->findChild<QAction*>(QStringLiteral("openRuntimeLogs"))->trigger();
        if (withLog) {
            QVERIFY(opened.has_value());
            QCOMPARE(*opened, QUrl::fromLocalFile(QFileInfo(logs).absoluteFilePath()));
        } else {
            // The opener would agree in this row but must not be asked at all; the message below
            // comes from the missing log alone.
            QVERIFY(!opened.has_value());
        }
        QCOMPARE(window->statusBar()->currentMessage(),
                 reported ? QStringLiteral("无法打开运行日志文件夹") : QString());
    }
};

// Creates the QApplication the widgets need and runs the private slots, pairing each test with the
// slot of the same name ending in _data. The moc include after it is needed because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(WindowMenusTest)
#include "test_window_menus.moc"
