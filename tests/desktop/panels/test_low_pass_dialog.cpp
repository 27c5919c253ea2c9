// The low-pass editor offers only what the controller accepts, and hands an
// accepted choice to the controller; the row button's text, including a
// stored setting the channel's rate no longer allows.
#include "tests/desktop/controller/controller_rig.h"
#include "tests/desktop/window/modal_dialog.h"

#include "core/language.h"
#include "core/translation.h"
#include "desktop/controller/low_pass_validation.h"
#include "desktop/panels/low_pass_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include <stdexcept>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Lists the cut-offs in the order of the combo box, taken from the item data and not from the
// translated text. The automatic choice comes first and carries 0.0, so first() and last() of the
// result are the automatic entry and the highest preset.
QList<double> offeredCutoffs(const LowPassDialog& dialog) {
    QList<double> offered;
    for (int item = 0; item < dialog.cutoffBox()->count(); ++item) {
        offered.append(dialog.cutoffBox()->itemData(item).toDouble());
    }
    return offered;
}

// Selects by item data: 0 for off, otherwise the divisor 1, 2 or 4. Changing the index makes the
// box emit its change signal, on which the dialog refills the cut-offs. A mode that is not listed
// gives index -1, which clears the selection.
void chooseMode(LowPassDialog& dialog, int mode) {
    dialog.modeBox()->setCurrentIndex(dialog.modeBox()->findData(mode));
}

// Call it after chooseMode(), since the list of cut-offs depends on the mode. A frequency that is
// not listed gives index -1 and so deselects the current one; with the mode off the list is empty
// and nothing changes.
void chooseCutoff(LowPassDialog& dialog, double hz) {
    dialog.cutoffBox()->setCurrentIndex(dialog.cutoffBox()->findData(hz));
}

} // namespace

class LowPassDialogTest : public QObject {
    Q_OBJECT

private slots:
    // At 4800 SPS: the highest preset, the automatic choice and the output
    // rate of each mode.
    void choicesPerMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("highest");
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<QString>("output");
        // The automatic cut-off is a quarter of the output rate, which is the input rate over the
        // divisor. Divisor 1 gives 4800 / 1 * 0.25 = 1200 Hz, divisor 2 gives 2400 * 0.25 = 600 Hz
        // and divisor 4 gives 1200 * 0.25 = 300 Hz. The highest preset is a separate limit: 500 is
        // the last one under 600, while 300 itself is still offered.
        QTest::newRow("IIR, below 2400 Hz") << 1 << 2000.0 << "自动 · 1200 Hz（输出采样率的 25%）" << "4800 SPS";
        QTest::newRow("1/2, up to 600 Hz") << 2 << 500.0 << "自动 · 600 Hz（输出采样率的 25%）" << "2400 SPS";
        QTest::newRow("1/4, up to 300 Hz inclusive") << 4 << 300.0 << "自动 · 300 Hz（输出采样率的 25%）"
                                                     << "1200 SPS";
    }
    void choicesPerMode() {
        QFETCH(int, mode);
        QFETCH(double, highest);
        QFETCH(QString, automatic);
        QFETCH(QString, output);
        // A stored cut-off of 0.0 stands for the automatic choice, not for a filter at 0 Hz.
        LowPassDialog dialog(QStringLiteral("AI1"), 4800.0, LowPassSettings{static_cast<unsigned>(mode), 0.0}, nullptr);
        const QList<double> offered = offeredCutoffs(dialog);
        QCOMPARE(offered.first(), 0.0);
        QCOMPARE(offered.last(), highest);
        QCOMPARE(offered.at(1), 0.1);
        QCOMPARE(dialog.cutoffBox()->itemText(0), automatic);
        QCOMPARE(dialog.cutoffBox()->itemText(1), QStringLiteral("0.1 Hz"));
        QCOMPARE(dialog.cutoffBox()->currentIndex(), 0); // cut-off 0 opens on the automatic choice
        QCOMPARE(dialog.outputRateLabel()->text(), output);
        QVERIFY(dialog.cutoffBox()->isEnabled());
    }

    // Without a setting, or with a divisor no mode has, the dialog reads as
    // off: no cut-off to choose and no output rate.
    void offReadsAsNoSetting_data() {
        QTest::addColumn<std::optional<LowPassSettings>>("setting");
        QTest::addColumn<int>("modeIndex");
        QTest::newRow("no setting") << std::optional<LowPassSettings>() << 0;
        // The modes carry the divisors 1, 2 and 4. A stored 3 matches none of them, so the mode
        // box has no current item (-1), unlike the missing setting, which selects the off entry at
        // index 0.
        QTest::newRow("divisor 3") << std::optional(LowPassSettings{3, 100.0}) << -1;
    }
    void offReadsAsNoSetting() {
        QFETCH(std::optional<LowPassSettings>, setting);
        QFETCH(int, modeIndex);
        LowPassDialog dialog(QStringLiteral("AI1"), 4800.0, setting, nullptr);
        QCOMPARE(dialog.modeBox()->currentIndex(), modeIndex);
        QCOMPARE(dialog.cutoffBox()->count(), 0);
        QVERIFY(!dialog.cutoffBox()->isEnabled());
        QCOMPARE(dialog.outputRateLabel()->text(), QStringLiteral("—"));
        // An empty result means off. The unknown divisor must not come back out of the dialog as a
        // setting, even though it went in as one.
        QVERIFY(!dialog.chosenSettings());
    }

    // Each mode change rebuilds the list. 1000 Hz is missing from the 1/4 list, which ends at 300
    // Hz, so the choice falls back to automatic. 200 Hz, chosen there, is also in the 1/2 list,
    // which ends at 500 Hz, so it survives the second change.
    void modeChangeKeepsAnOfferedCutoff() {
        LowPassDialog dialog(QStringLiteral("AI1"), 4800.0, LowPassSettings{1, 1000.0}, nullptr);
        QCOMPARE(dialog.cutoffBox()->currentData().toDouble(), 1000.0);
        chooseMode(dialog, 4); // 1000 Hz is beyond 300 Hz
        QCOMPARE(dialog.cutoffBox()->currentIndex(), 0);
        chooseCutoff(dialog, 200.0);
        chooseMode(dialog, 2); // 200 Hz is still offered
        QCOMPARE(dialog.cutoffBox()->currentData().toDouble(), 200.0);
        QCOMPARE(dialog.chosenSettings()->divisor, 2u);
        QCOMPARE(dialog.chosenSettings()->cutoffHz, 200.0);
    }

    // Whatever the dialog offers, at every rate the sources offer, the
    // controller's validation accepts.
    void everyOfferedPairIsValid() {
        // 25600 / 3 is about 8533.33 SPS, a rate that is not a whole number; a limit computed with
        // a rounded rate could offer a cut-off the validation refuses.
        const double rates[] = {500.0, 600.0, 1000.0, 1200.0, 2400.0, 4800.0, 6400.0, 12800.0, 25600.0 / 3.0};
        for (const double rate : rates) {
            LowPassDialog dialog(QStringLiteral("AI1"), rate, std::nullopt, nullptr);
            // One dialog goes through the three modes in turn, so the lists checked are those
            // rebuilt after a change of mode. The automatic entry is checked too, as 0.0.
            for (const int mode : {1, 2, 4}) {
                chooseMode(dialog, mode);
                for (const double cutoff : offeredCutoffs(dialog)) {
                    const LowPassSettings settings{static_cast<unsigned>(mode), cutoff};
                    // validateLowPass() reports a refusal by throwing. Catching it here lets the
                    // failure name the rate, mode and cut-off; QFAIL then returns, so the first
                    // refused pair is the one reported.
                    try {
                        validateLowPass(settings, rate);
                    } catch (const std::exception& error) {
                        QFAIL(qPrintable(QStringLiteral("%1 SPS, mode %2, %3 Hz: %4")
                                             .arg(rate)
                                             .arg(mode)
                                             .arg(cutoff)
                                             .arg(QString::fromUtf8(error.what()))));
                    }
                }
            }
        }
    }

    void buttonText_data() {
        QTest::addColumn<std::optional<LowPassSettings>>("setting");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("off") << std::optional<LowPassSettings>() << "zh_CN" << "关闭";
        // The automatic cut-off is shown as the frequency it works out to: a quarter of 4800 SPS
        // is 1200 Hz. With divisor 4, two rows below, it is a quarter of 1200 SPS, 300 Hz.
        QTest::newRow("automatic IIR") << std::optional(LowPassSettings{1, 0.0}) << "zh_CN" << "1200 Hz · IIR";
        QTest::newRow("half rate") << std::optional(LowPassSettings{2, 100.0}) << "zh_CN" << "100 Hz · 1/2";
        QTest::newRow("quarter, automatic") << std::optional(LowPassSettings{4, 0.0}) << "zh_CN" << "300 Hz · 1/4";
        // Divisor 4 at 4800 SPS allows up to 300 Hz, so a stored 1000 Hz cannot be used. The
        // button then gives the reason in place of the frequency.
        QTest::newRow("rate lowered under the setting")
            << std::optional(LowPassSettings{4, 1000.0}) << "zh_CN" << "截止频率超出当前采样率允许范围";
        // The empty text tells the test to look the expected wording up in the translation at run
        // time, so a reworded translation does not break this row.
        QTest::newRow("its reason translated")
            << std::optional(LowPassSettings{4, 1000.0}) << "en" << "";
        QTest::newRow("divisor 3") << std::optional(LowPassSettings{3, 0.0}) << "zh_CN" << "低通设置无效";
    }
    void buttonText() {
        QFETCH(std::optional<LowPassSettings>, setting);
        QFETCH(QString, language);
        QFETCH(QString, text);
        installLanguage(QCoreApplication::instance(), language);
        // This lookup and the call below both depend on the installed language, so they run before
        // Chinese is put back. The comparison comes after that, because a failure returns at once
        // and would leave English installed for later tests.
        const QString expected = text.isEmpty() ? desktop::tr("截止频率超出当前采样率允许范围") : text;
        const QString shown = lowPassButtonText(setting, SampleRate{4800, 1});
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
        QCOMPARE(shown, expected);
        // A missing translation would give the Chinese source text on both sides and the
        // comparison would pass. This check catches that case.
        if (language == QLatin1String("en")) {
            QVERIFY(!shown.contains(QStringLiteral("截止")));
        }
    }

    // The dialog on the controller: OK hands the choice over, 取消 changes
    // nothing, and nothing opens while acquiring.
    void editingThroughTheController_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<std::optional<LowPassSettings>>("stored");
        // Mode 0 is off. Its cut-off of 0.0 is not looked up with success, because the list is
        // empty in that mode.
        QTest::newRow("关闭 + OK removes the setting") << 0 << 0.0 << true << std::optional<LowPassSettings>();
        QTest::newRow("1/2 at 200 Hz") << 2 << 200.0 << true << std::optional(LowPassSettings{2, 200.0});
        QTest::newRow("cancel keeps the setting") << 0 << 0.0 << false << std::optional(LowPassSettings{1, 100.0});
    }
    void editingThroughTheController() {
        QFETCH(int, mode);
        QFETCH(double, cutoff);
        QFETCH(bool, accept);
        QFETCH(std::optional<LowPassSettings>, stored);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        // The channel starts with a setting that differs from the first two expected results, so
        // an OK that stored nothing would show. Cancel has to leave exactly this one in place,
        // although off was selected before it.
        QVERIFY(c.setChannelLowPass(kBridgeA, LowPassSettings{1, 100.0}));
        QString title;
        QString name;
        int width = 0;
        bool tallEnough = false;
        // Has to be registered before editLowPass(), which does not return until its dialog is
        // closed. The lambda copies what it sees into locals, and the checks follow after the
        // dialog has closed: a failing QCOMPARE in here would leave the lambda with the dialog
        // still open.
        whenModal([&](QDialog& shown) {
            auto& dialog = static_cast<LowPassDialog&>(shown);
            title = dialog.windowTitle();
            name = dialog.objectName();
            width = dialog.width();
            tallEnough = dialog.height() >= dialog.heightForWidth(width); // the wrapped hint is not cut
            chooseMode(dialog, mode);
            chooseCutoff(dialog, cutoff);
            if (accept) {
                dialog.accept();
            } else {
                dialog.reject();
            }
        });
        editLowPass(c, kBridgeA, nullptr);
        QCOMPARE(name, QStringLiteral("lowPassEditor"));
        QCOMPARE(title, QStringLiteral("低通滤波 · A"));
        QCOMPARE(width, 440);
        QVERIFY(tallEnough);
        const std::optional<LowPassSettings> now = c.lowPassSetting(kBridgeA);
        // Compared first, because the lines below read through now, which is empty once the
        // setting has been removed.
        QCOMPARE(now.has_value(), stored.has_value());
        if (stored) {
            QCOMPARE(now->divisor, stored->divisor);
            QCOMPARE(now->cutoffHz, stored->cutoffHz);
        }
    }

    // Two cases must return without a dialog: a channel id the controller does not know, and a
    // known channel while a preview runs. An unwanted dialog would be counted and rejected at
    // once, so the test fails on the count and does not hang in a modal loop.
    void nothingOpensWhileAcquiringOrForAnUnknownChannel() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        int opened = 0;
        auto* counter = new ModalActor([&](QDialog& dialog) {
            ++opened;
            dialog.reject();
        });
        editLowPass(c, "no/such", nullptr);
        QVERIFY(rig.startPreview());
        editLowPass(c, kBridgeA, nullptr);
        // Stopped before the count is checked, so a failure does not leave the preview running.
        rig.stopPreview();
        QCOMPARE(opened, 0);
        delete counter; // still waiting: no dialog came
    }
};

QTEST_MAIN(LowPassDialogTest)
#include "test_low_pass_dialog.moc"
