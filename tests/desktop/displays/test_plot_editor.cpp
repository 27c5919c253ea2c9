// The plot editor dialog: the follow choice, the display-time list, the
// apply checks with their notices, adding and removing frames, the channel
// choices of live and replay decks, the colour rows with the colour picker,
// the copies it works on, the statistics window and both themes.
#include "core/language.h"
#include "desktop/displays/acquisition_clock.h"
#include "desktop/displays/plot_editor.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "fake_plot_controller.h"
#include "plot_deck_fixture.h"
#include "waveform_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <optional>

using namespace tovrin;
using namespace tovrin::desktop;
using fixture::channelsNamed;
using fixture::Deck;
using fixture::frameOf;
using fixture::Ids;

namespace {

// Looks the control up by object name and type, at any depth below the editor. A control that is
// missing, renamed or of another class ends the whole run through qFatal, so callers use the
// result without a null check.
template <typename T> T* control(const PlotEditor& editor, const char* name) {
    T* found = editor.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("no control %s", name);
    }
    return found;
}

QListWidget* choices(const PlotEditor& editor) {
    return control<QListWidget>(editor, "plotChannelChoices");
}

// Finds the item by its Chinese text, so it depends on the installed language. The result is null
// when no item has that text, as in a replay deck, and the helpers below then treat each row as a
// channel.
QListWidgetItem* followItem(const PlotEditor& editor) {
    const QList<QListWidgetItem*> found =
        choices(editor)->findItems(QStringLiteral("跟随当前选择"), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// The check states of the channel items, follow item excluded.
QList<bool> channelChecks(const PlotEditor& editor) {
    QList<bool> checks;
    for (int row = 0; row < choices(editor)->count(); ++row) {
        QListWidgetItem* item = choices(editor)->item(row);
        if (item != followItem(editor)) {
            checks << (item->checkState() == Qt::Checked);
        }
    }
    return checks;
}

// Checks exactly the first count channel items (follow item excluded).
void checkFirstChannels(const PlotEditor& editor, int count) {
    int checked = 0;
    for (int row = 0; row < choices(editor)->count(); ++row) {
        QListWidgetItem* item = choices(editor)->item(row);
        if (item != followItem(editor)) {
            // The counter moves on for channel items only, so the follow item takes up no place.
            // With count 2 and four channels the comparisons are 0, 1, 2 and 3 < 2, giving two
            // checked and two unchecked; count 0 clears them all.
            item->setCheckState(checked++ < count ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Goes through the real OK button, so the editor's own checks decide whether the dialog closes.
// Callers read result() and notice() right after it.
void pressApply(const PlotEditor& editor) {
    control<QDialogButtonBox>(editor, "plotEditorButtons")->button(QDialogButtonBox::Ok)->click();
}

QString notice(const PlotEditor& editor) {
    return control<QLabel>(editor, "plotEditorNotice")->text();
}

// Answers the colour picker the next click opens, from the event loop it
// runs: with colour, or cancelled without one. Records what it found.
struct PickerAnswer {
    bool seen = false;
    bool nonNative = false;
    QString title;
};

// Call this before the click that opens the picker: the click does not return until the picker
// closes, and the zero timer fires inside the picker's event loop. The answer is held by
// reference, so it must outlive that click. With the editor as context, the timer does nothing
// once the editor is gone.
void answerPicker(PlotEditor& editor, std::optional<QColor> colour, PickerAnswer& answer) {
    QTimer::singleShot(0, &editor, [&editor, colour, &answer] {
        auto* picker = editor.findChild<QColorDialog*>(QStringLiteral("plotColorPicker"));
        // With no picker open, seen stays false, and the caller's check of it reports the failure.
        if (picker == nullptr) {
            return;
        }
        answer.seen = true;
        answer.nonNative = picker->testOption(QColorDialog::DontUseNativeDialog);
        answer.title = picker->windowTitle();
        if (colour.has_value()) {
            // Accepting takes the current colour as the chosen one, so the colour has to be set
            // first.
            picker->setCurrentColor(*colour);
            picker->accept();
        } else {
            // A cancelled picker has to be closed too, or the click that opened it would go on
            // waiting in its event loop.
            picker->reject();
        }
    });
}

// Starting values that the display option test then changes: buffered scrolling is on so that it
// can be switched off, and the 0.5 s window differs from the 2.5 s entered there.
WaveformDisplayOptions options(int displayMode = 0) {
    WaveformDisplayOptions options;
    options.bufferedScrolling = true;
    options.displayMode = displayMode;
    options.statisticsSeconds = 0.5;
    return options;
}

std::vector<ChannelDescriptor> manyChannels(int count) {
    Ids ids;
    for (int i = 0; i < count; ++i) {
        // Pads the number to two digits with zeros, so 0 gives c00 and 16 gives c16.
        ids.push_back(QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')).toStdString());
    }
    return channelsNamed(ids);
}

// The second frame a row of applyChecksFramesInOrder asks for: none, one that follows the
// selection, or one left as the add button makes it.
enum class ExtraFrame { none, following, plain };

} // namespace

// Lets the enum travel through QVariant as a test data column. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(ExtraFrame)

class PlotEditorTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsFolder_;

private slots:
    // Runs once, ahead of the first init(), so the settings folder is set up before init() clears
    // the TOVRIN settings.
    void initTestCase() { fixture::usePrivateSettings(settingsFolder_); }
    // Each test starts from the default frame: no layout saved by another.
    void init() {
        // The theme belongs to the process, not to one editor, so a Dark row of a theme test would
        // otherwise carry over into the next test.
        setTheme(Theme::Light, false);
        QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement")).clear();
    }
    // Runs after each test and data row, also after a failed one. The check box test installs
    // English, while the expected texts and followItem() need Chinese.
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // --- Frames and channels

    void followingExcludesTheChannels() {
        Deck d;
        const auto channels = channelsNamed({"a", "b", "c"});
        d.deck->setPlotChannels(channels, "a");
        PlotEditor editor(d.deck.get(), channels, 0, nullptr, options());
        // The default frame shows the selected channel, here a, so its box starts out checked.
        QCOMPARE(channelChecks(editor), (QList<bool>{true, false, false}));
        choices(editor)->item(1)->setCheckState(Qt::Checked);

        // Following and fixed channels exclude each other in both directions: checking the follow
        // item clears a and b, and checking c below clears the follow item.
        followItem(editor)->setCheckState(Qt::Checked);
        QCOMPARE(channelChecks(editor), (QList<bool>{false, false, false}));
        choices(editor)->item(2)->setCheckState(Qt::Checked);
        QCOMPARE(followItem(editor)->checkState(), Qt::Unchecked);
        QCOMPARE(channelChecks(editor), (QList<bool>{false, false, true}));

        // Unchecking a channel leaves the follow item alone.
        followItem(editor)->setCheckState(Qt::Checked);
        choices(editor)->item(2)->setCheckState(Qt::Unchecked);
        QCOMPARE(followItem(editor)->checkState(), Qt::Checked);
        pressApply(editor);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QVERIFY(editor.frames().front().followSelection);
        // A following frame is stored with the flag and an empty channel list, and the apply check
        // accepts it although it names no channel.
        QCOMPARE(editor.frames().front().channels, Ids{});
    }

    // Each frame's controls are stored when another row is shown; a time no
    // item offers gets an item of its own that the other frames then share.
    void framesKeepTheirOwnSettings() {
        Deck d;
        const auto channels = channelsNamed({"a", "b"});
        d.deck->setPlotChannels(channels, "a");
        d.deck->setLayout({frameOf({"a"}, 3.0, "甲"), frameOf({"b"}, 10.0, "乙")}, 0, std::nullopt);
        PlotEditor editor(d.deck.get(), channels, 0, nullptr, options());
        auto* seconds = control<QComboBox>(editor, "waveformDisplaySeconds");
        // Ten times are offered as standard. The first frame's 3 s is not among them and is
        // appended at index 10, while the second frame's 10 s already has an item, which makes 11.
        QCOMPARE(seconds->count(), 11);
        QCOMPARE(seconds->itemText(10), QStringLiteral("3 秒"));
        QCOMPARE(seconds->currentIndex(), 10);
        QCOMPARE(seconds->itemText(0), QStringLiteral("0.1 秒"));

        // The spaces around the name test trimming: the list and the stored title both show it
        // without them.
        control<QLineEdit>(editor, "plotFrameTitle")->setText(QStringLiteral("  新名  "));
        control<QCheckBox>(editor, "plotFrameAutoY")->setChecked(false);
        control<QDoubleSpinBox>(editor, "plotFrameLow")->setValue(-5.0);
        auto* frameList = control<QListWidget>(editor, "plotFramesList");
        // Changing the row first stores the controls into frame 0 and then loads frame 1, so the
        // checks that follow see 10 s and automatic Y again.
        frameList->setCurrentRow(1);
        QCOMPARE(seconds->currentText(), QStringLiteral("10 秒"));
        QCOMPARE(frameList->item(0)->text(), QStringLiteral("新名"));
        QVERIFY(control<QCheckBox>(editor, "plotFrameAutoY")->isChecked());
        // Index 10 is the 3 s item that was added for the first frame; picking it here gives the
        // second frame 3.0 as well.
        seconds->setCurrentIndex(10);
        control<QCheckBox>(editor, "autoScaleX")->setChecked(true);
        // Automatic X only disables the time box. The chosen time is kept, which is why both
        // displaySeconds 3.0 and autoX are expected for this frame at the end.
        QVERIFY(!seconds->isEnabled());

        frameList->setCurrentRow(0);
        // Going back to the 3 s frame reuses its item; a second one would raise the count to 12.
        QCOMPARE(seconds->count(), 11);
        QVERIFY(seconds->isEnabled());
        // Automatic Y was switched off for this frame, so loading it has to enable its limits
        // again.
        QVERIFY(control<QDoubleSpinBox>(editor, "plotFrameLow")->isEnabled());
        pressApply(editor);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        const PlotFrameSpec& first = editor.frames().at(0);
        QCOMPARE(first.title, QStringLiteral("新名"));
        QVERIFY(!first.autoY);
        QCOMPARE(first.low, -5.0);
        QCOMPARE(editor.frames().at(1).displaySeconds, 3.0);
        QVERIFY(editor.frames().at(1).autoX);
        // The rectangles the deck placed stay as they were.
        QCOMPARE(editor.frames().at(1).y, d.deck->frameSpecs().at(1).y);
        QCOMPARE(editor.frames().at(1).height, d.deck->frameSpecs().at(1).height);
    }

    // Each row describes the first frame, an optional second frame, the arrangement value and the
    // notice expected from OK.
    void applyChecksFramesInOrder_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("checked");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<ExtraFrame>("extra");
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<QString>("refusal"); // empty: accepted

        // The three notices say, in order: each frame needs a name, at least one channel and a
        // lower limit below the upper one; at most 16 channels are shown; the independent
        // arrangement takes at most 8 frames, so use fewer channels or overlay them.
        const QString needs = QStringLiteral("每个图框需要名称和至少一个通道，且下限小于上限");
        const QString sixteen = QStringLiteral("最多显示16个通道");
        const QString eight = QStringLiteral("独立排列最多8个图框，请减少通道或选择同框叠加");
        QTest::newRow("blank title") << "   " << 1 << -1.0 << 1.0 << ExtraFrame::none << 0 << needs;
        QTest::newRow("no channel") << "图" << 0 << -1.0 << 1.0 << ExtraFrame::none << 0 << needs;
        // The limits are checked although automatic Y is on, and equal limits are refused just
        // like reversed ones.
        QTest::newRow("low = high under auto Y") << "图" << 1 << 2.0 << 2.0 << ExtraFrame::none << 0 << needs;
        QTest::newRow("low above high") << "图" << 1 << 3.0 << 2.0 << ExtraFrame::none << 0 << needs;
        // The following frame counts as one channel of its own: 16 ids and 1 make 17, over the
        // limit of 16.
        QTest::newRow("16 ids and a following frame")
            << "图" << 16 << -1.0 << 1.0 << ExtraFrame::following << 0 << sixteen;
        // The extra frame shows c00, which is already one of the 16, so the count of different ids
        // stays at 16. With two frames the limit of 8 below does not apply either, although the
        // arrangement is still 0.
        QTest::newRow("16 ids") << "图" << 16 << -1.0 << 1.0 << ExtraFrame::plain << 0 << QString();
        // A single frame under arrangement 0 may hold 8 channels but not 9; under arrangement 2,
        // the overlay, the same 9 are accepted.
        QTest::newRow("9 channels in one free frame")
            << "图" << 9 << -1.0 << 1.0 << ExtraFrame::none << 0 << eight;
        QTest::newRow("8 channels in one free frame")
            << "图" << 8 << -1.0 << 1.0 << ExtraFrame::none << 0 << QString();
        QTest::newRow("9 channels overlaid")
            << "图" << 9 << -1.0 << 1.0 << ExtraFrame::none << 2 << QString();
        // The first failing check speaks, even when a later one fails too.
        QTest::newRow("no channel and a 16-id overflow")
            << "图" << 0 << -1.0 << 1.0 << ExtraFrame::following << 0 << needs;
    }
    // Builds the state through the controls, presses OK, and compares the notice, the dialog
    // result and the direct call of plotEditRefusal() with the same expected text.
    void applyChecksFramesInOrder() {
        QFETCH(QString, title);
        QFETCH(int, checked);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(ExtraFrame, extra);
        QFETCH(int, arrangement);
        QFETCH(QString, refusal);

        Deck d;
        // One channel more than the limit of 16, so the 16-id rows still leave one box unchecked.
        const auto channels = manyChannels(17);
        d.deck->setPlotChannels(channels, "c00");
        PlotEditor editor(d.deck.get(), channels, 0, nullptr, options());
        // Shown because the test later checks that a refused dialog stays visible and an accepted
        // one closes.
        editor.show();
        auto* arrangementCombo = control<QComboBox>(editor, "plotArrangement");
        // Looks the arrangement up by its stored value, so the test does not depend on the order
        // of the entries.
        arrangementCombo->setCurrentIndex(arrangementCombo->findData(arrangement));
        // The extra frame is made first, since adding one makes it the current row. Its follow
        // item is set while it is current, and then row 0 is selected again so that the edits
        // below land in the first frame.
        if (extra != ExtraFrame::none) {
            control<QPushButton>(editor, "addPlotFrame")->click();
            if (extra == ExtraFrame::following) {
                followItem(editor)->setCheckState(Qt::Checked);
            }
            control<QListWidget>(editor, "plotFramesList")->setCurrentRow(0);
        }
        control<QLineEdit>(editor, "plotFrameTitle")->setText(title);
        checkFirstChannels(editor, checked);
        // Guards the rows on limits: they are meant to show a refusal while automatic Y is on.
        QVERIFY(control<QCheckBox>(editor, "plotFrameAutoY")->isChecked());
        control<QDoubleSpinBox>(editor, "plotFrameLow")->setValue(low);
        control<QDoubleSpinBox>(editor, "plotFrameHigh")->setValue(high);

        pressApply(editor);
        QCOMPARE(notice(editor), refusal);
        // A dialog that was not accepted still has its initial result, 0, which equals Rejected.
        QCOMPARE(editor.result(), int(refusal.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(editor.isVisible(), !refusal.isEmpty());
        // The stored frames alone must lead to the same answer, without the dialog's controls.
        QCOMPARE(plotEditRefusal(editor.frames(), editor.arrangement()), refusal);
        if (!refusal.isEmpty()) {
            // The edits stay for the user to mend, and so does the notice.
            QCOMPARE(editor.frames().front().channels.size(), std::size_t(checked));
            control<QListWidget>(editor, "plotFramesList")->setCurrentRow(0);
            QCOMPARE(notice(editor), refusal);
        }
    }

    // Tests both ends of the range, and which row is current after a frame is added or removed.
    void frameCountStaysWithinOneToEight() {
        Deck d;
        const auto channels = channelsNamed({"a", "b"});
        // Channel b is selected on purpose: a new frame takes the first channel, a, and not the
        // selected one.
        d.deck->setPlotChannels(channels, "b");
        PlotEditor editor(d.deck.get(), channels, 0, nullptr, options());
        auto* frameList = control<QListWidget>(editor, "plotFramesList");
        auto* add = control<QPushButton>(editor, "addPlotFrame");
        auto* remove = control<QPushButton>(editor, "removePlotFrame");

        remove->click();
        QCOMPARE(notice(editor), QStringLiteral("至少保留一个图框"));
        QCOMPARE(editor.frames().size(), std::size_t(1));

        add->click();
        add->click();
        // The new frame becomes the current one, so the title field already shows its name.
        QCOMPARE(frameList->currentRow(), 2);
        QCOMPARE(control<QLineEdit>(editor, "plotFrameTitle")->text(), QStringLiteral("曲线框 3"));
        const PlotFrameSpec& added = editor.frames().at(2);
        QCOMPARE(added.channels, Ids{"a"});
        // A new frame has no extent yet; its width stays 0 in the editor's copy.
        QCOMPARE(added.width, 0.0);
        QCOMPARE(added.displaySeconds, 10.0);

        frameList->setCurrentRow(1);
        remove->click();
        QCOMPARE(editor.frames().size(), std::size_t(2));
        QCOMPARE(frameList->count(), 2);
        // Removing the middle one of three frames keeps row 1 current, and the former third frame
        // moves up into it.
        QCOMPARE(frameList->currentRow(), 1);
        QCOMPARE(control<QLineEdit>(editor, "plotFrameTitle")->text(), QStringLiteral("曲线框 3"));
        add->click();
        // The number in the title comes from the count of frames: two are left, so the new one is
        // number 3, although the frame in row 1 already has that title. Equal titles are allowed.
        QCOMPARE(editor.frames().at(2).title, QStringLiteral("曲线框 3"));
        QCOMPARE(frameList->item(2)->text(), QStringLiteral("曲线框 3"));

        // Removing the last row shows the one before it.
        remove->click();
        QCOMPARE(frameList->currentRow(), 1);

        // Two frames are left at this point, so six clicks reach 8. The next click asks for a
        // ninth, which brings the notice and leaves both the frames and the list rows at 8.
        while (editor.frames().size() < 8) {
            add->click();
        }
        add->click();
        QCOMPARE(notice(editor), QStringLiteral("最多8个图框"));
        QCOMPARE(editor.frames().size(), std::size_t(8));
        QCOMPARE(frameList->count(), 8);
    }

    void channelChoicesDescribeTheChannels_data() {
        QTest::addColumn<bool>("replay");
        QTest::newRow("live") << false;
        QTest::newRow("replay") << true;
    }
    // Runs the same channels through a live and a replay deck; only the follow item differs
    // between them.
    void channelChoicesDescribeTheChannels() {
        QFETCH(bool, replay);
        ChannelDescriptor scaled = fixture::plain("a", "kN");
        ChannelDescriptor formula = fixture::plain("m", "V");
        formula.calculated = true;
        ChannelDescriptor raw = fixture::plain("r", "N");
        // Without a valid scale the entry shows the unit count in place of the channel's own N.
        raw.scale.valid = false;
        ChannelDescriptor deviceVoltage = fixture::plain("a/voltage", "V");
        // A channel calculated by the device is left out of the choices and the colour list. It
        // stands first in the vector, so code that simply took the first channel for a new frame
        // would fail the last check.
        deviceVoltage.deviceCalculated = true;
        const std::vector<ChannelDescriptor> channels{deviceVoltage, scaled, formula, raw};
        Deck d(replay);
        d.deck->setPlotChannels(channels, "a");
        d.deck->setLayout({frameOf({"a"}), frameOf({"m"})}, 2, std::nullopt);
        // Asks for row 7 with only two frames present.
        PlotEditor editor(d.deck.get(), channels, 7, nullptr, options());

        QStringList texts;
        for (int row = 0; row < choices(editor)->count(); ++row) {
            texts << choices(editor)->item(row)->text();
        }
        QStringList expected{"name a · 输入 [kN]", "name m · 运算 [V]", "name r · 输入 [count]"};
        // A replay deck offers no follow item, so the list ends after the three channels.
        if (!replay) {
            expected << "跟随当前选择";
            QCOMPARE(followItem(editor)->toolTip(), QStringLiteral("图框随当前选中的通道切换"));
        }
        QCOMPARE(texts, expected);
        // The item's data holds the id; the visible text holds the name, role and unit, and cannot
        // serve as a key.
        QCOMPARE(choices(editor)->item(1)->data(Qt::UserRole).toString(), QStringLiteral("m"));
        // The row asked for is clamped to the last frame.
        QCOMPARE(control<QListWidget>(editor, "plotFramesList")->currentRow(), 1);
        QCOMPARE(channelChecks(editor), (QList<bool>{false, true, false}));
        QCOMPARE(editor.arrangement(), 2);
        auto* colourChannels = control<QComboBox>(editor, "plotColorChannel");
        QCOMPARE(colourChannels->count(), 3);
        QCOMPARE(colourChannels->itemData(2).toString(), QStringLiteral("r"));
        // A new frame shows the first channel the deck can draw.
        control<QPushButton>(editor, "addPlotFrame")->click();
        QCOMPARE(editor.frames().back().channels, Ids{"a"});
    }

    // --- Colours

    void colourRowsPickAndReset() {
        Deck d;
        const auto channels = channelsNamed({"a", "b"});
        d.deck->setPlotChannels(channels, "a");
        // Only b gets a colour of its own, so a shows the default and has nothing to reset.
        d.deck->setLayout({frameOf({"a", "b"})}, 2, PlotAppearance{{{"b", QColor("#ff0000")}}, Qt::white});
        PlotEditor editor(d.deck.get(), channels, 0, nullptr, options());
        auto* channel = control<QComboBox>(editor, "plotColorChannel");
        auto* curve = control<QPushButton>(editor, "plotCurveColor");
        auto* resetCurve = control<QPushButton>(editor, "resetPlotCurveColor");
        auto* ground = control<QPushButton>(editor, "plotBackgroundColor");
        auto* resetGround = control<QPushButton>(editor, "resetPlotBackgroundColor");

        QCOMPARE(curve->text(), QStringLiteral("#3876CE"));
        QVERIFY(!resetCurve->isEnabled());
        // The background set here equals the default, so it does not count as changed and its
        // reset button stays disabled.
        QCOMPARE(ground->text(), QStringLiteral("#FFFFFF"));
        QVERIFY(!resetGround->isEnabled());
        channel->setCurrentIndex(1);
        QCOMPARE(curve->text(), QStringLiteral("#FF0000"));
        QVERIFY(resetCurve->isEnabled());
        // Reads the pixel in the middle of the 24 by 16 swatch, clear of its edges.
        QCOMPARE(curve->icon().pixmap(24, 16).toImage().pixelColor(12, 8), QColor("#ff0000"));

        channel->setCurrentIndex(0);
        PickerAnswer answer;
        // Armed before the click, which returns only after the picker has been answered.
        answerPicker(editor, QColor("#20a040"), answer);
        curve->click();
        QVERIFY(answer.seen);
        QVERIFY(answer.nonNative);
        QCOMPARE(answer.title, QStringLiteral("选择曲线颜色"));
        QCOMPARE(editor.curveColors().at("a"), QColor("#20a040"));
        QCOMPARE(curve->text(), QStringLiteral("#20A040"));
        QVERIFY(resetCurve->isEnabled());

        PickerAnswer cancelled;
        answerPicker(editor, std::nullopt, cancelled);
        ground->click();
        QVERIFY(cancelled.seen);
        QCOMPARE(cancelled.title, QStringLiteral("选择绘图区底色"));
        // A cancelled picker changes nothing, so the reset button stays disabled too.
        QCOMPARE(editor.background(), QColor(Qt::white));
        QVERIFY(!resetGround->isEnabled());

        PickerAnswer grey;
        answerPicker(editor, QColor("#303030"), grey);
        ground->click();
        QCOMPARE(editor.background(), QColor("#303030"));
        QVERIFY(resetGround->isEnabled());
        resetGround->click();
        QCOMPARE(editor.background(), QColor(Qt::white));
        QVERIFY(!resetGround->isEnabled());

        resetCurve->click();
        // Resetting removes the entry for a instead of storing the default colour, and leaves the
        // entry for b alone.
        QCOMPARE(editor.curveColors().count("a"), std::size_t(0));
        QCOMPARE(editor.curveColors().count("b"), std::size_t(1));
        QVERIFY(!resetCurve->isEnabled());
        // The deck has not seen the edits: they were made on the editor's copy of the colours.
        QCOMPARE(d.deck->curveColors().count("a"), std::size_t(0));
    }

    // --- Copies

    // Nothing reaches the deck until the caller applies the results, and the
    // dialog keeps the channel list it was given.
    void editsStayInTheDialogUntilApplied() {
        Deck d;
        std::vector<ChannelDescriptor> channels = channelsNamed({"a", "b"});
        d.deck->setPlotChannels(channels, "a");
        d.deck->setLayout({frameOf({"a"})}, 0, std::nullopt);
        const QJsonObject before = d.deck->plotLayoutToJson(false);
        PlotEditor editor(d.deck.get(), channels, 0, nullptr, options());
        // Replaces the caller's list after the editor was built. An editor that held a reference
        // would now offer x; with its own copy it still offers a, for new frames as well.
        channels = channelsNamed({"x"});

        QCOMPARE(choices(editor)->item(0)->data(Qt::UserRole).toString(), QStringLiteral("a"));
        control<QLineEdit>(editor, "plotFrameTitle")->setText(QStringLiteral("改"));
        control<QPushButton>(editor, "addPlotFrame")->click();
        QCOMPARE(editor.frames().back().channels, Ids{"a"});
        pressApply(editor);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // Even an accepted dialog leaves the deck's layout as it was; OK only closes the editor
        // with its results ready.
        QCOMPARE(d.deck->plotLayoutToJson(false), before);

        // Applying is the caller's task: frames, arrangement and colours go to the deck in one
        // call, which then has the original frame and the added one.
        d.deck->setLayout(editor.frames(), editor.arrangement(),
                          PlotAppearance{editor.curveColors(), editor.background()});
        QCOMPARE(d.deck->frameSpecs().size(), std::size_t(2));
        QCOMPARE(d.deck->frameSpecs().front().title, QStringLiteral("改"));
    }

    // --- Display options

    void statisticsWindowFollowsTheDisplayType_data() {
        QTest::addColumn<int>("initialMode");
        QTest::addColumn<int>("chosen");
        // Starts once from mode 0, where the window is disabled, and once from mode 3, where it is
        // enabled; with five choices each this gives ten rows.
        for (int initial : {0, 3}) {
            for (int chosen = 0; chosen < 5; ++chosen) {
                QTest::addRow("from %d to %d", initial, chosen) << initial << chosen;
            }
        }
    }
    void statisticsWindowFollowsTheDisplayType() {
        QFETCH(int, initialMode);
        QFETCH(int, chosen);
        Deck d;
        const auto channels = channelsNamed({"a"});
        d.deck->setPlotChannels(channels, "a");
        PlotEditor editor(d.deck.get(), channels, 0, nullptr, options(initialMode));
        auto* type = control<QComboBox>(editor, "waveformDisplayType");
        auto* window = control<QDoubleSpinBox>(editor, "waveformStatisticsSeconds");
        // Checked before any choice is made, since selecting the index already shown emits no
        // change signal. For 0 to 0 and 3 to 3 the constructor alone sets the state.
        QCOMPARE(window->isEnabled(), initialMode != 0);
        QCOMPARE(type->itemText(2), QStringLiteral("RMS"));
        type->setCurrentIndex(chosen);
        QCOMPARE(window->isEnabled(), chosen != 0);
        // setValue() works on a disabled box too, so the 2.5 s is expected back in mode 0 as well.
        window->setValue(2.5);
        control<QCheckBox>(editor, "bufferedScrolling")->setChecked(false);
        const WaveformDisplayOptions result = editor.waveformOptions();
        QCOMPARE(result.displayMode, chosen);
        QCOMPARE(result.statisticsSeconds, 2.5);
        QVERIFY(!result.bufferedScrolling);
    }

    // --- Themes

    // The channel list's check boxes stand apart, one to a row, in the
    // application's sheet: where two rows meet, the strip of the boxes holds
    // only the list's background, never two boxes run together into a bar.
    void channelCheckBoxesStandApart_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QString>("language");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const char* language : {"zh_CN", "en"}) {
                QTest::addRow("%s, %s", theme == Theme::Dark ? "dark" : "light", language)
                    << theme << QString::fromLatin1(language);
            }
        }
    }
    void channelCheckBoxesStandApart() {
        QFETCH(Theme, theme);
        QFETCH(QString, language);
        // Language and theme are set before the editor is built, so it is created under both.
        installLanguage(QCoreApplication::instance(), language);
        setTheme(theme, false);
        QMainWindow window;
        // The sheet is set on the main window and reaches the editor because the window is its
        // parent.
        window.setStyleSheet(mainWindowStyleSheet(theme));
        Deck d;
        const auto channels = channelsNamed({"a", "b", "c", "d"});
        d.deck->setPlotChannels(channels, "a");
        // The editor is declared after its parent window and so is destroyed first. In the reverse
        // order the window would delete a child that lives on the stack.
        PlotEditor editor(d.deck.get(), channels, 0, &window, options());
        // Two checked and two unchecked channels bring both looks of the box into the picture.
        checkFirstChannels(editor, 2);
        window.show();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QListWidget* list = choices(editor);
        const QImage image = list->viewport()->grab().toImage();
        // The background colour is read near the lower right corner, away from the boxes and the
        // texts.
        const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
        // The boxes sit left of the texts, in the first 30 pixels.
        for (int row = 0; row + 1 < list->count(); ++row) {
            // QRect::bottom() is the last pixel line inside the row: a row with top 0 and height
            // 20 gives 19. The lines tested are then 19 and 20, the end of one row and the start
            // of the next.
            const int meet = list->visualItemRect(list->item(row)).bottom();
            // Rows past the lower edge of the viewport are not in the picture, so the loop ends
            // there.
            if (meet + 1 >= image.height()) {
                break;
            }
            for (int y = meet; y <= meet + 1; ++y) {
                for (int x = 0; x < 30; ++x) {
                    QVERIFY2(image.pixel(x, y) == background,
                             qPrintable(QStringLiteral("ink at (%1, %2) between rows %3 and %4")
                                            .arg(x)
                                            .arg(y)
                                            .arg(row)
                                            .arg(row + 1)));
                }
            }
        }
    }

    void tabsAreReadableInBothThemes_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    // Fills the dialog with as much visible text as it can show, then checks the contrast on each
    // tab in turn.
    void tabsAreReadableInBothThemes() {
        QFETCH(Theme, theme);
        setTheme(theme, false);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        window.resize(400, 300);
        Deck d;
        const auto channels = channelsNamed({"a", "b"});
        d.deck->setPlotChannels(channels, "a");
        d.deck->setLayout({frameOf({"a"}, 3.0), frameOf({"b"})}, 0, std::nullopt);
        // A mode other than 0 keeps the statistics window enabled, so its text is drawn in the
        // normal state.
        PlotEditor editor(d.deck.get(), channels, 0, &window, options(1));
        // Gives the clock status label a text; an empty label would add nothing to the contrast
        // check.
        updateAcquisitionClock(editor, 1.0, 0.9);
        QVERIFY(!control<QLabel>(editor, "acquisitionClockStatus")->text().isEmpty());
        // Six frames more fill the deck; the seventh is refused, so the
        // notice is drawn too.
        for (int added = 0; added < 7; ++added) {
            control<QPushButton>(editor, "addPlotFrame")->click();
        }
        QVERIFY(!notice(editor).isEmpty());
        window.show();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));

        auto* tabs = control<QTabWidget>(editor, "displayEditorTabs");
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            std::vector<testsupport::TextArea> items;
            for (const char* name : {"plotFramesList", "plotChannelChoices"}) {
                auto* list = control<QListWidget>(editor, name);
                // The list on a tab that is not current is hidden, so its rows have no place in
                // this picture.
                if (!list->isVisibleTo(&editor)) {
                    continue;
                }
                // The first three rows at most stand for the whole list.
                for (int row = 0; row < std::min(list->count(), 3); ++row) {
                    const QRect rect = list->visualItemRect(list->item(row));
                    // Item rectangles are relative to the list's viewport, so the corner is mapped
                    // into the editor's coordinates, in which the areas are checked.
                    items.push_back({QStringLiteral("%1 row %2").arg(QLatin1String(name)).arg(row),
                                     QRect(list->viewport()->mapTo(&editor, rect.topLeft()), rect.size())});
                }
            }
            const QStringList problems = testsupport::lowContrastTexts(editor, items);
            // The tab's label goes into the message, since one failure ends the loop and would not
            // otherwise show which tab it came from.
            QVERIFY2(problems.isEmpty(),
                     qPrintable(tabs->tabText(tab) + QLatin1Char('\n') + problems.join(QLatin1Char('\n'))));
        }
    }
};

// Creates the application object that the widgets need. The generated moc source is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(PlotEditorTest)
#include "test_plot_editor.moc"
