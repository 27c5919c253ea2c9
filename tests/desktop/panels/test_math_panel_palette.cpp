// The math panel's composition aids: the chip palette, the operator buttons,
// the templates and the row they write into; and a formula from a chip to its
// live value.
#include "math_panel_rig.h"

#include <QLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

using namespace testsupport;
using tovrin::ChannelDescriptor;

namespace {

// A on one device; B and C sharing the clock and rate of another.
std::vector<ChannelDescriptor> threeChannels() {
    // A keeps the unit scriptedChannel() gives it, which templates() reads back as kN. As B and C
    // are in mm, the unit of a new row tells which channel it was taken from.
    ChannelDescriptor a = scriptedChannel("dev1/a", "A", "dev1", "clock1");
    ChannelDescriptor b = scriptedChannel("dev2/b", "B", "dev2", "clock2");
    ChannelDescriptor c = scriptedChannel("dev2/c", "C", "dev2", "clock2");
    b.sensor.unit = c.sensor.unit = "mm";
    return {a, b, c};
}

// Walks the palette's top-level layout items in order. The cast gives null for an item without a
// widget and for a widget that is not a label, and a label counts only with mathGroupHeader set,
// so chips and spacers drop out.
QStringList groupTitles(const MathPanelRig& r) {
    QStringList titles;
    QLayout* palette = r.find<QWidget>("mathChannelPalette")->layout();
    for (int k = 0; k < palette->count(); ++k) {
        const auto* label = qobject_cast<QLabel*>(palette->itemAt(k)->widget());
        if (label != nullptr && label->property("mathGroupHeader").toBool()) {
            titles.append(label->text());
        }
    }
    return titles;
}

// Delivers the pending deleteLater() events of all objects at once. The tests call it where no
// event loop would do so, to get rid of the chips a palette rebuild has replaced.
void deletePaletteLeftovers() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class MathPanelPaletteTest : public QObject {
    Q_OBJECT

private slots:
    // Positions count characters from 0, so the expected caret can be worked out from the result
    // text.
    void operatorButtons_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength"); // 0: the caret at selectionStart
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        QTest::newRow("( ) at the caret") << "" << 0 << 0 << "( )" << "()" << 1;
        // The caret stands at 5, between the bracket and the 2. The pair goes in there and the
        // caret ends at 6, between the parentheses, ready for the argument.
        QTest::newRow("( ) inside the text") << "[AI1]2" << 5 << 0 << "( )" << "[AI1]()2" << 6;
        // The operator brings its own spaces, three characters in all: 5 + 3 = 8.
        QTest::newRow("+ at the caret") << "[AI1]" << 5 << 0 << "+" << "[AI1] + " << 8;
        // sqrt( has 5 characters, the selection 5 and the closing parenthesis 1, so 11 is behind
        // the whole call: its only argument is already filled.
        QTest::newRow("sqrt() wraps the selection") << "[AI1]" << 0 << 5 << "sqrt()" << "sqrt([AI1])" << 11;
        // Here 4 characters of the name and parenthesis, 5 of the selection and 2 of the comma and
        // space give 11, just before the closing parenthesis.
        QTest::newRow("min() wraps, caret at the second argument")
            << "[AI1]" << 0 << 5 << "min()" << "min([AI1], )" << 11;
        QTest::newRow("avg(,N) wraps, caret at the window") << "[AI1]" << 0 << 5 << "avg(,N)" << "avg([AI1], 20)"
                                                            << 11;
        QTest::newRow("+ replaces the selection") << "[AI1]" << 0 << 5 << "+" << " + " << 3;
    }
    void operatorButtons() {
        QFETCH(QString, text);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QString, label);
        QFETCH(QString, result);
        QFETCH(int, caret);
        MathPanelRig r;
        r.add();
        // setText() puts the cursor at the end and drops any selection, so the selection or the
        // caret must be set after it.
        r.editor()->setText(text);
        if (selectionLength > 0) {
            r.editor()->setSelection(selectionStart, selectionLength);
        } else {
            r.editor()->setCursorPosition(selectionStart);
        }
        r.operatorButton(label)->click();
        QCOMPARE(r.editor()->text(), result);
        // The insertion must reach the row's formula too, not just the text shown in the editor.
        QCOMPARE(r.formula(0), result);
        QCOMPARE(r.editor()->cursorPosition(), caret);
    }

    void theRowAnInsertionEdits_data() {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("formula"); // of row 0 afterwards
        // A row made by add() already holds [AI1], and the operator goes behind it. A row made by
        // the insertion itself starts empty, hence the bare operator in the next case.
        QTest::newRow("rows but none current: row 0") << true << 2 << 2 << "[AI1] + ";
        QTest::newRow("an empty table: a new row") << true << 0 << 1 << " + ";
        QTest::newRow("nothing offered, no rows: no row") << false << 0 << 0 << "";
    }
    void theRowAnInsertionEdits() {
        QFETCH(bool, offered);
        QFETCH(int, rows);
        QFETCH(int, rowsAfter);
        QFETCH(QString, formula);
        std::unique_ptr<MathPanelRig> r = offered ? std::make_unique<MathPanelRig>()
                                                  : std::make_unique<MathPanelRig>(MathDevices::scripted,
                                                                                   std::vector<ChannelDescriptor>{});
        r->add(rows);
        // Without a current cell the panel has to choose the row itself, which is what the cases
        // differ in.
        r->table()->setCurrentCell(-1, -1);
        r->operatorButton("+")->click();
        QCOMPARE(r->rows(), rowsAfter);
        if (rowsAfter > 0) {
            QCOMPARE(r->table()->currentRow(), 0);
            QCOMPARE(r->formula(0), formula);
            QCOMPARE(r->name(0), QString("运算1"));
        }
        // A template follows the same rule: it reuses the row that is there, and makes none when
        // no channel is offered. The selector goes back to item 0 in either case.
        r->chooseTemplate(2);
        QCOMPARE(r->rows(), rowsAfter);
        QCOMPARE(r->templates()->currentIndex(), 0);
    }

    void templates_data() {
        QTest::addColumn<int>("channels"); // the first n of A, B, C
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("unit"); // of the row the template makes
        QTest::newRow("the first two sharing a key") << 3 << 2 << "[B] + [C]" << "mm";
        // B comes first although A heads the list: the pair sharing clock and rate is looked for
        // even when the template needs just one channel.
        QTest::newRow("a one-channel template takes the first of the pair") << 3 << 1 << "[B] * 2 + 1" << "mm";
        QTest::newRow("vector sum") << 3 << 4 << "sqrt([B]^2 + [C]^2)" << "mm";
        QTest::newRow("mean") << 3 << 5 << "mean([B], [C])" << "mm";
        // A alone has no partner, so it fills both places and the row takes its kN.
        QTest::newRow("no pair: the first twice") << 1 << 2 << "[A] + [A]" << "kN";
        QTest::newRow("low-pass") << 1 << 7 << "lowpass([A], 10)" << "kN";
    }
    void templates() {
        QFETCH(int, channels);
        QFETCH(int, item);
        QFETCH(QString, formula);
        QFETCH(QString, unit);
        std::vector<ChannelDescriptor> list = threeChannels();
        // Shrinking cuts from the end: 1 leaves A alone, 3 keeps the pair B and C.
        list.resize(static_cast<std::size_t>(channels));
        MathPanelRig r(MathDevices::scripted, list);
        r.chooseTemplate(item);
        QCOMPARE(r.rows(), 1);
        QCOMPARE(r.formula(0), formula);
        QCOMPARE(r.unit(0), unit);
        QCOMPARE(r.templates()->currentIndex(), 0);
        // Validation runs on the untouched template, so its formula and the symbols behind it must
        // be complete without further editing.
        r.click("validateMathChannels");
        QCOMPARE(r.notice(), QString("公式与输入引用有效；点击应用后用于下一次采集"));
    }

    // The selector's texts come from a table, where the catalogue check of
    // tr() calls does not see them.
    void templateTextsAreTranslated() {
        // Declared before the rig, so the panel is built inside the scope and destroyed before the
        // scope ends.
        const LanguageScope scope("en");
        MathPanelRig r;
        // The fixed count keeps the loop below from passing on an empty or shortened selector; a
        // new template has to raise it.
        QCOMPARE(r.templates()->count(), 11);
        static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        for (int item = 0; item < r.templates()->count(); ++item) {
            QVERIFY2(!r.templates()->itemText(item).contains(han), qPrintable(r.templates()->itemText(item)));
        }
    }

    void aTemplateReplacesTheFormulaAndKeepsOlderSymbols() {
        MathPanelRig r(MathDevices::scripted, threeChannels());
        r.chip("dev1/a")->click();
        QCOMPARE(r.formula(0), QString("[A]"));
        r.chooseTemplate(3);
        QCOMPARE(r.formula(0), QString("[B] - [C]"));
        // A stays in the map although the new formula no longer uses it; the template only adds
        // the symbols it needs.
        QCOMPARE(r.symbols(0), (QVariantMap{{"A", "dev1/a"}, {"B", "dev2/b"}, {"C", "dev2/c"}}));
        // Choosing the same item again must still write the formula, and into the same row. This
        // relies on the selector having gone back to item 0.
        r.editor()->clear();
        r.chooseTemplate(3);
        QCOMPARE(r.formula(0), QString("[B] - [C]"));
        QCOMPARE(r.rows(), 1);
    }

    void paletteOffersOtherEnabledNamedRows() {
        MathPanelRig r(MathDevices::scripted, threeChannels());
        r.add(3);
        // Column 3 is the unit. A blank one shows as 1 on the chip, as the text of row3 below
        // checks.
        r.edit(2, 3, " ");
        // The current row is left out of its own palette, so 运算1 is missing from the chips while
        // row 0 is selected.
        r.select(0);
        QCOMPARE(groupTitles(r), (QStringList{"dev1 · 4800 SPS", "dev2 · 4800 SPS", "数字运算"}));
        QCOMPARE(r.chipTokens(), (QStringList{"A", "B", "C", "运算2", "运算3"}));
        QPushButton* row3 = r.chip(r.id(2).toStdString());
        QCOMPARE(row3->text(), QString("[运算3] · 1"));
        QCOMPARE(row3->toolTip(), QString("运算3 (数字运算)\n点击插入到当前公式"));
        QCOMPARE(r.chip("dev2/b")->text(), QString("[B] · mm"));
        QCOMPARE(r.chip("dev2/b")->toolTip(), QString("B (dev2 · 4800 SPS)\n点击插入到当前公式"));

        r.setEnabled(1, false);
        QCOMPARE(r.chipTokens(), (QStringList{"A", "B", "C", "运算3"}));
        // Column 1 is the name; without one a row has no token to insert, and its chip goes.
        r.edit(2, 1, "");
        QCOMPARE(r.chipTokens(), (QStringList{"A", "B", "C"}));
        // With row 1 current, row 0 is offered again. Row 1 is the current row and disabled, and
        // row 2 has no name, so no other row joins it.
        r.select(1);
        QCOMPARE(r.chipTokens(), (QStringList{"A", "B", "C", "运算1"}));
        deletePaletteLeftovers();
    }

    void chipObjectNames_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("objectName");
        QTest::newRow("simulated bridge") << "sim-bridge/ch1" << "mathChannelChip_sim_bridge_ch1";
        QTest::newRow("Chinese kept, space replaced") << "设备/通道 1" << "mathChannelChip_设备_通道_1";
        QTest::newRow("middle dot replaced") << "dev·x" << "mathChannelChip_dev_x";
        // The emoji takes two UTF-16 units in a QString but leaves one underscore, while the Roman
        // numeral and the superscript count as numbers and stay.
        QTest::newRow("numbers beyond ASCII kept, a symbol replaced") << "Ⅻ²😀" << "mathChannelChip_Ⅻ²_";
    }
    void chipObjectNames() {
        QFETCH(QString, id);
        QFETCH(QString, objectName);
        MathPanelRig r(MathDevices::scripted, {scriptedChannel(id.toStdString(), "X", "dev", "clock")});
        QCOMPARE(r.chips().size(), 1);
        QCOMPARE(r.chips().front()->objectName(), objectName);
    }

    // The click creates the row, which rebuilds the palette while the chip
    // still delivers its click; the chip goes only with the event loop.
    void theFirstChipClickOnAnEmptyTable() {
        MathPanelRig r;
        r.panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.panel.get()));
        // QPointer turns null when the button is destroyed, so the test can tell a chip that is
        // merely replaced from one that is gone.
        QPointer<QPushButton> chip = r.chip("sim-bridge/ch1");
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(r.rows(), 1);
        QCOMPARE(r.name(0), QString("运算1"));
        QCOMPARE(r.formula(0), QString("[AI1]"));
        QCOMPARE(r.unit(0), QString("N"));
        QCOMPARE(r.symbols(0), (QVariantMap{{"AI1", "sim-bridge/ch1"}}));
        // The old chip has left the panel and a new one answers to its id, but the object still
        // exists: destroying it during the click would pull it away under its own mouse handler.
        QVERIFY(!chip.isNull());
        QVERIFY(!r.panel->isAncestorOf(chip));
        QVERIFY(r.chip("sim-bridge/ch1") != chip);
        deletePaletteLeftovers();
        QVERIFY(chip.isNull());
    }

    // The new row is the clicked channel's, not the first offered one's.
    void aChipOnAnEmptyTableGivesItsUnit_data() {
        QTest::addColumn<std::string>("channel");
        QTest::newRow("digital input") << std::string("sim-measurements/DI1");
        QTest::newRow("IEPE input") << std::string("sim-measurements/AI2");
    }
    void aChipOnAnEmptyTableGivesItsUnit() {
        QFETCH(std::string, channel);
        MathPanelRig r(MathDevices::multiTypeSimulator);
        const std::vector<tovrin::desktop::MathChannelOption> options = r.options();
        const QString first = options.front().unit;
        const QString unit = std::find_if(options.begin(), options.end(), [&](const auto& option) {
                                 return option.channelId == channel;
                             })->unit;
        // With equal units the test would pass even if the row took the first channel's unit.
        QVERIFY(unit != first);
        r.chip(channel)->click();
        QCOMPARE(r.rows(), 1);
        QCOMPARE(r.unit(0), unit);
        deletePaletteLeftovers();
    }

    void aFormulaFromAChipRunsLive() {
        MathPanelRig r(MathDevices::scripted);
        r.chip(kFirstAi1)->click();
        // Moves the caret to the end without selecting, so the typed text follows the token
        // instead of replacing it.
        r.editor()->end(false);
        QTest::keyClicks(r.editor(), " * 2 + 1");
        QCOMPARE(r.formula(0), QString("[VMT620 · SN 1001 · AI1] * 2 + 1"));
        r.click("applyMathChannels");
        QCOMPARE(r.c.mathDefinitions().size(), std::size_t(1));
        QCOMPARE(r.status(0), QString("等待采集"));

        QVERIFY(r.rig.startPreview());
        // 480 samples counted from index 0 end at 479, the last value read below.
        r.rig.feed({tovrin::testing::indexBlock(kFirstAi1, 0, 480)});
        r.c.refreshAcquisition();
        const auto& statuses = r.c.snapshot().channels;
        const auto input = std::find_if(statuses.begin(), statuses.end(),
                                        [](const tovrin::ChannelLiveStatus& s) { return s.id == kFirstAi1; });
        QVERIFY(input != statuses.end());
        QCOMPARE(input->lastValue, 479.0);
        // The formula applied to the last input value: 479 * 2 + 1 = 959.
        QCOMPARE(r.status(0), QString("959"));
        r.rig.stopPreview();
        deletePaletteLeftovers();
    }
};

QTEST_MAIN(MathPanelPaletteTest)
#include "test_math_panel_palette.moc"
