// Nothing the window shows in English or traditional Chinese reads in
// simplified Chinese: the labels the simulators give their channels, devices
// and sensors, and every text of every page and dock of the window on the
// multi-device simulator, with each channel selected in turn.
#include "replay_rig.h"
#include "shown_window.h"

#include "core/language.h"
#include "core/language_settings.h"
#include "core/runtime_text.h"
#include "sources/simulated_channels.h"
#include "tests/support/untranslated_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Every channel the simulators can give: the bridge instrument's, and each
// input of the multi-type device in each measurement type it supports.
std::vector<ChannelDescriptor> everySimulatedChannel() {
    std::vector<ChannelDescriptor> channels{simulatedBridgeChannel(), simulatedDigitalInput(1),
                                            simulatedDigitalInput(2)};
    for (int number = 1; number <= 6; ++number) {
        const ChannelDescriptor input = simulatedAnalogueInput(number);
        for (const MeasurementType type : input.measurementType->supported) {
            ChannelDescriptor channel = input;
            applySimulatedInputMode(channel, type, SimulatedChannelState{});
            channels.push_back(std::move(channel));
        }
    }
    return channels;
}

// The texts of the window a user can read: each visible widget's text,
// title, items, cells, headers and tool tip, and the actions' texts. A found
// text is kept with where it was found.
class ShownTexts {
public:
    void collect(QWidget& window) {
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (widget->isVisible()) {
                collectWidget(*widget);
            }
        }
        for (const QAction* action : window.findChildren<QAction*>()) {
            add(action, action->text());
            add(action, action->toolTip());
        }
    }
    const QMap<QString, QString>& texts() const { return texts_; } // text → where

private:
    void add(const QObject* where, const QString& text) {
        const QString plain = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
        if (plain.trimmed().isEmpty() || texts_.contains(plain)) {
            return;
        }
        QString path = QString::fromLatin1(where->metaObject()->className());
        for (const QObject* named = where; named != nullptr; named = named->parent()) {
            if (!named->objectName().isEmpty()) {
                path += QLatin1Char(' ') + named->objectName();
                break;
            }
        }
        texts_.insert(plain, path);
    }

    void collectWidget(const QWidget& widget) {
        add(&widget, widget.toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            add(label, label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
            add(button, button->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
            add(group, group->title());
        } else if (const auto* dock = qobject_cast<const QDockWidget*>(&widget)) {
            add(dock, dock->windowTitle());
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(&widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                add(tabs, tabs->tabText(tab));
                add(tabs, tabs->tabToolTip(tab));
            }
        } else if (const auto* box = qobject_cast<const QComboBox*>(&widget)) {
            for (int item = 0; item < box->count(); ++item) {
                add(box, box->itemText(item));
            }
        } else if (const auto* line = qobject_cast<const QLineEdit*>(&widget)) {
            add(line, line->text());
            add(line, line->placeholderText());
        } else if (const auto* edit = qobject_cast<const QTextEdit*>(&widget)) {
            add(edit, edit->toPlainText());
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&widget)) {
            add(plain, plain->toPlainText());
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(&widget)) {
            collectModel(*view, QModelIndex());
        }
    }

    void collectModel(const QAbstractItemView& view, const QModelIndex& parent) {
        const QAbstractItemModel* model = view.model();
        if (model == nullptr) {
            return;
        }
        const QHeaderView* header = nullptr;
        if (const auto* table = qobject_cast<const QTableView*>(&view)) {
            header = table->horizontalHeader();
        } else if (const auto* tree = qobject_cast<const QTreeView*>(&view)) {
            header = tree->header();
        }
        for (int column = 0; column < model->columnCount(parent); ++column) {
            if (header != nullptr && header->isSectionHidden(column)) {
                continue;
            }
            if (!parent.isValid()) {
                add(&view, model->headerData(column, Qt::Horizontal).toString());
                add(&view, model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString());
            }
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, column, parent);
                add(&view, index.data().toString());
                add(&view, index.data(Qt::ToolTipRole).toString());
                if (column == 0 && model->hasChildren(index)) {
                    collectModel(view, index);
                }
            }
        }
    }

    QMap<QString, QString> texts_;
};

// The device tree's channel items, found by their channel id.
QList<QTreeWidgetItem*> channelItems(QTreeWidget& tree) {
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        if (!(*it)->data(0, Qt::UserRole).toString().isEmpty()) {
            items.append(*it);
        }
    }
    return items;
}

} // namespace

class WindowLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // Each name a simulator can give, as the window shows it through the
    // core-label translation: a label the translation does not know stays
    // in simplified Chinese.
    void everySimulatorLabelReadsInTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh_TW") << "zh_TW";
    }
    void everySimulatorLabelReadsInTheLanguage() {
        QFETCH(QString, language);
        installLanguage(QCoreApplication::instance(), language);
        const tovrin::test::UntranslatedTexts untranslated(language);
        QVERIFY(untranslated.simplifiedOnlyCharacters() > 100); // the check has characters to find
        QStringList findings;
        for (const ChannelDescriptor& channel : everySimulatedChannel()) {
            for (const std::string& label : {channel.name, channel.deviceName, channel.sensor.name, channel.sensor.unit,
                                             channel.name + " · 低通"}) {
                const QString shown = translateCoreLabel(label);
                if (const QString why = untranslated.finding(shown); !why.isEmpty()) {
                    findings.append(QStringLiteral("%1: \"%2\" (%3)").arg(QString::fromStdString(channel.id), shown, why));
                }
            }
        }
        findings.removeDuplicates();
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    }

    // The whole window on the multi-device simulator, each page with each
    // channel selected in the device tree, as the properties dock shows it,
    // then the replay page with a recording of those channels.
    void noPageOrDockReadsInSimplifiedChinese_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh_TW") << "zh_TW";
    }
    void noPageOrDockReadsInSimplifiedChinese() {
        QFETCH(QString, language);
        installLanguage(QCoreApplication::instance(), language);
        const tovrin::test::UntranslatedTexts untranslated(language);
        ShownWindow shown;
        MainWindow& window = *shown.window;
        QVERIFY(window.controller().useSimulatedDevices(true));
        window.resize(1440, 960);
        QVERIFY(shown.show());

        auto* tabs = window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("deviceTree"));
        QVERIFY(tabs != nullptr && tree != nullptr);
        ShownTexts texts;
        int selections = 0;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            ShownWindow::settle();
            texts.collect(window);
            for (QTreeWidgetItem* item : channelItems(*tree)) {
                tree->setCurrentItem(item);
                ShownWindow::settle();
                texts.collect(window);
                ++selections;
            }
        }
        QVERIFY(selections >= 9 * 3); // every channel on the three live pages

        // A recording of the same channels, each selected on the replay page.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("walk.tov"));
        const std::vector<ChannelDescriptor> recorded = window.controller().visibleChannels();
        writeRecording(path, recorded, risingBlocks(recorded, 50));
        QVERIFY(window.openRecordingFile(path));
        ShownWindow::settle();
        texts.collect(window);
        int replaySelections = 0;
        for (QTreeWidgetItem* item : channelItems(*tree)) {
            tree->setCurrentItem(item);
            ShownWindow::settle();
            texts.collect(window);
            ++replaySelections;
        }
        QVERIFY(replaySelections >= 9);

        // The language menu names each language in its own writing.
        const QString ownName = languageDisplayName(QStringLiteral("zh_CN"));
        QStringList findings;
        for (auto it = texts.texts().begin(); it != texts.texts().end(); ++it) {
            if (it.key() == ownName) {
                continue;
            }
            if (const QString why = untranslated.finding(it.key()); !why.isEmpty()) {
                findings.append(QStringLiteral("%1: \"%2\" (%3)").arg(it.value(), it.key(), why));
            }
        }
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    }
};

QTEST_MAIN(WindowLanguageTest)
#include "test_window_language.moc"
