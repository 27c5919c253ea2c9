// The about dialog on the real controller (simulator, or a fake instrument on
// a scripted port): its two cards, the styles of each theme, texts that fit
// and read in every language, and the copy of the environment.
#include "dialog_texts.h"
#include "modal_dialog.h"

#include "core/language.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/window/about_dialog.h"
#include "desktop/window/about_environment.h"
#include "tests/desktop/controller/instrument_ports.h"
#include "tests/support/contrast_check.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSysInfo>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

using Setup = std::function<void(InstrumentRig&)>;

// Both the card test and the copy test expect this note, so a change of its wording is made in one
// place. It is also what the card falls back to when an instrument is in use but has no
// description.
const QString kSimulated = QStringLiteral("未连接真实采集器（当前为 VMT620 模拟模式）");
// Shown in the software card and repeated in the copied text; the two tests share it.
const QString kRecordFormat = QStringLiteral(".tov 完整测量档案（保留原始码、采样率、传感器与标定快照）");

// The compiler that built this test, which built the library too.
QString thisCompiler() {
#if defined(__clang__)
    // Clang defines __GNUC__ as well, so it has to be asked for first; with the branches swapped,
    // a Clang build would expect a GCC label.
    return QStringLiteral("Clang %1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
#elif defined(__GNUC__)
    // The three macros give the same form that toolchainLabel makes from an id and a version: 12,
    // 2 and 0 become "GCC 12.2.0".
    return QStringLiteral("GCC %1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
#else
    // With any other compiler the name is empty, and framework() then expects a value that ends
    // after the separating dot.
    return {};
#endif
}

// qVersion() is the Qt library loaded at run time, which can differ from the headers the test was
// built with. The dialog has to report that one for the comparison to hold.
QString framework() { return QStringLiteral("Qt %1 · %2").arg(QString::fromLatin1(qVersion()), thisCompiler()); }

// Put together from the machine the test runs on, in the form "product name (architecture)", so no
// fixed system name ties the test to one machine.
QString operatingSystem() {
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::currentCpuArchitecture() + QLatin1Char(')');
}

// The (caption, value) rows a card shows.
InfoCardRows cardRows(QDialog& dialog, const char* card) {
    // The rows keep the order of the grid, so comparing the result with an expected list checks
    // order and number as well as the texts.
    InfoCardRows rows;
    auto* frame = dialog.findChild<QFrame*>(QLatin1String(card));
    // A missing card gives an empty list, which makes the caller's comparison fail instead of
    // ending the program on a null pointer.
    if (frame == nullptr) {
        return rows;
    }
    auto* grid = frame->findChild<QGridLayout*>();
    // Column 0 holds the caption and column 1 the value. Each row of the grid needs a label in
    // both columns, because the cells are used directly; a heading or a spanning widget belongs
    // outside this grid.
    for (int row = 0; row < grid->rowCount(); ++row) {
        auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
        rows.append({caption->text(), value->text()});
    }
    return rows;
}

// The texts that do not stand out from their background: every label and
// button but the cards' grey captions, which name a value rather than show
// one (the card's own test exempts them too).
QStringList unreadableTexts(QDialog& dialog) {
    // Collected by pointer from the first column of each grid in the dialog, so a caption is
    // recognised whatever its text or language.
    QSet<const QWidget*> captions;
    for (const QGridLayout* grid : dialog.findChildren<QGridLayout*>()) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            captions.insert(grid->itemAtPosition(row, 0)->widget());
        }
    }
    // Rendered once, and each text is then measured on that one picture, in the dialog's own
    // coordinates.
    const QImage image = renderWidget(dialog);
    QStringList unreadable;
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(child);
        const auto* button = qobject_cast<const QAbstractButton*>(child);
        // Widgets that are neither label nor button end up with an empty text and are skipped
        // below, as are labels that show just a picture.
        const QString text = label != nullptr ? label->text() : button != nullptr ? button->text() : QString();
        if (text.trimmed().isEmpty() || !child->isVisible() || captions.contains(child)) {
            continue;
        }
        // Inset so that a frame around the text is not taken for the text.
        const QRect area = QRect(child->mapTo(&dialog, QPoint(0, 0)), child->size()).adjusted(3, 3, -3, -3);
        // QFontInfo gives the pixel size of the font really used, also where the font was set in
        // points. That size decides which of the two contrast limits applies.
        const double needed =
            QFontInfo(child->font()).pixelSize() >= kLargeTextPixels ? kLargeTextContrast : kTextContrast;
        const double contrast = textContrast(image, area);
        if (contrast < needed) {
            // Text and ratio go into the list together, so a measured 3.14159 is reported as the
            // text followed by ": 3.14" and the failure can be understood without rendering the
            // dialog again.
            unreadable.append(QStringLiteral("%1: %2").arg(text).arg(contrast, 0, 'f', 2));
        }
    }
    return unreadable;
}

// Searches the whole tree below the parent and gives null when no child has both this type and
// this name. The tests use the result directly, so the object names written here must stay in step
// with the dialog.
template <typename T>
T* named(QWidget& parent, const char* name) {
    return parent.findChild<T*>(QLatin1String(name));
}

} // namespace

// One private home lasts for the whole class, while init() and cleanup() run around each test
// function and each data row. Settings, theme and language outlive a single dialog, so they are
// put back there rather than at the end of a test.
class AboutDialogTest : public QObject {
    Q_OBJECT

    PrivateHome home_;

    // A controller on the simulator with one instrument plugged in but not
    // connected; setup may connect it.
    static std::unique_ptr<InstrumentRig> bench() {
        // Plugging in makes the instrument available without using it, which lets the simulator
        // row prove that a mere presence is not reported. The port name and "S1" given here come
        // back in the text expected once it is connected.
        RigOptions options;
        options.simulator = true;
        auto rig = std::make_unique<InstrumentRig>(options);
        rig->ports->plug("/dev/ttyACM0", "VMT620-S1-", "S1", 15);
        return rig;
    }

private slots:
    void init() { PrivateStorage::clearSettings(); }
    void cleanup() {
        // A failed check returns from the test at once, so a reset at its end could be missed;
        // cleanup() runs either way.
        setTheme(Theme::Light, false);
        // textsFitAndRead installs other languages, while the other tests compare with the Chinese
        // texts.
        installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
    }

    void toolchainLabels_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("label");
        QTest::newRow("GNU is GCC") << "GNU" << "12.2.0" << "GCC 12.2.0";
        QTest::newRow("Clang") << "Clang" << "14.0.6" << "Clang 14.0.6";
        // Of the ids listed, GNU alone is renamed. This row keeps an id that merely contains
        // "Clang" from being shortened to it.
        QTest::newRow("other ids kept") << "AppleClang" << "15.0.0" << "AppleClang 15.0.0";
        // Without a version the separating space goes too: the label is "GCC", not "GCC" with a
        // blank after it.
        QTest::newRow("no version") << "GNU" << "" << "GCC";
    }
    void toolchainLabels() {
        QFETCH(QString, id);
        QFETCH(QString, version);
        QFETCH(QString, label);
        QCOMPARE(toolchainLabel(id, version), label);
    }

    // 当前设备 names the instruments only while they are in use and described.
    void cardsDescribeSoftwareAndMachine_data() {
        // The column holds the step itself, which runs on a fresh rig before the dialog is built.
        // The dialog therefore sees the state that the row has prepared.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("device");
        QTest::newRow("simulator") << Setup([](InstrumentRig&) {}) << kSimulated;
        // A failed QVERIFY in here returns from the lambda alone: the test is marked as failed but
        // still goes on to build the dialog.
        QTest::newRow("instrument") << Setup([](InstrumentRig& b) { QVERIFY(b.controller().connectVmt620("")); })
                                    << "/dev/ttyACM0 · 固件 0.17.15 · SN S1";
        QTest::newRow("instrument without a description")
            << Setup([](InstrumentRig& b) { ControllerProbe::setRealDevices(b.controller(), QString()); })
            << kSimulated;
    }
    void cardsDescribeSoftwareAndMachine() {
        QFETCH(Setup, setup);
        QFETCH(QString, device);
        const auto rig = bench();
        setup(*rig);
        QWidget window;
        // The dialog has a parent and an owning pointer. Declared last, it is destroyed first and
        // takes itself off the window's children, so the window does not delete it a second time;
        // the controller also outlives it.
        const std::unique_ptr<QDialog> dialog = makeAboutDialog(&window, rig->controller());

        QCOMPARE(dialog->objectName(), QStringLiteral("aboutSoftwareDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("关于 TOVRIN 测量软件"));
        QCOMPARE(dialog->parentWidget(), &window);
        // Equal minimum and maximum make the width fixed, which textsFitAndRead relies on when it
        // looks for cut texts.
        QCOMPARE(dialog->minimumWidth(), 600);
        QCOMPARE(dialog->maximumWidth(), 600);
        QCOMPARE(named<QLabel>(*dialog, "aboutVersionBadge")->text(), QStringLiteral("正式版 v1.6.2"));
        QCOMPARE(named<QLabel>(*dialog, "aboutTitleLabel")->text(), QStringLiteral("TOVRIN 测量软件 1.6.2"));
        // Just the beginning is compared, up to "支持多台"; the rest of the introduction can change
        // without touching this test.
        QVERIFY(named<QLabel>(*dialog, "aboutIntroLabel")->text().startsWith(
            QStringLiteral("面向 TOVRIN VMT620 高精度桥式数据采集器的独立桌面测量分析软件。\n支持多台")));
        QCOMPARE(named<QLabel>(*dialog, "aboutRightsNotice")->text(),
                 QStringLiteral("© TOVRIN · TovrinMeasurement 1.6.2"));

        // Whole lists are compared, so a row added to a card, removed or moved has to be changed
        // here and in the text expected by copyingTwiceKeepsTheText.
        const InfoCardRows software{{"软件版本", "1.6.2"}, {"记录格式", kRecordFormat}};
        const InfoCardRows machine{{"操作系统", operatingSystem()},
                                   {"主机名称", QSysInfo::machineHostName()},
                                   {"运行框架", framework()},
                                   {"当前设备", device}};
        QCOMPARE(cardRows(*dialog, "aboutSoftwareCard"), software);
        QCOMPARE(cardRows(*dialog, "aboutMachineCard"), machine);
        // The first label found in a card must be its heading, ahead of the captions and values in
        // the grid.
        QCOMPARE(named<QFrame>(*dialog, "aboutSoftwareCard")->findChild<QLabel*>()->text(),
                 QStringLiteral("版本与产品信息"));
        QCOMPARE(named<QFrame>(*dialog, "aboutMachineCard")->findChild<QLabel*>()->text(),
                 QStringLiteral("关于本机与运行环境"));
    }

    // The theme read when the dialog opens: badge, title, intro and footer
    // in its colours, the wordmark drawn for it.
    void stylesFollowTheTheme_data() {
        QTest::addColumn<bool>("dark");
        // The style sheets are compared as exact strings, so even a reordered property fails. The
        // background is given once more as a colour, to check what is really painted.
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QColor>("badgeBackground");
        QTest::addColumn<QString>("title");
        QTest::newRow("light")
            << false
            << "QLabel{background:#eef4ff;color:#2f61e8;border:1px solid #c7d9fc;border-radius:12px;"
               "padding:4px 12px;font-weight:600;font-size:12px;}"
            << QColor("#eef4ff") << "font-size:18px;font-weight:700;color:#111827;";
        QTest::newRow("dark")
            << true
            << "QLabel{background:#1c3228;color:#4ade80;border:1px solid #24503c;border-radius:12px;"
               "padding:4px 12px;font-weight:600;font-size:12px;}"
            << QColor("#1c3228") << "font-size:18px;font-weight:700;color:#f3f4f6;";
    }
    void stylesFollowTheTheme() {
        QFETCH(bool, dark);
        QFETCH(QString, badge);
        QFETCH(QColor, badgeBackground);
        QFETCH(QString, title);
        const auto rig = bench();
        // Set before the dialog is made, because that is when the colours are read.
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        QWidget window;
        // A child is styled by its parents' sheets too, so the window gets the sheet of the same
        // theme and the badge is tested under the rules it meets in use.
        window.setStyleSheet(mainWindowStyleSheet(dark ? Theme::Dark : Theme::Light));
        const std::unique_ptr<QDialog> dialog = makeAboutDialog(&window, rig->controller());
        // A later switch does not reach a dialog already built.
        setTheme(dark ? Theme::Light : Theme::Dark, false);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        auto* badgeLabel = named<QLabel>(*dialog, "aboutVersionBadge");
        QCOMPARE(badgeLabel->styleSheet(), badge);
        // Sampled beside the text, inside the rounded frame.
        const QImage badgeImage = badgeLabel->grab().toImage();
        // The border takes 1 px and the left padding 12 px, so the text starts at about x = 13 and
        // x = 6 lies in the plain background. At half height the rounded corners do not reach that
        // far in.
        QCOMPARE(badgeImage.pixelColor(6, badgeImage.height() / 2).rgb(), badgeBackground.rgb());
        QCOMPARE(named<QLabel>(*dialog, "aboutTitleLabel")->styleSheet(), title);
        QCOMPARE(named<QLabel>(*dialog, "aboutIntroLabel")->styleSheet(),
                 QStringLiteral("font-size:13px;line-height:1.5;color:%1;").arg(dark ? "#cbd5e1" : "#374151"));
        // Looks for the card's background colour alone, leaving the rest of its sheet free.
        QVERIFY(named<QFrame>(*dialog, "aboutMachineCard")->styleSheet().contains(dark ? "#181b21" : "#f8fafd"));

        auto* wordmark = named<QLabel>(*dialog, "aboutWordmark");
        QCOMPARE(wordmark->size(), QSize(136, 28));
        const QImage drawn = wordmark->pixmap().toImage();
        QVERIFY(!drawn.isNull());
        QVERIFY(drawn.width() <= 136 && drawn.height() <= 28);
        // The wordmark's ink: light on dark, dark on light.
        QColor ink;
        // Takes the first fully opaque pixel, row by row. Smoothed edges have a lower alpha and
        // would give a diluted colour. The outer loop ends as soon as the colour is valid, since
        // the break leaves just the inner one.
        for (int y = 0; y < drawn.height() && !ink.isValid(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixelColor(x, y).alpha() == 255) {
                    ink = drawn.pixelColor(x, y);
                    break;
                }
            }
        }
        // A drawing without any opaque pixel fails here; the lightness of an unset colour would
        // say nothing.
        QVERIFY(ink.isValid());
        // Lightness runs from 0 to 255, so one comparison covers both themes: above 128 is
        // expected in the dark one and at most 128 in the light one.
        QCOMPARE(ink.lightness() > 128, dark);
        const QPixmap symbol = named<QLabel>(*dialog, "aboutBrandSymbol")->pixmap();
        QVERIFY(!symbol.isNull());
        QVERIFY(symbol.width() <= 26 && symbol.height() <= 42);
        // Together with the limits above, this says the symbol is scaled to fit a box of 26 by 42
        // and touches it on at least one side. A square symbol, for example, would come out as 26
        // by 26.
        QVERIFY(symbol.width() == 26 || symbol.height() == 42);
    }

    // Every text shows whole in the fixed 600 px and reads against its
    // background, in each theme and language.
    void textsFitAndRead_data() { addThemeLanguageRows(); }
    void textsFitAndRead() {
        QFETCH(bool, dark);
        QFETCH(QString, language);
        // On the simulator: its note is the longest value and wraps.
        const auto rig = bench();
        // Language and theme are both in place before the dialog is built, so its first layout
        // already works with the final texts and fonts.
        installLanguage(QCoreApplication::instance(), language);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        QWidget window;
        window.setStyleSheet(mainWindowStyleSheet(dark ? Theme::Dark : Theme::Light));
        const std::unique_ptr<QDialog> dialog = makeAboutDialog(&window, rig->controller());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Checked after showing, because looking for cut texts makes sense only at the width the
        // user gets.
        QCOMPARE(dialog->width(), 600);

        const QStringList cut = cutTexts(*dialog);
        // The message lists the cut texts one per line, so a single run shows all that were found
        // in this theme and language.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        const QStringList unreadable = unreadableTexts(*dialog);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
    }

    // The copy holds the version line and every row of both cards; copying
    // again changes neither the clipboard nor the button.
    void copyingTwiceKeepsTheText() {
        const auto rig = bench();
        QWidget window;
        const std::unique_ptr<QDialog> dialog = makeAboutDialog(&window, rig->controller());
        auto* copy = named<QPushButton>(*dialog, "aboutCopyButton");
        QCOMPARE(copy->text(), QStringLiteral("复制环境信息"));
        // A known text goes in first; a click that copied nothing would leave it there and be
        // noticed.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));

        // Version line first, then the software rows and the machine rows in card order, each as
        // caption, colon, blank and value. join() puts breaks between the lines, so none follows
        // the last.
        const QString expected = QStringList{
            QStringLiteral("TOVRIN Measurement 1.6.2"),
            QStringLiteral("软件版本: 1.6.2"),
            QStringLiteral("记录格式: ") + kRecordFormat,
            QStringLiteral("操作系统: ") + operatingSystem(),
            QStringLiteral("主机名称: ") + QSysInfo::machineHostName(),
            QStringLiteral("运行框架: ") + framework(),
            QStringLiteral("当前设备: ") + kSimulated,
        }.join(QLatin1Char('\n'));
        // The second click finds the button already reading "已复制". It must produce the same text,
        // not append to it or copy the changed caption.
        for (int click = 1; click <= 2; ++click) {
            copy->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), expected);
            QCOMPARE(copy->text(), QStringLiteral("已复制"));
        }
        // The same text has to come from the row functions without a dialog, so what is shown and
        // what is copied cannot drift apart.
        QCOMPARE(environmentInfoText(aboutRows(rig->controller())), expected);
    }

    // The dialog opens with the focus on the copy button, yet Return means
    // 确定 and copies nothing.
    void returnAcceptsWithoutCopying() {
        const auto rig = bench();
        QWidget window;
        const std::unique_ptr<QDialog> dialog = makeAboutDialog(&window, rig->controller());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        auto* copy = named<QPushButton>(*dialog, "aboutCopyButton");
        copy->setFocus();
        // Asked after the focus has moved: in a dialog, a focused push button with autoDefault
        // takes over as the default, and Return would then press it.
        QVERIFY(named<QPushButton>(*dialog, "aboutOkButton")->isDefault());
        // The key goes to the copy button on purpose. The button must let it pass up to the
        // dialog, which presses its default button.
        QTest::keyClick(copy, Qt::Key_Return);
        // The result can still be read because the test owns the dialog; accepting hides it
        // without destroying it.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
        QCOMPARE(copy->text(), QStringLiteral("复制环境信息"));
    }

    // Shown modally on the window; 确定 closes it and nothing is left behind.
    void showingRunsItModally() {
        const auto rig = bench();
        QWidget window;
        QString shown;
        QWidget* parent = nullptr;
        QString okText;
        bool okDefault = false;
        int okWidth = 0;
        // Prepared before the call, since showAboutDialog does not return until the dialog is
        // closed. The values are copied out here, because the dialog no longer exists when they
        // are checked.
        whenModal([&](QDialog& dialog) {
            shown = dialog.objectName();
            parent = dialog.parentWidget();
            auto* ok = named<QPushButton>(dialog, "aboutOkButton");
            okText = ok->text();
            okDefault = ok->isDefault();
            // Read while the dialog is on screen, when the layout has given the button its real
            // width.
            okWidth = ok->width();
            ok->click();
        });
        showAboutDialog(&window, rig->controller());
        QCOMPARE(shown, QStringLiteral("aboutSoftwareDialog"));
        QCOMPARE(parent, &window);
        QCOMPARE(okText, QStringLiteral("确定"));
        QVERIFY(okDefault);
        QVERIFY(okWidth >= 84);
        // A closed dialog left among the window's children would add one more each time it is
        // opened.
        QVERIFY(window.findChildren<QDialog*>().isEmpty());
    }
};

// The class is declared in this source file, so its moc output is included below; without it the
// test slots would not link.
QTEST_MAIN(AboutDialogTest)
#include "test_about_dialog.moc"
