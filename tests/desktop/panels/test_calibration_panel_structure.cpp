// The calibration panel as built: its widgets and their names, the hosted
// nameplate editor, the form rows, the tab chosen for a channel and the two
// themes.
#include "calibration_panel_rig.h"
#include "core/language.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/fixed_height_cell.h"
#include "tests/support/contrast_check.h"
#include "tests/support/header_titles.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QTabWidget>
#include <QtTest>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::desktop::CalibrationPanel;
using tovrin::desktop::CalibrationPanelProbe;
using tovrin::desktop::Theme;

// Lets Theme serve as a column type in the data tables of themes and contrast.
Q_DECLARE_METATYPE(Theme)

namespace {

// Returns the text a widget draws, or an empty string for other kinds, which unreadableTexts then
// skips. Check boxes count as buttons. A spin box is not listed, but the line edit inside it is a
// child of its own and is found that way.
QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->currentText();
    }
    return {};
}

// Texts and values, the "已启用" badge among them, at 4.5 : 1 against their
// background; a disabled control still legible at 2 : 1.
QStringList unreadableTexts(QWidget& window) {
    // The whole window is drawn once and each widget is measured in that image, so backgrounds
    // inherited from parents and style sheets count as the user sees them.
    const QImage image = renderWidget(window);
    QStringList problems;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        // Widgets on the tab page not in front are not visible to the window and are passed over,
        // which is why contrast runs once for each tab.
        if (!child->isVisibleTo(&window) || shownText(child).trimmed().isEmpty()) {
            continue;
        }
        const double needed = child->isEnabled() ? 4.5 : 2.0;
        // The rectangle is moved into window coordinates and cut by 3 pixels on each side, to keep
        // the widget's edge out of the measurement. A 320 by 36 editor at (10, 20) is measured as
        // 314 by 30 at (13, 23).
        const QRect area = QRect(child->mapTo(&window, QPoint(0, 0)), child->size()).adjusted(3, 3, -3, -3);
        const double contrast = textContrast(image, area);
        if (contrast < needed) {
            problems.append(QStringLiteral("%1: %2").arg(child->objectName(), QString::number(contrast, 'f', 2)));
        }
    }
    return problems;
}

} // namespace

class CalibrationPanelStructureTest : public QObject {
    Q_OBJECT

private slots:
    void init() { PrivateStorage::clearSettings(); }
    // Theme and language apply to the whole application, not to one panel. Qt Test calls this
    // after each data row, failed ones included, so that no row starts with the settings of the
    // one before.
    void cleanup() {
        tovrin::desktop::setTheme(Theme::Light, false);
        tovrin::desktop::installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN"));
    }

    void widgetsByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text"); // empty: not checked
        // The object name doubles as the row's tag, so a failure names the widget. Texts are read
        // as UTF-8 because they hold Chinese characters, while names and class names are plain
        // ASCII.
        const auto row = [](const char* name, const char* className, const char* text = "") {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(className) << QString::fromUtf8(text);
        };
        row("calibrationWorkspace", "QWidget");
        // Class names are compared in full, namespace included. A widget replaced by a subclass
        // with its own meta-object fails its row even if it behaves the same.
        row("calibrationModes", "tovrin::desktop::CompactMethodTabWidget");
        row("calibrationStatus", "QLabel");
        row("nameplateFields", "QWidget");
        row("nameplateSensorType", "QComboBox");
        row("nameplateSensorSerial", "QLineEdit");
        row("tedsBindingBanner", "QLabel");
        row("applyNameplateScale", "QPushButton");
        row("tedsCard", "QWidget");
        row("tedsInfoLabel", "QLabel");
        row("tedsRawInfoLabel", "QLabel");
        row("readTedsButton", "QPushButton", "读取 TEDS");
        row("clearTedsButton", "QPushButton", "恢复设备参数");
        row("toggleTedsRawButton", "QPushButton", "查看原始数据");
        row("nameplateInstructions", "QWidget");
        row("scaleMethodInfo", "QLabel");
        row("loadingFields", "QWidget");
        row("loadingInstructions", "QWidget");
        row("calibrationStorageHint", "QLabel");
        row("loadingSensorType", "QComboBox");
        row("loadingCalibrationMethod", "QLabel");
        row("loadingSensorSerial", "QLineEdit");
        row("saveLoadingSensorSerial", "QPushButton", "保存传感器 SN");
        row("loadingSensorUnitField", "QWidget");
        row("loadingSensorUnit", "QComboBox");
        row("loadingSensorRange", "QDoubleSpinBox");
        row("calibrationPointCount", "QSpinBox");
        row("calibrationDecimals", "QSpinBox");
        row("positiveCalibrationCapacity", "QDoubleSpinBox");
        row("negativeCalibrationCapacity", "QDoubleSpinBox");
        row("calibrationReferenceFrequency", "QDoubleSpinBox");
        row("simulatedCalibrationVoltage", "QDoubleSpinBox");
        row("calibrationBothDirections", "QCheckBox", "双向：先正向，后反向（共用零点，每方向 6 点时共 11 点）");
        row("useNaturalZero", "QCheckBox", "使用自然零点（NZ）修正夹具偏移");
        row("loadingPoints", "QWidget");
        row("loadingCalibrationStep", "QLabel");
        row("generateCalibration", "QPushButton");
        row("calibrationPreview", "QPushButton", "开始标定预览");
        row("captureCalibrationPoint", "QPushButton", "采集选中点（Enter）");
        row("captureNaturalZero", "QPushButton", "采集自然零点");
        row("simulatedCalibrationIepeRms", "QDoubleSpinBox");
        row("calibrationLiveReading", "QLabel");
        row("calibrationPoints", "QTableWidget");
        row("saveCalibrationParameters", "QPushButton", "保存参数");
        row("saveLoadingCalibration", "QPushButton");
        row("recallLoadingCalibration", "QPushButton", "读取已保存标定");
        row("cancelCalibration", "QPushButton", "取消本次标定");
        row("enableLoadingCalibration", "QPushButton");
    }
    void widgetsByName() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QString, text);
        PanelRig rig({benchBridge()});
        QCOMPARE(rig.p().objectName(), QStringLiteral("calibrationPage"));
        // Asks for all matches instead of the first one, so that a name used twice fails as well
        // as a missing one. Other tests look widgets up by these names and would otherwise get
        // whichever comes first.
        const QList<QWidget*> found = rig.p().findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        QCOMPARE(QString::fromLatin1(found.front()->metaObject()->className()), className);
        if (text.isEmpty()) {
            return;
        }
        // Each text in the table belongs to a push button or a check box, and both are reached
        // through QAbstractButton.
        if (const auto* button = qobject_cast<QAbstractButton*>(found.front())) {
            QCOMPARE(button->text(), text);
        }
    }

    void tabsAndTable() {
        PanelRig rig({benchBridge()});
        const auto* tabs = rig.find<QTabWidget>("calibrationModes");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("灵敏度换算"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("多点标定"));
        QCOMPARE(tabs->iconSize(), QSize(10, 10));
        QCOMPARE(rig.table()->columnCount(), 5);
        QCOMPARE(rig.table()->rowCount(), 0);
        QCOMPARE(rig.table()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(rig.table()->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(!rig.table()->verticalHeader()->isVisibleTo(rig.panel));
        QCOMPARE(CalibrationPanelProbe::shuntNote(rig.p())->text(), QStringLiteral("当前 VMT620 没有分流验证接口。"));
    }

    void applyButtonPlacement_data() {
        QTest::addColumn<bool>("actionRow");
        QTest::newRow("into the host's action row") << true;
        QTest::newRow("at the bottom of the card") << false;
    }
    void applyButtonPlacement() {
        QFETCH(bool, actionRow);
        PanelOptions options;
        options.actionRow = actionRow;
        PanelRig rig({benchBridge()}, options);
        auto* button = rig.find<QPushButton>("applyNameplateScale");
        if (actionRow) {
            // Index 2 means that the button comes after two items already in the host's action
            // row.
            QCOMPARE(rig.host.actions->indexOf(button), 2);
            return;
        }
        QLayout* card = rig.find<QWidget>("nameplateFields")->layout();
        // Without an action row the button has to be the card's last layout item, aligned left so
        // that it keeps its own width instead of stretching. A layout returns -1 for a widget it
        // does not hold, which shows that the button was not added to the host's row as well.
        QLayoutItem* last = card->itemAt(card->count() - 1);
        QCOMPARE(last->widget(), button);
        QCOMPARE(last->alignment(), Qt::AlignLeft);
        QCOMPARE(rig.host.actions->indexOf(button), -1);
    }

    void labelsAlignWithTheHostForm_data() {
        QTest::addColumn<bool>("hostForm");
        QTest::newRow("host with a form") << true;
        QTest::newRow("host without a form") << false;
    }
    void labelsAlignWithTheHostForm() {
        QFETCH(bool, hostForm);
        PanelOptions options;
        options.hostForm = hostForm;
        PanelRig rig({benchBridge()}, options);
        // Collects the label of each row from top to bottom. Each row must have a widget in the
        // label role, since the item is used without a null test.
        const auto labelsOf = [](const QFormLayout* form) {
            QList<QWidget*> labels;
            for (int row = 0; row < form->rowCount(); ++row) {
                labels.append(form->itemAt(row, QFormLayout::LabelRole)->widget());
            }
            return labels;
        };
        auto* cardForm = rig.find<QWidget>("nameplateFields")->findChild<QFormLayout*>();
        QVERIFY(cardForm != nullptr);
        QList<QWidget*> labels = labelsOf(cardForm);
        QCOMPARE(labels.size(), 2);
        // With no host form there is nothing to align with, and the labels keep Qt's default
        // minimum width of 0.
        if (!hostForm) {
            for (const QWidget* label : labels) {
                QCOMPARE(label->minimumWidth(), 0);
            }
            return;
        }
        // The labels of both forms are measured together and all must get the width of the widest
        // one as their minimum. With size hints of 60, 80 and 72, each label needs a minimum of
        // 80, which lines up the editors of the card and the host.
        labels += labelsOf(rig.host.form);
        int widest = 0;
        for (const QWidget* label : labels) {
            widest = std::max(widest, label->sizeHint().width());
        }
        QVERIFY(widest > 0);
        for (const QWidget* label : labels) {
            QCOMPARE(label->minimumWidth(), widest);
        }
    }

    // Inside a dialog a button would otherwise become the default one.
    void noButtonActsAsDefault() {
        PrivateHome home;
        // The bench is declared before the dialog, so the dialog and the panel it owns are
        // destroyed while the controller still exists.
        CalibrationBench bench({benchBridge()});
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        const NameplateHost host = makeNameplateHost();
        // The dialog has to be the parent: a push button whose autoDefault was not set explicitly
        // reports true only inside a dialog. Without that parent the check below would pass
        // whatever the panel does.
        auto* panel = new CalibrationPanel(&bench.controller(), host.widget, &dialog, host.actions);
        layout->addWidget(panel);
        const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
        // Keeps the loop from passing on an empty or nearly empty list.
        QVERIFY(buttons.size() > 10);
        for (const QPushButton* button : buttons) {
            QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
        }
    }

    void fixedHeightCellHoldsItsWidget() {
        // The editor starts without a parent. Adding it to the cell's layout makes it the cell's
        // child, so the unique_ptr frees both, and the last check confirms that parent. Equal
        // minimum and maximum sizes are what fix the cell at 150 by 36.
        auto* editor = new QLineEdit;
        const std::unique_ptr<QWidget> cell(tovrin::desktop::fixedHeightCell(editor, 150));
        QCOMPARE(cell->minimumSize(), QSize(150, 36));
        QCOMPARE(cell->maximumSize(), QSize(150, 36));
        auto* layout = qobject_cast<QHBoxLayout*>(cell->layout());
        QVERIFY(layout != nullptr);
        QCOMPARE(layout->contentsMargins(), QMargins());
        QCOMPARE(layout->indexOf(editor), 0);
        QCOMPARE(editor->parentWidget(), cell.get());
    }

    void unitChoices() {
        PanelRig rig({benchBridge()});
        const auto* units = rig.find<QComboBox>("loadingSensorUnit");
        QCOMPARE(units->count(), 59);
        // Each entry's data equals its position, so index and unit code can stand for each other:
        // entry 4 carries 4 and shows the newton. Inserting or reordering a unit without its
        // number following breaks this, and a change in the number of units fails the count above.
        for (int i = 0; i < units->count(); ++i) {
            QCOMPARE(units->itemData(i).toInt(), i);
        }
        QCOMPARE(units->itemText(4), QStringLiteral("N（牛顿）"));
        QCOMPARE(units->placeholderText(), QStringLiteral("选择传感器单位"));
        QCOMPARE(units->maxVisibleItems(), 16);
        QCOMPARE(rig.find<QWidget>("loadingSensorUnitField")->size(), QSize(320, 36));
    }

    void formRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("value"); // NaN: not checked
        QTest::addColumn<int>("decimals"); // -1: an integer editor
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("specialText");
        // NaN marks a value that is not compared. It needs qIsNaN to be recognised, since NaN is
        // unequal even to itself.
        const double unchecked = qQNaN();
        // A spin box shows its special text in place of the number when it stands at its minimum,
        // so a range of 0.0 reads as not set.
        QTest::newRow("range") << "loadingSensorRange" << 0.0 << 16777.215 << 1000.0 << 3 << " N" << "未设置";
        QTest::newRow("points") << "calibrationPointCount" << 2.0 << 6.0 << 6.0 << -1 << "" << "";
        QTest::newRow("decimals") << "calibrationDecimals" << 0.0 << 3.0 << 3.0 << -1 << "" << "";
        QTest::newRow("frequency") << "calibrationReferenceFrequency" << 1.0 << 1000000.0 << 100.0 << 3 << " Hz" << "";
        QTest::newRow("simulated voltage") << "simulatedCalibrationVoltage" << -10.0 << 10.0 << unchecked << 6 << " V" << "";
    }
    void formRows() {
        QFETCH(QString, name);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, suffix);
        QFETCH(QString, specialText);
        PanelRig rig({benchBridge()});
        // Looked up through the common base class, because QSpinBox and QDoubleSpinBox do not
        // derive from each other. The casts below then tell which one it is.
        auto* editor = rig.p().findChild<QAbstractSpinBox*>(name);
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->size(), QSize(320, 36));
        QCOMPARE(editor->specialValueText(), specialText);
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
            QCOMPARE(spin->minimum(), minimum);
            QCOMPARE(spin->maximum(), maximum);
            QCOMPARE(spin->decimals(), decimals);
            QCOMPARE(spin->suffix(), suffix);
            if (!qIsNaN(value)) {
                QCOMPARE(spin->value(), value);
            }
            return;
        }
        auto* spin = qobject_cast<QSpinBox*>(editor);
        // An integer editor is accepted only in a row marked -1. The opposite mismatch fails
        // above, where a QDoubleSpinBox would have to report -1 decimals.
        QVERIFY(spin != nullptr && decimals == -1);
        QCOMPARE(spin->minimum(), static_cast<int>(minimum));
        QCOMPARE(spin->maximum(), static_cast<int>(maximum));
        QCOMPARE(spin->value(), static_cast<int>(value));
    }

    void serialEditors() {
        PanelRig rig({benchBridge()});
        for (const char* name : {"nameplateSensorSerial", "loadingSensorSerial"}) {
            auto* editor = rig.find<QLineEdit>(name);
            QCOMPARE(editor->size(), QSize(320, 36));
            QCOMPARE(editor->placeholderText(), QStringLiteral("未设置"));
            // Invalid, unlike Intermediate, makes the line edit refuse the keystroke. Eleven
            // digits and a letter are both refused at once, while 4294967295, the largest unsigned
            // 32-bit number, is accepted. validate takes its arguments by reference and may change
            // them, hence the local variables.
            QString text = QStringLiteral("12345678901");
            int position = 0;
            QCOMPARE(editor->validator()->validate(text, position), QValidator::Invalid);
            text = QStringLiteral("12a");
            QCOMPARE(editor->validator()->validate(text, position), QValidator::Invalid);
            text = QStringLiteral("4294967295");
            QCOMPARE(editor->validator()->validate(text, position), QValidator::Acceptable);
        }
    }

    void methodTabForChannel_data() {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("capturing");
        QTest::addColumn<bool>("onCurve");
        QTest::addColumn<int>("tab");
        // The first three rows set one condition each, so each is shown to lead to the multi-point
        // tab by itself. The last row shows that the sensitivity tab is chosen when none holds.
        QTest::newRow("session dirty") << true << false << false << 1;
        QTest::newRow("capture pending") << false << true << false << 1;
        QTest::newRow("scale with points") << false << false << true << 1;
        QTest::newRow("none of these") << false << false << false << 0;
    }
    void methodTabForChannel() {
        QFETCH(bool, dirty);
        QFETCH(bool, capturing);
        QFETCH(bool, onCurve);
        QFETCH(int, tab);
        ChannelDescriptor channel = benchBridge();
        if (onCurve) {
            // The points go into the descriptor before the rig is built, so that the panel finds
            // them while it is being constructed.
            channel.scale.points = {{0.0, 0.0}, {1000.0, 10.0}};
        }
        PanelRig rig({channel});
        // The tab chosen at construction already follows the channel.
        QCOMPARE(rig.find<QTabWidget>("calibrationModes")->currentIndex(), onCurve ? 1 : 0);
        // The dirty flag and the capture row are set through the probe after construction, so they
        // can only take effect through the explicit call below. A capture row of -1 means that no
        // capture is pending.
        CalibrationPanelProbe::setSessionDirty(rig.p(), dirty);
        CalibrationPanelProbe::setCaptureRow(rig.p(), capturing ? 0 : -1);
        rig.p().selectMethodTabForChannel();
        QCOMPARE(rig.find<QTabWidget>("calibrationModes")->currentIndex(), tab);
        // Only unsaved work or a running capture makes the panel busy. A scale with points selects
        // tab 1 as well, yet leaves the panel free.
        QCOMPARE(rig.p().isBusy(), dirty || capturing);
    }

    void themes_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QString>("bannerText");
        QTest::addColumn<QString>("rawText");
        QTest::newRow("light") << Theme::Light << "color:#166534" << "color:#52627b";
        QTest::newRow("dark") << Theme::Dark << "color:#86efac" << "color:#9ca3af";
    }
    void themes() {
        QFETCH(Theme, theme);
        QFETCH(QString, bannerText);
        QFETCH(QString, rawText);
        PanelRig rig({benchBridge()});
        auto* raw = rig.find<QLabel>("tedsRawInfoLabel");
        // A style sheet's font reaches the widget when it is polished. Without this call, font()
        // could still return the family from before the sheet was applied, both here and after the
        // theme change.
        raw->ensurePolished();
        const QString builtFamily = raw->font().family();

        tovrin::desktop::setTheme(theme, false);
        rig.p().applyTheme();

        int cards = 0;
        for (QWidget* widget : rig.p().findChildren<QWidget*>()) {
            // Cards are recognised by a dynamic property, which reads as false on widgets that
            // lack it. The count after the loop is needed because a card that lost the property
            // would simply be skipped here.
            if (widget->property("calibrationCard").toBool()) {
                ++cards;
                // The expected sheet is built from the card's own object name, so renaming a card
                // without rebuilding its sheet fails here.
                QCOMPARE(widget->styleSheet(), tovrin::desktop::calibrationCardStyleSheet(widget->objectName(), theme));
            }
        }
        QCOMPARE(cards, 6);
        QVERIFY(rig.find<QLabel>("tedsBindingBanner")->styleSheet().contains(bannerText));
        QVERIFY(raw->styleSheet().contains(rawText));
        raw->ensurePolished();
        // Applying a theme replaces the label's sheet, and the new one has to keep the font family
        // the label was built with.
        QCOMPARE(raw->font().family(), builtFamily);
        // The bytes stay in columns: in the face the field draws them with,
        // every hex digit and the space between bytes take one advance.
        // (Fontconfig flags some monospaced faces, Noto Sans Mono among
        // them, as proportional: the advances are what the user sees.)
        const QFontMetrics metrics(raw->font());
        const int advance = metrics.horizontalAdvance(QLatin1Char('0'));
        for (const QChar character : QStringLiteral("0123456789ABCDEF ")) {
            QVERIFY2(metrics.horizontalAdvance(character) == advance,
                     qPrintable(QStringLiteral("\"%1\" in %2").arg(character).arg(QFontInfo(raw->font()).family())));
        }
    }

    // Both tabs stay readable in both themes with the window's sheet applied.
    void contrast_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<int>("tab");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const int tab : {0, 1}) {
                QTest::addRow("%s, tab %d", theme == Theme::Dark ? "dark" : "light", tab) << theme << tab;
            }
        }
    }
    void contrast() {
        QFETCH(Theme, theme);
        QFETCH(int, tab);
        // The theme is set before the panel is built, so that the widgets, the window's sheet and
        // the later applyTheme call all work from the same one.
        tovrin::desktop::setTheme(theme, false);
        PanelRig rig({benchBridge()});
        QMainWindow window;
        window.setStyleSheet(tovrin::desktop::mainWindowStyleSheet(theme));
        // The window takes ownership of its central widget, so the rig has to give the panel up
        // first or it would be deleted twice. The window is declared after the rig and so is
        // destroyed before it, taking the panel along while the controller is alive.
        window.setCentralWidget(rig.release());
        auto* panel = static_cast<CalibrationPanel*>(window.centralWidget());
        panel->applyTheme();
        panel->findChild<QTabWidget*>(QStringLiteral("calibrationModes"))->setCurrentIndex(tab);
        // A label without text is skipped by unreadableTexts, so the status line gets one to be
        // measured too.
        panel->findChild<QLabel*>(QStringLiteral("calibrationStatus"))->setText(QStringLiteral("请设置加载点数"));
        window.resize(1060, 900);
        window.show();
        // Sizes and positions are settled only once the window is on screen, and the measurement
        // depends on them.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList problems = unreadableTexts(window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The point table's titles fit their columns in every language: at the
    // panel's smallest width the table scrolls sideways rather than cut
    // them; where the width holds them all, the columns share it.
    void pointTableTitlesFit_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("narrowest");
        // Three languages at two widths give six rows.
        for (const char* language : {"zh_CN", "en", "zh_TW"}) {
            QTest::addRow("%s, narrowest", language) << QString::fromLatin1(language) << true;
            QTest::addRow("%s, wide", language) << QString::fromLatin1(language) << false;
        }
    }
    void pointTableTitlesFit() {
        QFETCH(QString, language);
        QFETCH(bool, narrowest);
        // Installed before the panel is built, so that the titles are created in this language
        // from the start.
        tovrin::desktop::installLanguage(QCoreApplication::instance(), language);
        PanelRig rig({benchBridge()});
        QMainWindow window;
        window.setStyleSheet(tovrin::desktop::mainWindowStyleSheet(Theme::Light));
        window.setCentralWidget(rig.release());
        auto* panel = static_cast<CalibrationPanel*>(window.centralWidget());
        panel->findChild<QTabWidget*>(QStringLiteral("calibrationModes"))->setCurrentIndex(1);
        // The narrow case uses the smallest width the window's own layout allows, so it follows
        // changes to the panel. The wide case is a fixed 1800 pixels.
        window.resize(narrowest ? window.minimumSizeHint().width() : 1800, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets pending resize and layout events run, so that the column widths are final before
        // they are read.
        QCoreApplication::processEvents();
        auto* table = panel->findChild<QTableWidget*>(QStringLiteral("calibrationPoints"));
        const QHeaderView* header = table->horizontalHeader();
        const QStringList cut = cutHeaderTitles(*header);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // Equal lengths mean that the columns fill the table exactly, with neither a gap nor a
        // scroll bar. At the narrowest width the header may be longer than the viewport, so only
        // the cut titles are checked there.
        if (!narrowest) {
            QCOMPARE(header->length(), table->viewport()->width());
        }
    }
};

QTEST_MAIN(CalibrationPanelStructureTest)
#include "test_calibration_panel_structure.moc"
