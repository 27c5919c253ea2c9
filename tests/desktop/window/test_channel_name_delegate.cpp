// Renaming a channel in place in a tree: the editor, and what a commit hands
// to the rename callback instead of writing the tree.
#include "desktop/window/channel_name_delegate.h"

#include <QLineEdit>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

#include <string>
#include <utility>
#include <vector>

using namespace tovrin::desktop;

class ChannelNameDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The typed text, trimmed, goes to the callback with the item's channel
    // id; the same name calls nothing; blanks pass as an empty name for the
    // controller to refuse. The tree keeps its text either way.
    void aCommitCallsRename_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("called");
        QTest::addColumn<QString>("name");
        QTest::newRow("new name") << "Load cell" << true << "Load cell";
        QTest::newRow("new name with spaces around") << "  Load cell \t" << true << "Load cell";
        QTest::newRow("same name") << "AI1" << false << "";
        QTest::newRow("same name with spaces around") << "  AI1  " << false << "";
        QTest::newRow("spaces only") << "    " << true << "";
        QTest::newRow("inner spaces kept") << "AI 1" << true << "AI 1";
    }
    void aCommitCallsRename() {
        QFETCH(QString, typed);
        QFETCH(bool, called);
        QFETCH(QString, name);
        QTreeWidget tree;
        tree.setHeaderHidden(true);
        tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
        auto* item = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("AI1")});
        item->setData(0, Qt::UserRole, QStringLiteral("dev1/ai1"));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        std::vector<std::pair<std::string, QString>> renames;
        tree.setItemDelegate(new ChannelNameDelegate(&tree, [&renames](const std::string& id, const QString& text) {
            renames.emplace_back(id, text);
        }));
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));

        tree.editItem(item);
        auto* editor = tree.findChild<QLineEdit*>(QStringLiteral("inlineChannelName"));
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->maxLength(), 64);
        QCOMPARE(editor->text(), QStringLiteral("AI1"));
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();

        QCOMPARE(renames.size(), std::size_t(called ? 1 : 0));
        if (called) {
            QCOMPARE(renames.front().first, std::string("dev1/ai1"));
            QCOMPARE(renames.front().second, name);
        }
        QCOMPARE(item->text(0), QStringLiteral("AI1"));
    }

    // The editor takes no more than 64 characters.
    void theEditorStopsAt64Characters() {
        ChannelNameDelegate delegate(nullptr, {});
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, {}, {}));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        QVERIFY(line != nullptr);
        QTest::keyClicks(line, QString(70, QLatin1Char('x')));
        QCOMPARE(line->text().size(), 64);
    }
};

QTEST_MAIN(ChannelNameDelegateTest)
#include "test_channel_name_delegate.moc"
