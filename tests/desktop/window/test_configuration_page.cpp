// The configuration page alone, in the window's style, on the controller
// over scripted simulated devices: the channel table's column widths and
// height cap, and renaming the selected channel.
#include "modal_dialog.h"
#include "tests/desktop/controller/controller_rig.h"

#include "core/language.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/configuration_page.h"
#include "tests/support/header_titles.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Measures a laid-out ConfigurationPage and works its rename button as a user would. Each test
// builds a PrivateHome, a ControllerRig and a ShownPage in that order, and destruction in reverse
// lets the page go before the controller it was given. The width tests start without channels and
// put rows straight into the page's ChannelModel, so the widths follow from texts chosen in the
// test. The rename tests go through the controller's selection and recording state, with
// RenameDialogCounter watching the whole application for a dialog.
constexpr int kDeviceColumn = ChannelModel::DeviceColumn;
constexpr int kUnitColumn = ChannelModel::UnitColumn;

// The page inside a window that carries the main style sheet, as the real
// window builds it.
struct ShownPage {
    QWidget window;
    // Adding the page to the window's layout makes it a child of the window, which deletes it;
    // this pointer owns nothing.
    ConfigurationPage* page = nullptr;
    // Every text the page reports through its callback, in order, so a test can demand exactly one
    // notice or none.
    QStringList notices;

    // The style sheet is set before the page is built, and the constructor returns only after the
    // window has been shown and its events handled, because widths, header height and frame are
    // read straight afterwards. The default width leaves room for all the columns at their
    // minimums.
    explicit ShownPage(Controller& controller, int width = 1800) {
        window.setStyleSheet(mainWindowStyleSheet(Theme::Light));
        // The callback captures this, so the struct has to stay where it was built for as long as
        // the page may report.
        page = new ConfigurationPage(controller, &window, [this](const QString& text) { notices.append(text); });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    QTableView& table() const { return *page->configTable(); }
    QHeaderView& header() const { return *page->configTable()->horizontalHeader(); }
};

// A channel of a simulated device (its label keeps every part) with the
// given device name and sensor unit.
ChannelDescriptor labelledChannel(const std::string& id, const std::string& deviceName, const std::string& unit) {
    // The id serves as the channel's name too, so rows with different ids stay distinct.
    ChannelDescriptor channel = tovrin::testing::bridgeChannel(id, id);
    channel.simulated = true;
    channel.deviceName = deviceName;
    channel.sensor.unit = unit;
    return channel;
}

// Without channels the table starts empty and the controller has nothing selected, which the width
// tests and the rename without a selection rely on.
RigOptions noChannels() {
    RigOptions options;
    options.channels = {};
    return options;
}

// Counts the rename dialogs that were shown.
class RenameDialogCounter : public QObject {
public:
    // Installed on the application because the page creates the dialog itself and the test has no
    // pointer to it beforehand.
    RenameDialogCounter() { qApp->installEventFilter(this); }
    ~RenameDialogCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Matching the object name leaves out the show events of the dialog's children and of
        // other windows. The count is of show events, so one dialog shown twice would count twice.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("channelNameEditor")) {
            ++shown;
        }
        // Returning true would swallow the event; the filter only watches.
        return false;
    }
};

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data, and the
// remaining slots once.
class ConfigurationPageTest : public QObject {
    Q_OBJECT

private slots:
    // An empty table: every column at least its minimum, column 9 hidden,
    // and no taller than its header and frame.
    void emptyTableKeepsItsMinimumWidths() {
        PrivateHome home;
        ControllerRig rig(noChannels());
        ShownPage shown(*rig.controller);
        // Column and exact width in pixels. The 196 of column 1 and the 84 of column 6 come back
        // in the tests below as the widths short texts fall back to.
        const std::pair<int, int> minimums[] = {{0, 74}, {1, 196}, {5, 134}, {6, 84}, {10, 118}, {11, 64}};
        for (const auto& [column, minimum] : minimums) {
            QCOMPARE(shown.header().sectionSize(column), minimum);
            QCOMPARE(shown.header().sectionResizeMode(column), QHeaderView::Interactive);
        }
        // For these columns only the resize mode is checked, not a width.
        for (const int column : {2, 3, 4, 7, 8}) {
            QCOMPARE(shown.header().sectionResizeMode(column), QHeaderView::Interactive);
        }
        QVERIFY(shown.table().isColumnHidden(ChannelModel::ValueColumn));
        // A maximum of 0 means there is nothing to scroll, so the visible columns fit the window
        // and no scroll bar height enters the cap checked next.
        QCOMPARE(shown.table().horizontalScrollBar()->maximum(), 0);
        QCOMPARE(shown.table().maximumHeight(), shown.header().height() + 2 * shown.table().frameWidth());
        // Widths the page sets itself must not count as the user's, or those columns would no
        // longer be refitted.
        QVERIFY(shown.page->userSizedColumns().empty());
    }

    // The titles fit their columns in every language, measured while the
    // language is in force (the header translates its titles when asked):
    // the English ones are wider than the Chinese the minimums were made
    // for, and the sheet sets them larger and heavier than the header's own
    // font.
    void titlesFit_data() {
        QTest::addColumn<QString>("language");
        for (const char* language : {"zh_CN", "en", "zh_TW"}) {
            QTest::newRow(language) << QString::fromLatin1(language);
        }
    }
    void titlesFit() {
        QFETCH(QString, language);
        PrivateHome home;
        // Set before the rig and the page are built, so that the columns are laid out with this
        // language in force.
        installLanguage(QCoreApplication::instance(), language);
        ControllerRig rig(noChannels());
        ShownPage shown(*rig.controller);
        const QStringList cut = cutHeaderTitles(shown.header());
        // Put back before the check, because a failing QVERIFY2 returns at once and would leave
        // the language on for later tests, which compare Chinese texts.
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Column 1 follows the device labels within 196..280 px; column 6 the
    // units, from 84 px up without a limit.
    void columnsRefitTheirCells_data() {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("unit");
        // The limits are inclusive. Equal ones demand an exact width, as at the minimum or the 280
        // px stop; different ones allow for text that measures differently from font to font.
        QTest::addColumn<int>("deviceLow");
        QTest::addColumn<int>("deviceHigh");
        QTest::addColumn<int>("unitLow");
        QTest::addColumn<int>("unitHigh");
        QTest::newRow("short texts keep the minimums") << "VMT620" << "N" << 196 << 196 << 84 << 84;
        QTest::newRow("long label stops at 280")
            << QString(QStringLiteral("VMT620 · 长标签")).repeated(10) << "N" << 280 << 280 << 84 << 84;
        QTest::newRow("long unit widens column 6")
            << "VMT620" << "kN·m/s² per channel of the strain bridge" << 196 << 196 << 200 << 1000;
        // 197 to 279 lies strictly between the minimum and the stop, so this row passes only if
        // the width really follows the text.
        QTest::newRow("middle label fits between")
            << "VMT620 · SN 1234567890123456" << "N" << 197 << 279 << 84 << 84;
    }
    void columnsRefitTheirCells() {
        QFETCH(QString, deviceName);
        QFETCH(QString, unit);
        QFETCH(int, deviceLow);
        QFETCH(int, deviceHigh);
        QFETCH(int, unitLow);
        QFETCH(int, unitHigh);
        PrivateHome home;
        ControllerRig rig(noChannels());
        ShownPage shown(*rig.controller);
        // The second row always has short texts and comes last, so a column has to fit its widest
        // cell and not merely the latest one.
        shown.page->configModel()->resetChannels(
            {labelledChannel("a", deviceName.toStdString(), unit.toStdString()), labelledChannel("b", "VMT620", "N")},
            false, true);
        // No events are handled between the reset and this reading, so the refit has to be done by
        // the time resetChannels returns.
        const int device = shown.header().sectionSize(kDeviceColumn);
        QVERIFY2(device >= deviceLow && device <= deviceHigh, qPrintable(QString::number(device)));
        const int unitWidth = shown.header().sectionSize(kUnitColumn);
        QVERIFY2(unitWidth >= unitLow && unitWidth <= unitHigh, qPrintable(QString::number(unitWidth)));
        QVERIFY(shown.page->userSizedColumns().empty()); // the program's widths are not the user's
        // Two rows: the table is capped to them.
        QVERIFY(!shown.page->columnsSizing());
        // The cap is header, rows and both frame edges, plus the scroll bar when there is
        // something to scroll. With a 30 px header, two 30 px rows and a 1 px frame it is 30 + 60
        // + 2 = 92, and a 12 px scroll bar would make it 104.
        QCOMPARE(shown.table().maximumHeight(),
                 shown.header().height() + shown.table().verticalHeader()->length() + 2 * shown.table().frameWidth() +
                     (shown.table().horizontalScrollBar()->maximum() >= 1
                          ? shown.table().horizontalScrollBar()->sizeHint().height()
                          : 0));
    }

    // A width set by hand is kept for that column alone, while the others go on following their
    // cells through each reset.
    void handSizedColumnSurvivesAReset() {
        PrivateHome home;
        ControllerRig rig(noChannels());
        ShownPage shown(*rig.controller);
        ChannelModel& model = *shown.page->configModel();
        shown.header().resizeSection(kDeviceColumn, 250); // as a drag by the user
        QCOMPARE(shown.page->userSizedColumns(), std::set<int>{kDeviceColumn});

        model.resetChannels({labelledChannel("a", "VMT620", "a very long unit text for column six")}, false, true);
        QCOMPARE(shown.header().sectionSize(kDeviceColumn), 250);
        const int fitted = shown.header().sectionSize(kUnitColumn);
        QVERIFY(fitted > 84);

        // Back to a short unit: column 6 has to shrink to its minimum again, so a refit measures
        // the present cells and does not only widen.
        model.resetChannels({labelledChannel("a", "VMT620", "N")}, false, true);
        QCOMPARE(shown.header().sectionSize(kDeviceColumn), 250);
        QCOMPARE(shown.header().sectionSize(kUnitColumn), 84);

        // Now column 6 is sized by hand as well, and the long unit that widened it before has to
        // leave it at 150.
        shown.header().resizeSection(kUnitColumn, 150);
        model.resetChannels({labelledChannel("a", "VMT620", "a very long unit text for column six")}, false, true);
        QCOMPARE(shown.header().sectionSize(kUnitColumn), 150);
    }

    void renameWithoutSelectionDoesNothing() {
        PrivateHome home;
        ControllerRig rig(noChannels());
        ShownPage shown(*rig.controller);
        RenameDialogCounter dialogs;
        // The premise of the test: with a channel selected the click would be expected to open the
        // dialog.
        QVERIFY(rig.controller->selectedChannel() == nullptr);
        shown.page->renameChannel()->click();
        // Lets a dialog opened from a queued call appear before the count is read.
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.shown, 0);
        QVERIFY(shown.notices.isEmpty());
    }

    void renameWhileRecordingIsRefused_data() {
        QTest::addColumn<RecordingWriter::State>("state");
        QTest::newRow("recording") << RecordingWriter::State::Recording;
        // Refused as well, because the file is still being saved; the notice asks the user to wait
        // for that, not just to stop.
        QTest::newRow("finishing the file") << RecordingWriter::State::Stopping;
    }
    void renameWhileRecordingIsRefused() {
        QFETCH(RecordingWriter::State, state);
        PrivateHome home;
        ControllerRig rig;
        ShownPage shown(*rig.controller);
        RenameDialogCounter dialogs;
        // Sets the state directly, so the test needs neither a running acquisition nor a file.
        ControllerProbe::setRecordingState(*rig.controller, state);
        shown.page->renameChannel()->click();
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.shown, 0);
        // The whole list is compared, so a repeated or additional notice fails too.
        QCOMPARE(shown.notices, QStringList{QStringLiteral("请先停止记录并等待保存完成，再修改通道名称")});
    }

    void renameDialog_data() {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("保存 renames") << true << "Load cell" << "Load cell";
        // The cancelled row types the same new name, so the old name "A" can only survive because
        // the dialog was rejected.
        QTest::newRow("取消 changes nothing") << false << "Load cell" << "A";
        QTest::newRow("at most 64 characters") << true << QString(70, QLatin1Char('x')) << QString(64, QLatin1Char('x'));
    }
    void renameDialog() {
        QFETCH(bool, accept);
        QFETCH(QString, typed);
        QFETCH(QString, expectedName);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        c.selectChannel(kBridgeA);
        ShownPage shown(c);
        RenameDialogCounter dialogs;
        QString shownName;
        QString title;
        int width = 0;
        int maxLength = 0;
        // Set up before the click, since a modal dialog can hold the click until it is closed. The
        // handler only collects values in the locals it captures by reference, and they are
        // compared after the dialog has gone: a failing QCOMPARE in here would leave just the
        // lambda, with the dialog still open.
        whenModal([&](QDialog& dialog) {
            auto& input = static_cast<QInputDialog&>(dialog);
            title = input.windowTitle();
            shownName = input.textValue();
            width = input.width();
            auto* editor = input.findChild<QLineEdit*>();
            maxLength = editor->maxLength();
            // The editor opens with the current name, so without the selection the typed text
            // would join "A" instead of replacing it.
            editor->selectAll();
            // Sent key by key, so the editor's limit acts as it does for a user: of 70 typed
            // characters the last 6 are dropped and 64 remain.
            QTest::keyClicks(editor, typed);
            if (accept) {
                input.accept();
            } else {
                input.reject();
            }
        });
        QTest::mouseClick(shown.page->renameChannel(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.shown, 1);
        QCOMPARE(title, QStringLiteral("修改通道名"));
        QCOMPARE(shownName, QStringLiteral("A"));
        QCOMPARE(width, 440);
        QCOMPARE(maxLength, 64);
        // Read from the controller and not from the page, so the new name must have got past the
        // dialog and the table.
        QCOMPARE(QString::fromStdString(c.selectedChannel()->name), expectedName);
    }
};

QTEST_MAIN(ConfigurationPageTest)
#include "test_configuration_page.moc"
