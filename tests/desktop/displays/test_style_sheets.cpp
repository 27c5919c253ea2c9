// The style-sheet builders: every sheet parses on a widget tree of its
// selectors in both themes, names only images that exist, selects by the
// names and placeholders it is given, and the theme templates resolve.
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/style_tokens.h"
#include "tests/support/contrast_check.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

using namespace tovrin::desktop;

namespace {

// Style-sheet parse failures reported while the test runs.
QStringList parseFailures;
// The handler that was in place before initTestCase installed ours. recordParseFailures hands it
// each message, and cleanupTestCase puts it back.
QtMessageHandler previousHandler = nullptr;

// Qt reports a sheet it cannot parse only as a logged warning, not as a return value, so the tests
// watch the log for it. Messages that match are collected in parseFailures, and all messages are
// still passed on, so other warnings stay visible in the test output.
void recordParseFailures(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("Could not parse stylesheet"))) {
        parseFailures.append(message);
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

// Makes a child with the object name that a selector such as QLabel#muted looks for. It joins the
// parent's layout only if the parent already has one, so callers must create the layout before the
// children. Dialogs are windows even with a parent and are kept out of the layout. With a null
// parent nothing owns the result, and the caller must hand it to an owner, as setCentralWidget and
// QToolBar::addWidget do.
template <typename W>
W* named(QWidget* parent, const char* objectName) {
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(objectName));
    if (parent != nullptr && parent->layout() != nullptr && !widget->isWindow()) {
        parent->layout()->addWidget(widget);
    }
    return widget;
}

// Returns the widget with its own type, so that calls chain: the text is set first, and
// setProperty or setChecked can follow in the same expression.
template <typename W>
W* withText(W* widget, const char* text) {
    widget->setText(QLatin1String(text));
    return widget;
}

QPushButton* checkedButton(QWidget* parent, const char* objectName) {
    auto* button = withText(named<QPushButton>(parent, objectName), "Aa");
    // setCheckable has to come first, because a button that is not checkable ignores setChecked
    // and the :checked rules would never apply.
    button->setCheckable(true);
    button->setChecked(true);
    return button;
}

// Builds a two by two table that gives both the item rules and the rules for embedded editors
// something to draw. Column 0 holds items with a check state, row 0 checked and row 1 partially
// checked. Column 1 holds real widgets.
QTableWidget* checkTable(QWidget* parent, const char* objectName) {
    auto* table = named<QTableWidget>(parent, objectName);
    table->setRowCount(2);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    for (int row = 0; row < 2; ++row) {
        auto* item = new QTableWidgetItem(QStringLiteral("AI%1").arg(row));
        item->setCheckState(row == 0 ? Qt::Checked : Qt::PartiallyChecked);
        table->setItem(row, 0, item);
    }
    // Cell widgets are descendants of the table, so selectors such as
    // QTableWidget#acquisitionTaskChannels QDoubleSpinBox reach them. The table takes ownership of
    // both.
    table->setCellWidget(0, 1, new QDoubleSpinBox);
    table->setCellWidget(1, 1, new QComboBox);
    return table;
}

// Everything the main window sheet selects, in one window and its dialogs.
std::vector<std::unique_ptr<QWidget>> mainWindowTree() {
    auto window = std::make_unique<QMainWindow>();
    auto* root = named<QWidget>(nullptr, "centralRoot");
    // The layout has to exist before the first named() call on root, since named() adds a child
    // only to a layout that is already there.
    new QVBoxLayout(root);
    window->setCentralWidget(root);

    for (const char* name : {"muted", "replayTimestamp", "sectionTitle", "statusChannelHeading", "taskChannelHeading",
                             "sidebarSampleGroup", "sidebarChannelHeading", "sidebarDeviceInfo", "statusPageNumber",
                             "inspectorCaption", "replayLoadLabel"}) {
        withText(named<QLabel>(root, name), "Aa");
    }
    // Property selectors are matched when a widget is polished, and a property changed later does
    // not restyle it by itself. Setting these while the tree is built works because the test
    // applies the sheet only afterwards.
    withText(named<QLabel>(root, "hint"), "Aa")->setProperty("triggerHint", QStringLiteral("normal"));
    withText(named<QLabel>(root, "hintError"), "Aa")->setProperty("triggerHint", QStringLiteral("error"));
    withText(named<QLabel>(root, "value"), "Aa")->setProperty("inspectorValue", true);
    for (const char* name : {"settingsButton", "themeToggleButton", "connectVmt620", "primaryAction", "recordAction",
                             "exportCsv", "addAcquisitionTask", "removeAcquisitionTask", "replayLoadCancel",
                             "channelLowPass_0", "editInspectorChannel"}) {
        withText(named<QPushButton>(root, name), "Aa");
    }
    // With a menu set, the button also draws its menu indicator, so rules for that part are
    // exercised too. The lookup relies on the loop above having already made the button.
    root->findChild<QPushButton*>(QStringLiteral("settingsButton"))->setMenu(new QMenu(root));
    checkedButton(root, "freezeDisplay");
    checkedButton(root, "excitationPreheat");
    auto* taskTab = checkedButton(root, "taskTab");
    // Both properties are set on the one checked button. A bool property satisfies a selector
    // written with a string, as in QPushButton[taskTab="true"], because the style compares the
    // value as text.
    taskTab->setProperty("taskTab", true);
    taskTab->setProperty("taskRunning", true);
    // This makes a further button with the same object name as the one from the loop above, so the
    // rules for that name are drawn on an enabled and on a disabled button.
    named<QPushButton>(root, "recordAction")->setEnabled(false);
    auto* lock = named<QToolButton>(root, "layoutLock");
    lock->setCheckable(true);
    lock->setChecked(true);
    withText(named<QToolButton>(root, "arrow"), ">")->setProperty("deviceStatusArrow", true);
    for (const char* name :
         {"brandDivider", "controlsDivider", "taskTriggerDivider", "taskEndTriggerDivider", "acquisitionScenario"}) {
        named<QFrame>(root, name);
    }
    named<QComboBox>(root, "scenarioSelect")->addItems({QStringLiteral("A"), QStringLiteral("B")});
    named<QComboBox>(root, "plainCombo")->setEnabled(false);
    named<QLineEdit>(root, "line");
    named<QSpinBox>(root, "spin");
    named<QDoubleSpinBox>(root, "doubleSpin")->setEnabled(false);
    named<QDateTimeEdit>(root, "dateTime")->setCalendarPopup(true);
    auto* duration = named<QWidget>(root, "duration");
    // The property sits on the container and not on the spin boxes, because the rule is a
    // descendant one: QWidget[durationEdit="true"] QSpinBox. The two boxes below are plain
    // children, as this container has no layout.
    duration->setProperty("durationEdit", true);
    new QSpinBox(duration);
    new QDoubleSpinBox(duration);
    withText(named<QCheckBox>(root, "check"), "Aa")->setChecked(true);
    // The third check state has its own indicator state in style sheets, so one box is left
    // partially checked beside the fully checked one above.
    named<QCheckBox>(root, "selectAllExportChannels")->setCheckState(Qt::PartiallyChecked);
    auto* tableCheck = named<QCheckBox>(root, "tableCheckBox");
    tableCheck->setProperty("tableCheck", true);
    tableCheck->setEnabled(false);
    tableCheck->setChecked(true);
    checkTable(root, "acquisitionTaskChannels");
    checkTable(root, "numericEditorTable")->verticalHeader()->setVisible(true);
    checkTable(root, "configTable");
    checkTable(root, "valuesTable");
    auto* tree = named<QTreeWidget>(root, "deviceTree");
    tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("VMT620")}));
    for (const char* name : {"deviceSidebar", "sidebarStatusCard", "propertiesPanel", "inspectorRow", "replayLoadBar"}) {
        // A plain QWidget leaves its background to its surroundings unless it is styled. The
        // attribute asks the style to paint it, so that the background rules for these names are
        // really drawn.
        named<QWidget>(root, name)->setAttribute(Qt::WA_StyledBackground);
    }
    named<QProgressBar>(root, "replayLoadProgress")->setValue(40);
    for (const char* name : {"numericCard_0", "plotFrame_0", "group"}) {
        named<QGroupBox>(root, name)->setTitle(QStringLiteral("Aa"));
    }
    named<QScrollArea>(root, "numericScrollArea");
    auto* tabs = named<QTabWidget>(root, "tabs");
    // Two pages give one current tab and one other, since the first page added becomes current.
    // That way both the selected and the unselected tab look are drawn.
    tabs->addTab(new QWidget, QStringLiteral("A"));
    tabs->addTab(new QWidget, QStringLiteral("B"));
    auto* workspaceTabs = named<QTabBar>(root, "workspaceTabs");
    workspaceTabs->addTab(QStringLiteral("A"));
    workspaceTabs->addTab(QStringLiteral("B"));
    auto* slider = named<QSlider>(root, "slider");
    slider->setOrientation(Qt::Horizontal);
    named<QScrollBar>(root, "scrollBar")->setRange(0, 10);

    auto* toolbar = window->addToolBar(QStringLiteral("brand"));
    toolbar->setObjectName(QStringLiteral("brandToolbar"));
    // Made without a parent on purpose: the toolbar adopts the widget when it is added.
    toolbar->addWidget(named<QWidget>(nullptr, "brandHeader"));
    window->statusBar()->showMessage(QStringLiteral("Aa"));
    for (const char* name : {"devicesDock", "otherDock"}) {
        auto* dock = new QDockWidget(QLatin1String(name), window.get());
        dock->setObjectName(QLatin1String(name));
        dock->setWidget(new QLabel(QStringLiteral("Aa")));
        window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    }
    // Tabbing two docks makes the main window create a tab bar of its own, which is what the
    // selector QMainWindow > QTabBar::tab addresses. Both docks must already have been added to
    // the window when this call is made.
    window->tabifyDockWidget(window->findChild<QDockWidget*>(QStringLiteral("devicesDock")),
                             window->findChild<QDockWidget*>(QStringLiteral("otherDock")));

    // One checked entry, a separator and one disabled entry cover the different item looks of a
    // menu. The checked entry is fetched as the first action, so it has to be added before the
    // others.
    auto* menu = new QMenu(window.get());
    menu->addAction(QStringLiteral("Aa"))->setCheckable(true);
    menu->actions().constFirst()->setChecked(true);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Bb"))->setEnabled(false);

    // The dialogs are children of the window, so they inherit its sheet, and selectors such as
    // QDialog QLabel#dialogHint match inside them. As windows of their own they are not drawn
    // along with the main window; the parse test grabs each one separately.
    auto* numericEditor = named<QDialog>(window.get(), "numericEditor");
    auto* editorLayout = new QVBoxLayout(numericEditor);
    editorLayout->addWidget(withText(named<QLabel>(numericEditor, "dialogHint"), "Aa"));
    auto* accept = withText(named<QPushButton>(numericEditor, "accept"), "OK");
    accept->setDefault(true);
    editorLayout->addWidget(accept);
    auto* errorDialog = named<QDialog>(window.get(), "deviceConnectionErrorDialog");
    new QVBoxLayout(errorDialog);
    withText(named<QLabel>(errorDialog, "deviceConnectionErrorTitle"), "Aa");
    withText(named<QLabel>(errorDialog, "deviceConnectionErrorDetail"), "Aa");
    withText(named<QLabel>(errorDialog, "dialogHint"), "Aa");

    // The result is a list because some sheets need more than one top-level widget. Here it holds
    // the single window, which owns everything else built above, so destroying the list frees the
    // whole tree.
    std::vector<std::unique_ptr<QWidget>> trees;
    trees.push_back(std::move(window));
    return trees;
}

// Makes a top-level frame for the small sheets. The layout is set before fill runs, so that
// children made with named() inside fill are laid out. Without fill the frame stays empty, which
// is enough for sheets that style only the frame.
std::unique_ptr<QWidget> frameWith(const char* objectName, const std::function<void(QFrame*)>& fill = {}) {
    auto frame = std::make_unique<QFrame>();
    frame->setObjectName(QLatin1String(objectName));
    new QHBoxLayout(frame.get());
    if (fill) {
        fill(frame.get());
    }
    return frame;
}

// Maps a sheet's name to a function that builds the widgets its selectors need. Each call builds a
// fresh tree, so no state is carried from one theme's run to the next. The keys have to agree with
// the tree column of everySheetParsesOnItsWidgets, which looks them up with at() and would throw
// on a missing one.
std::map<QString, std::function<std::vector<std::unique_ptr<QWidget>>()>> treeBuilders() {
    // Wraps a single widget in a list. An initializer list cannot do this, because its elements
    // are copied and a unique_ptr can only be moved.
    auto one = [](std::unique_ptr<QWidget> widget) {
        std::vector<std::unique_ptr<QWidget>> trees;
        trees.push_back(std::move(widget));
        return trees;
    };
    return {
        {QStringLiteral("mainWindow"), mainWindowTree},
        {QStringLiteral("spectrum"),
         [one] {
             // This sheet serves two separate panels, so it is tried on two top-level frames, each
             // given the sheet in turn.
             auto trees = one(frameWith("liveSpectrumPanel"));
             trees.push_back(frameWith("replaySpectrumPanel"));
             return trees;
         }},
        {QStringLiteral("dateTimePicker"),
         [one] {
             return one(frameWith("dateTimePickerPopup", [](QFrame* popup) {
                 withText(named<QPushButton>(popup, "dateTimePrevMonth"), "<");
                 withText(named<QPushButton>(popup, "dateTimeNextMonth"), ">");
                 named<QSpinBox>(popup, "year");
                 named<QComboBox>(popup, "month")->addItem(QStringLiteral("1"));
                 named<QCalendarWidget>(popup, "calendar");
                 named<QFrame>(popup, "dateTimeDivider");
                 withText(named<QLabel>(popup, "dateTimeSectionLabel"), "Aa");
                 withText(named<QLabel>(popup, "dateTimeColon"), ":");
                 withText(named<QPushButton>(popup, "dateTimeNow"), "Aa");
                 withText(named<QPushButton>(popup, "dateTimeConfirm"), "Aa");
             }));
         }},
        {QStringLiteral("mathFormulaCard"),
         [one] {
             return one(frameWith("mathFormulaCard", [](QFrame* card) {
                 withText(named<QPushButton>(card, "plus"), "+")->setProperty("mathOpButton", true);
                 withText(named<QPushButton>(card, "chip"), "AI1")->setProperty("mathChannelChip", true);
             }));
         }},
        {QStringLiteral("calibrationCard"),
         [one] {
             // The frame's name has to be the one builtSheet passes to calibrationCardStyleSheet.
             // A QFrame still matches a selector written for QWidget, because type selectors
             // accept subclasses.
             auto card = frameWith("calibrationCard", [](QFrame* frame) {
                 frame->setProperty("instructions", true);
                 withText(named<QLabel>(frame, "heading"), "Aa")->setProperty("calibrationHeading", true);
                 withText(named<QLabel>(frame, "body"), "Aa");
             });
             return one(std::move(card));
         }},
        {QStringLiteral("panelTitleBar"),
         [one] {
             return one(frameWith("panelTitleBar", [](QFrame* bar) {
                 withText(named<QLabel>(bar, "title"), "Aa");
                 withText(named<QToolButton>(bar, "float"), "^");
                 withText(named<QToolButton>(bar, "close"), "x")->setProperty("dockClose", true);
             }));
         }},
        {QStringLiteral("numericCard"), [one] { return one(frameWith("numericCard_3")); }},
        {QStringLiteral("deviceSidebar"),
         [one] {
             auto scroll = std::make_unique<QScrollArea>();
             scroll->setObjectName(QStringLiteral("deviceSidebarScroll"));
             return one(std::move(scroll));
         }},
        {QStringLiteral("inspector"),
         [one] {
             auto shell = std::make_unique<QWidget>();
             shell->setObjectName(QStringLiteral("inspectorShell"));
             new QHBoxLayout(shell.get());
             named<QScrollArea>(shell.get(), "propertiesScrollArea");
             return one(std::move(shell));
         }},
        {QStringLiteral("checkedButton"),
         [one] {
             auto button = std::make_unique<QPushButton>(QStringLiteral("FFT"));
             button->setCheckable(true);
             button->setChecked(true);
             return one(std::move(button));
         }},
    };
}


// One compound of a selector: a type, with an object name, properties and
// states it asks for.
struct Compound {
    // Empty when the compound names no type, as in a selector that starts with a hash sign.
    QString type;
    QString objectName;
    // Property names with the values a widget must carry to be matched. An objectName condition is
    // stored in objectName instead, so that both ways of selecting by name end in the same field.
    std::vector<std::pair<QString, QString>> properties;
    QStringList states;
    // Set once the compound contains a double colon. The name of the part is not kept, since the
    // disabled check only needs to know that the rule does not style the whole control.
    bool subControl = false;
};

// Takes one compound, with combinators already split off by the caller. For
// QPushButton[taskTab="true"]:checked the matches arrive in order: type QPushButton, then the
// property pair taskTab and true, then the state checked. Several matches for the type or name
// would overwrite each other, while properties and states add up.
Compound parseCompound(const QString& text) {
    // The alternatives are told apart by which group took part in the match: 1 is the type, 2 a
    // name after a hash, 3 to 5 a property with its operator and value, 6 and 7 the colons and the
    // word after them. The anchor on group 1 keeps later words from being read as a type. The
    // exclamation mark is allowed so that negated states come out whole.
    static const QRegularExpression part(
        QStringLiteral("(^[A-Za-z]+)|#([A-Za-z0-9_]+)|\\[([A-Za-z]+)(\\^?=)\"([^\"]*)\"\\]|(::?)([a-z!-]+)"));
    Compound compound;
    for (auto it = part.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.hasCaptured(1)) {
            compound.type = m.captured(1);
        } else if (m.hasCaptured(2)) {
            compound.objectName = m.captured(2);
        } else if (m.hasCaptured(3)) {
            // A name prefix is met by the prefix and a number.
            const QString value = m.captured(5) + (m.captured(4) == QLatin1String("^=") ? QStringLiteral("0") : QString());
            if (m.captured(3) == QLatin1String("objectName")) {
                compound.objectName = value;
            } else {
                // The value is kept as text. The test later sets it on a widget as a string, which
                // a selector with a quoted value accepts just as well as a bool.
                compound.properties.emplace_back(m.captured(3), value);
            }
        } else if (m.captured(6) == QLatin1String("::")) {
            compound.subControl = true;
        } else {
            compound.states.append(m.captured(7));
        }
    }
    return compound;
}

// Every selector of a sheet, comments left out.
QStringList selectorsOf(QString sheet) {
    // Comments go first, because a comma or brace inside one would otherwise cut a rule in the
    // wrong place. The shortest match ends each comment at its own closing mark, and the option
    // lets a comment run over several lines.
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    sheet.remove(comment);
    QStringList selectors;
    // Splitting at the closing brace leaves one rule per piece. For "A, B { x: 1; } C { y: 2; }"
    // the pieces yield A and B, then C, and the last piece, which has no opening brace, is
    // skipped.
    for (const QString& rule : sheet.split(QLatin1Char('}'))) {
        const qsizetype brace = rule.indexOf(QLatin1Char('{'));
        if (brace < 0) {
            continue;
        }
        for (const QString& selector : rule.left(brace).split(QLatin1Char(','))) {
            if (!selector.trimmed().isEmpty()) {
                // Simplifying turns line breaks and runs of spaces into single spaces, so the
                // chain can later be split at spaces and a failure message shows the selector on
                // one line.
                selectors.append(selector.simplified());
            }
        }
    }
    return selectors;
}

// What a control looks like to the eye: its fill beside the text and the
// ink of its text, the colour furthest from that fill.
std::pair<QRgb, QRgb> lookOf(const QImage& image) {
    // The fill is read near the left edge at half height, where padding should leave it clear of
    // the text. For the 200 by 40 widget the test asks for, at a pixel ratio of 1, that is the
    // pixel (8, 20), and the loops below scan rows 10 to 29 and columns 4 to 195. The image must
    // be wider than 8 pixels.
    const QRgb fill = image.pixel(8, image.height() / 2);
    QRgb ink = fill;
    int furthest = -1;
    // Only the middle half of the height is scanned, and four columns at each side are left out,
    // so that borders and rounded corners are not taken for the ink.
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The distance is the sum of the three channel differences. For a white fill and ink
            // #2f61e8 that is 208 + 158 + 23 = 389, which beats the blended pixels at the edges of
            // the glyphs.
            const int distance =
                std::abs(qRed(pixel) - qRed(fill)) + std::abs(qGreen(pixel) - qGreen(fill)) + std::abs(qBlue(pixel) - qBlue(fill));
            // A strict comparison keeps the first pixel found at the greatest distance, so two
            // images with the same pixels give the same ink. An image of one flat colour gives its
            // fill as ink.
            if (distance > furthest) {
                furthest = distance;
                ink = pixel;
            }
        }
    }
    return {fill, ink};
}

// The types whose rules everyStyledControlLooksDisabled checks. Each one needs a maker in
// makeStyledWidget that gives it some text, since the comparison looks at the ink as well as the
// fill.
const QStringList kControlTypes{"QPushButton", "QToolButton", "QComboBox",   "QLineEdit",
                                "QSpinBox",    "QDoubleSpinBox", "QDateTimeEdit", "QCheckBox"};

// Makes a widget for one compound of a selector. The controls get a text or value to draw, and the
// container types are there to stand as ancestors. The result has no parent, so the caller must
// take it over. An unlisted type gives null, which the test reports together with the selector.
QWidget* makeStyledWidget(const QString& type) {
    static const std::map<QString, std::function<QWidget*()>> makers{
        {"QWidget", [] { return new QWidget; }},
        {"QFrame", [] { return new QFrame; }},
        {"QDialog", [] { return new QDialog; }},
        {"QTableView", [] { return new QTableView; }},
        {"QTableWidget", [] { return new QTableWidget; }},
        {"QPushButton", [] { return new QPushButton(QStringLiteral("Aa 12")); }},
        {"QToolButton",
         [] {
             auto* button = new QToolButton;
             button->setText(QStringLiteral("Aa 12"));
             return button;
         }},
        {"QComboBox",
         [] {
             auto* box = new QComboBox;
             box->addItem(QStringLiteral("Aa 12"));
             return box;
         }},
        {"QLineEdit", [] { return new QLineEdit(QStringLiteral("Aa 12")); }},
        {"QSpinBox",
         [] {
             auto* box = new QSpinBox;
             box->setValue(12);
             return box;
         }},
        {"QDoubleSpinBox",
         [] {
             auto* box = new QDoubleSpinBox;
             box->setValue(12.0);
             return box;
         }},
        {"QDateTimeEdit", [] { return new QDateTimeEdit(QDateTime(QDate(2030, 1, 2), QTime(3, 4))); }},
        {"QCheckBox", [] { return new QCheckBox(QStringLiteral("Aa 12")); }},
    };
    const auto found = makers.find(type);
    return found == makers.end() ? nullptr : found->second();
}

// Gives the builders, whose parameters differ, one common form taking just a theme. The fixed
// arguments have to fit the trees in treeBuilders: the card named calibrationCard, and index 3 for
// numericCard_3. The title bar appears twice, once for each value of its flag. An unknown name
// throws from at().
QString builtSheet(const QString& builder, Theme theme) {
    static const std::map<QString, std::function<QString(Theme)>> builders{
        {QStringLiteral("mainWindow"), mainWindowStyleSheet},
        {QStringLiteral("spectrum"), spectrumPanelStyleSheet},
        {QStringLiteral("dateTimePicker"), dateTimePickerStyleSheet},
        {QStringLiteral("mathFormulaCard"), mathFormulaCardStyleSheet},
        {QStringLiteral("calibrationCard"),
         [](Theme t) { return calibrationCardStyleSheet(QStringLiteral("calibrationCard"), t); }},
        {QStringLiteral("panelTitleBar"), [](Theme t) { return panelTitleBarStyleSheet(false, t); }},
        {QStringLiteral("panelTitleBarSidebar"), [](Theme t) { return panelTitleBarStyleSheet(true, t); }},
        {QStringLiteral("numericCard"), [](Theme t) { return numericCardStyleSheet(3, t); }},
        {QStringLiteral("deviceSidebar"), deviceSidebarStyleSheet},
        {QStringLiteral("inspector"), inspectorStyleSheet},
        {QStringLiteral("checkedButton"), checkedButtonStyleSheet},
    };
    return builders.at(builder)(theme);
}

// The names the tests loop over. Each must be a key in builtSheet. A new builder has to be added
// to both places, and to treeBuilders as well unless it shares a tree, as panelTitleBarSidebar
// does.
const QStringList kBuilders{"mainWindow",    "spectrum",      "dateTimePicker", "mathFormulaCard",
                            "calibrationCard", "panelTitleBar", "panelTitleBarSidebar", "numericCard",
                            "deviceSidebar", "inspector",     "checkedButton"};

// Eleven builders in two themes give 22 sheets, built anew on each call.
QStringList allSheets() {
    QStringList sheets;
    for (const QString& builder : kBuilders) {
        for (Theme theme : {Theme::Light, Theme::Dark}) {
            sheets.append(builtSheet(builder, theme));
        }
    }
    return sheets;
}

// The value a sheet gives property for exactly selector, as the cascade
// settles it among rules of that selector (the last one wins); empty when
// none sets it. Selectors and values are compared with white space collapsed.
QString ruleValue(const QString& sheet, const QString& selector, const QString& property) {
    QString value;
    for (const QString& rule : sheet.split(QLatin1Char('}'))) {
        const qsizetype open = rule.indexOf(QLatin1Char('{'));
        if (open < 0) {
            continue;
        }
        bool selected = false;
        for (const QString& one : rule.left(open).split(QLatin1Char(','))) {
            // A rule counts if any member of its comma-separated list is the selector, so "A, B {
            // ... }" answers for A and for B. The whole text has to match: a rule for QComboBox
            // does not answer for QComboBox#scenarioSelect, although Qt would apply it to that
            // widget.
            selected = selected || one.simplified() == selector;
        }
        if (!selected) {
            continue;
        }
        for (const QString& declaration : rule.mid(open + 1).split(QLatin1Char(';'))) {
            // Only the first colon separates name from value, so a value with a colon of its own,
            // such as url(:/ui/arrow-down.png), stays whole. The blank piece after the last
            // semicolon has no colon and is passed over.
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon > 0 && declaration.left(colon).simplified() == property) {
                // There is no early return: a later declaration overwrites an earlier one, which
                // is how the last rule wins. The property name is compared literally, so asking
                // for border-color does not look inside a border shorthand.
                value = declaration.mid(colon + 1).simplified();
            }
        }
    }
    return value;
}

// Draws the widget without showing it; grabbing also polishes it, so its sheet is in effect.
// Callers use widgets without children or text, so the centre pixel is the background.
QColor pixelAtCentre(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    return image.pixelColor(image.rect().center());
}

} // namespace

// Most tests here check either the sheet as text, through ruleValue and searches, or the pixels it
// produces, through grabbed images. The text checks pin exact values per theme. The drawn checks
// show that selectors reach the intended widgets and that the result can be read.
class StyleSheetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(recordParseFailures); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }
    // Runs before each test function and each of its data rows, so a parse failure from one row,
    // or the one brokenSheetIsCaught provokes, is not counted against the next.
    void init() { parseFailures.clear(); }

    void everySheetParsesOnItsWidgets_data() {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<Theme>("theme");
        for (const QString& builder : kBuilders) {
            // The two title bar sheets style the same widgets and differ only in the builder's
            // flag, so the sidebar variant borrows the other's tree.
            const QString tree = builder == QLatin1String("panelTitleBarSidebar") ? QStringLiteral("panelTitleBar")
                                                                                   : builder;
            for (Theme theme : {Theme::Light, Theme::Dark}) {
                const char* themeName = theme == Theme::Dark ? "dark" : "light";
                QTest::addRow("%s, %s", qPrintable(builder), themeName) << builder << tree << theme;
            }
        }
    }
    void everySheetParsesOnItsWidgets() {
        QFETCH(QString, builder);
        QFETCH(QString, tree);
        QFETCH(Theme, theme);
        auto widgets = treeBuilders().at(tree)();
        for (auto& widget : widgets) {
            // The sheet is set on a finished tree, so names, properties and states are all in
            // place when its selectors are first matched.
            widget->setStyleSheet(builtSheet(builder, theme));
            widget->resize(900, 1400);
            widget->show();
            // A grab of a widget leaves out children that are windows of their own. Dialogs and
            // menus are therefore looked up among all descendants, polished, given their natural
            // size and grabbed one by one, without having to be opened.
            for (QWidget* topLevel : widget->findChildren<QWidget*>()) {
                if (topLevel->isWindow()) {
                    topLevel->ensurePolished();
                    topLevel->adjustSize();
                    topLevel->grab(); // draws dialogs and menus with the sheet too
                }
            }
            widget->grab();
        }
        // Nothing is compared in the loop itself. The polishing and drawing above make Qt parse
        // the sheet, and any complaint has reached parseFailures through the message handler by
        // now.
        QVERIFY2(parseFailures.isEmpty(), qPrintable(parseFailures.join(QLatin1Char('\n'))));
    }

    // Every control a sheet styles by name, property or place, in the state
    // the rule is for (checked, a dialog's default button), renders
    // otherwise when disabled: no rule of its own hides the disabled look.
    void everyStyledControlLooksDisabled_data() {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<Theme>("theme");
        // The sheets that style controls; the others style frames and labels.
        for (const char* builder : {"mainWindow", "dateTimePicker", "mathFormulaCard", "panelTitleBar",
                                    "panelTitleBarSidebar", "checkedButton"}) {
            for (Theme theme : {Theme::Light, Theme::Dark}) {
                QTest::addRow("%s, %s", builder, theme == Theme::Dark ? "dark" : "light")
                    << QString::fromLatin1(builder) << theme;
            }
        }
    }
    // Turns each relevant selector into real widgets: one per compound, each the child of the one
    // before, with the names, properties and states the selector asks for. The last widget is
    // drawn enabled and then disabled, and the selector is listed as a failure if fill and ink are
    // both unchanged.
    void everyStyledControlLooksDisabled() {
        QFETCH(QString, builder);
        QFETCH(Theme, theme);
        const QString sheet = builtSheet(builder, theme);
        // Selectors whose control carries one of these states are skipped. Most of them hold only
        // while the user points at, presses or edits the control, or are themselves the disabled
        // look, so they say nothing about a resting control that gets disabled.
        static const QStringList transient{"hover", "pressed", "focus", "open", "disabled", "off", "on"};
        QStringList alike;
        int checked = 0;
        for (const QString& selector : selectorsOf(sheet)) {
            QString chain = selector;
            // A child selector is built the same way as a descendant one. Each widget becomes the
            // direct child of the one before, which satisfies both kinds.
            chain.replace(QLatin1Char('>'), QLatin1Char(' '));
            const QStringList parts = chain.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            std::vector<Compound> compounds;
            for (const QString& text : parts) {
                compounds.push_back(parseCompound(text));
            }
            // The last compound is the control the rule styles, and those before it are only
            // ancestors. The list cannot be empty here, because selectorsOf drops blank selectors.
            const Compound& control = compounds.back();
            // A bare type such as QPushButton is the general rule and is left out. The test is
            // after the more specific rules that could override the general disabled look.
            const bool plain = compounds.size() == 1 && control.objectName.isEmpty() && control.properties.empty() &&
                               control.states.isEmpty();
            const bool passing = std::any_of(control.states.begin(), control.states.end(),
                                             [](const QString& state) { return transient.contains(state); });
            if (!kControlTypes.contains(control.type) || control.subControl || plain || passing) {
                continue;
            }
            std::unique_ptr<QWidget> top;
            QWidget* parent = nullptr;
            QWidget* widget = nullptr;
            for (const Compound& compound : compounds) {
                QWidget* made = makeStyledWidget(compound.type);
                QVERIFY2(made != nullptr, qPrintable(selector));
                made->setObjectName(compound.objectName);
                for (const auto& [name, value] : compound.properties) {
                    made->setProperty(name.toLatin1().constData(), value);
                }
                if (parent == nullptr && compounds.size() == 1) {
                    // A lone control sits in a plain window.
                    top = std::make_unique<QWidget>();
                    made->setParent(top.get());
                } else if (parent == nullptr) {
                    // The first compound of a longer chain becomes the window itself. For QDialog
                    // QPushButton:default, top is the dialog and the button its child. In both
                    // cases top owns the whole chain and frees it at the end of the pass.
                    top.reset(made);
                } else {
                    made->setParent(parent);
                    made->setWindowFlags(Qt::Widget);
                }
                parent = made;
                widget = made;
            }
            // States cannot be set by name as properties can, so the checked state is brought
            // about on the button itself. Without it the rule under test would not apply, and the
            // comparison would be about some other look.
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button != nullptr && control.states.contains("checked")) {
                button->setCheckable(true);
                button->setChecked(true);
            }
            if (auto* button = qobject_cast<QPushButton*>(widget); button != nullptr && control.states.contains("default")) {
                button->setDefault(true);
            }
            // The sheet comes last, once names, properties and states are set, because property
            // selectors are not matched again when a property changes later.
            top->setStyleSheet(sheet);
            top->resize(240, 80);
            // The size is set by hand, as no layout is involved. It gives lookOf room for its
            // sample point at x = 8 and for the text beside it.
            widget->setGeometry(4, 4, 200, 40);
            const QImage enabled = widget->grab().toImage();
            // The same widget is drawn both times, so the enabled flag is the only thing that
            // changed between the two images.
            widget->setEnabled(false);
            const QImage disabled = widget->grab().toImage();
            ++checked;
            // Both the fill and the ink must be equal for the two looks to count as alike; a
            // change in either one is enough for the control to pass.
            if (lookOf(enabled) == lookOf(disabled)) {
                alike.append(selector);
            }
        }
        // Guards against passing with nothing tested: if the parsing of selectors stopped finding
        // controls, the list of alike ones would be empty too.
        QVERIFY2(checked > 0, "the sheet's controls were not found");
        QVERIFY2(alike.isEmpty(), qPrintable(alike.join(QLatin1Char('\n'))));
    }

    // The handler above really sees the parser's complaint.
    void brokenSheetIsCaught() {
        QLabel label(QStringLiteral("Aa"));
        // The rule is never closed, so it cannot be parsed. Polishing the label makes sure the
        // sheet has been processed before the list is checked.
        label.setStyleSheet(QStringLiteral("QLabel { color: "));
        label.ensurePolished();
        QVERIFY(!parseFailures.isEmpty());
    }

    // Selectors by name prefix reach the numbered widgets only.
    void prefixSelectorsMatchByName() {
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(Theme::Light));
        auto* root = new QWidget;
        new QVBoxLayout(root);
        window.setCentralWidget(root);
        auto* lowPass = withText(named<QPushButton>(root, "channelLowPass_2"), "Aa");
        auto* plain = withText(named<QPushButton>(root, "apply"), "Aa");
        window.show();
        // Both buttons have the same type, text and layout and differ only in name, so a narrower
        // size hint can only come from a rule that matched channelLowPass_2. The hints are read
        // after show(), when the sheet has been applied.
        QVERIFY(lowPass->sizeHint().width() < plain->sizeHint().width());
    }

    void templatesLeaveNoTokenBehind() {
        for (const QString& sheet : allSheets()) {
            // The dollar sign starts every token of the templates, so one left in a finished sheet
            // means a token went unresolved. The first 200 characters in the message help to tell
            // which sheet it was.
            QVERIFY2(!sheet.contains(QLatin1Char('$')), qPrintable(sheet.left(200)));
            QVERIFY(!sheet.trimmed().isEmpty());
        }
    }

    // The rules the main window and picker sheets must hold, one declaration
    // of each, light value then dark.
    void listedRulesArePresent_data() {
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // Adds one row, tagged with selector and property. The tag leaves out the builder, so two
        // builders should not list the same selector and property. The character pointers are
        // stored as QString, matching the columns.
        const auto row = [](const char* builder, const char* selector, const char* property, const char* light,
                            const char* dark) {
            QTest::addRow("%s %s", selector, property) << builder << selector << property << light << dark;
        };
        const char* main = "mainWindow";
        // Selector, property and value are compared as text with ruleValue's result. They have to
        // be spelled as the finished sheet spells them, with single spaces: #fff would not equal
        // #ffffff, though both are white.
        row(main, "QMainWindow", "background", "#f2f5fa", "#111317");
        row(main, "QWidget#centralRoot", "font-size", "13px", "13px");
        row(main, "QDialog#deviceConnectionErrorDialog", "background", "#ffffff", "#15181e");
        row(main, "QLabel#deviceConnectionErrorDetail", "color", "#475569", "#cbd5e1");
        row(main, "QLabel", "background", "transparent", "transparent");
        row(main, "QLabel#muted", "color", "#5f6c80", "#8b93a1");
        row(main, "QLabel#replayTimestamp", "color", "#52627b", "#a1a9b8");
        row(main, "QLabel[triggerHint=\"normal\"]", "color", "#5f6b7a", "#9ca3af");
        row(main, "QLabel#sectionTitle", "font-size", "15px", "15px");
        row(main, "QLabel#taskChannelHeading", "font-weight", "500", "500");
        row(main, "QDialog QLabel#dialogHint", "background", "#f4f7ff", "#191c22");
        row(main, "QFrame#controlsDivider", "background", "#dfe6f0", "#2c313c");
        row(main, "QFrame#taskTriggerDivider", "max-height", "1px", "1px");
        // The end conditions' rows are parted by the same line as the
        // trigger conditions' rows.
        row(main, "QFrame#taskEndTriggerDivider", "max-height", "1px", "1px");
        row(main, "QFrame#taskEndTriggerDivider", "background", "#e5ebf3", "#2c313c");
        row(main, "QToolBar#brandToolbar", "border-bottom", "1px solid #e5ebf3", "1px solid #2c313c");
        row(main, "QMenu", "border-radius", "10px", "10px");
        row(main, "QPushButton#settingsButton", "min-height", "34px", "34px");
        row(main, "QFrame#acquisitionScenario", "background", "#f4f7fc", "#12151a");
        row(main, "QComboBox#scenarioSelect", "border-radius", "8px", "8px");
        row(main, "QComboBox#scenarioSelect", "min-height", "34px", "34px");
        row(main, "QComboBox#scenarioSelect", "padding", "0px 34px 0px 12px", "0px 34px 0px 12px");
        row(main, "QComboBox#scenarioSelect", "font-size", "13px", "13px");
        row(main, "QComboBox#scenarioSelect", "background", "#ffffff", "#191d24");
        row(main, "QComboBox#scenarioSelect", "border", "1px solid #dce4f0", "1px solid #2f3644");
        // The state is part of the selector's text, so the resting, hover, focus and disabled
        // rules are separate entries. This one asks for border-color where the resting rule above
        // asks for the border shorthand, as ruleValue does not break shorthands up.
        row(main, "QComboBox#scenarioSelect:hover", "border-color", "#b8c8e0", "#4b5563");
        row(main, "QComboBox#scenarioSelect:focus", "border-color", "#2f61e8", "#f59e0b");
        row(main, "QComboBox#scenarioSelect::drop-down", "width", "30px", "30px");
        row(main, "QComboBox#scenarioSelect::drop-down", "border-left", "1px solid #e3eaf4", "1px solid #2c313c");
        row(main, "QComboBox#scenarioSelect::drop-down", "background", "#f3f6fb", "#21252e");
        row(main, "QComboBox#scenarioSelect::drop-down", "border-top-right-radius", "7px", "7px");
        row(main, "QComboBox#scenarioSelect::drop-down:hover", "background", "#eaf0ff", "#332611");
        row(main, "QComboBox#scenarioSelect:disabled", "color", "#5f6c80", "#8b93a1");
        row(main, "QComboBox#scenarioSelect:disabled", "background", "#f6f8fb", "#171a20");
        row(main, "QComboBox#scenarioSelect:disabled", "border-color", "#e5ebf3", "#232730");
        row(main, "QPushButton#connectVmt620", "min-width", "48px", "48px");
        row(main, "QToolButton#layoutLock:checked", "background", "#fcecef", "#3a181e");
        // This is the tab bar the main window makes for tabbed docks, a direct child of the
        // window. The plain QTabBar::tab rule in the next row is a separate entry with its own
        // declarations.
        row(main, "QMainWindow > QTabBar::tab", "padding", "8px 16px", "8px 16px");
        row(main, "QTabBar::tab", "color", "#69778e", "#a1a9b8");
        row(main, "QTabBar#workspaceTabs::tab", "padding", "12px 8px", "12px 8px");
        row(main, "QTabWidget::pane", "border-radius", "4px", "4px");
        row(main, "QPushButton", "padding", "7px 12px", "7px 12px");
        row(main, "QPushButton#replayLoadCancel", "min-height", "22px", "22px");
        row(main, "QPushButton#primaryAction", "border", "1px solid #eaf0ff", "1px solid #f59e0b");
        row(main, "QPushButton#primaryAction:hover", "background", "#424752", "#f59e0b");
        // The light hover's dark fill takes white text: blue would read at
        // 1.8 : 1.
        row(main, "QPushButton#primaryAction:hover", "color", "#ffffff", "#111317");
        row(main, "QPushButton#recordAction:hover", "background", "#244dc0", "#e11d48");
        row(main, "QPushButton#freezeDisplay:checked", "color", "#0369a1", "#38bdf8");
        row(main, "QPushButton#excitationPreheat:checked", "color", "#b45309", "#fbbf24");
        row(main, "QDialog QPushButton:default", "background", "#2f61e8", "#f59e0b");
        row(main, "QPushButton[taskTab=\"true\"]", "border-radius", "6px", "6px");
        row(main, "QComboBox", "min-width", "90px", "90px");
        row(main, "QComboBox::drop-down", "width", "28px", "28px");
        row(main, "QSpinBox::up-button", "width", "28px", "28px");
        row(main, "QComboBox QAbstractItemView::item", "min-height", "28px", "28px");
        row(main, "QWidget[durationEdit=\"true\"] QSpinBox", "padding", "0px 26px 0px 8px", "0px 26px 0px 8px");
        row(main, "QTableWidget#acquisitionTaskChannels QDoubleSpinBox", "margin", "0px", "0px");
        row(main, "QTableView#configTable QComboBox::drop-down", "width", "22px", "22px");
        row(main, "QCheckBox", "spacing", "8px", "8px");
        row(main, "QCheckBox::indicator", "width", "14px", "14px");
        row(main, "QTableView", "gridline-color", "#e5ebf3", "#232730");
        row(main, "QHeaderView::section", "padding", "9px", "9px");
        row(main, "QTableView::item", "padding", "6px", "6px");
        row(main, "QTableView#valuesTable", "border-bottom-left-radius", "12px", "12px");
        row(main, "QTableWidget#numericEditorTable", "border", "1px solid #e1e8f1", "1px solid #2c313c");
        row(main, "QTreeWidget::item:selected", "background", "#223a60", "#2a251b");
        row(main, "QTreeWidget#deviceTree QScrollBar::handle:vertical", "min-height", "30px", "30px");
        row(main, "QWidget#deviceSidebar", "background", "#14223b", "#14171c");
        row(main, "QLabel#sidebarSampleGroup", "padding", "18px 12px", "18px 12px");
        row(main, "QLabel#sidebarChannelHeading", "font-size", "20px", "20px");
        row(main, "QWidget#sidebarStatusCard", "border-radius", "8px", "8px");
        row(main, "QLabel#statusPageNumber", "font-size", "11px", "11px");
        row(main, "QToolButton[deviceStatusArrow=\"true\"]", "font-size", "17px", "17px");
        row(main, "QWidget#propertiesPanel", "border-radius", "12px", "12px");
        row(main, "QLabel#inspectorCaption", "font-size", "12px", "12px");
        row(main, "QPushButton#editInspectorChannel", "background", "#eaf0ff", "#332611");
        row(main, "QMainWindow::separator", "width", "6px", "6px");
        row(main, "QDockWidget::title", "border-left", "3px solid #2f61e8", "3px solid #f59e0b");
        row(main, "QGroupBox", "border-radius", "12px", "12px");
        row(main, "QScrollArea#calibrationScrollArea", "border", "none", "none");
        row(main, "QStatusBar", "color", "#5f6c80", "#8b93a1");
        row(main, "QScrollBar::handle", "border-radius", "6px", "6px");
        row(main, "QSlider::handle:horizontal", "width", "12px", "12px");
        row(main, "QProgressBar#replayLoadProgress::chunk", "border-radius", "3px", "3px");
        const char* picker = "dateTimePicker";
        row(picker, "QFrame#dateTimePickerPopup", "border-radius", "8px", "8px");
        row(picker, "QFrame#dateTimePickerPopup QCalendarWidget QAbstractItemView", "color", "#17253d", "#f3f4f6");
        row(picker, "QFrame#dateTimePickerPopup QPushButton#dateTimeConfirm:hover", "background", "#244dc0",
            "#d97706");
        row("spectrum", "QFrame#liveSpectrumPanel", "border-radius", "12px", "12px");
    }
    void listedRulesArePresent() {
        QFETCH(QString, builder);
        QFETCH(QString, selector);
        QFETCH(QString, property);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        // One row checks both themes. A missing rule comes back as an empty string and fails
        // against the expected value, so no separate check for presence is needed.
        QCOMPARE(ruleValue(builtSheet(builder, Theme::Light), selector, property), light);
        QCOMPARE(ruleValue(builtSheet(builder, Theme::Dark), selector, property), dark);
    }

    // A button reads at rest and under the pointer: its text on its fill.
    void actionButtonsRead_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hovered");
        // Two themes, five names and two pointer positions give 20 rows, so a failure names the
        // exact button and state.
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const char* name : {"primaryAction", "recordAction", "connectVmt620", "settingsButton", "apply"}) {
                for (const bool hovered : {false, true}) {
                    QTest::addRow("%s, %s%s", theme == Theme::Dark ? "dark" : "light", name,
                                  hovered ? ", hovered" : "")
                        << theme << QString::fromLatin1(name) << hovered;
                }
            }
        }
    }
    void actionButtonsRead() {
        QFETCH(Theme, theme);
        QFETCH(QString, button);
        QFETCH(bool, hovered);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        auto* pushButton = new QPushButton(QStringLiteral("开始采集"));
        pushButton->setObjectName(button);
        layout->addWidget(pushButton);
        // A neutral spot inside the window where the pointer can rest without touching the button.
        // Its fixed size makes sure there is something to aim at.
        auto* elsewhere = new QWidget;
        elsewhere->setFixedSize(80, 40);
        layout->addWidget(elsewhere);
        window.setCentralWidget(row);
        window.resize(260, 56);
        window.move(40, 40);
        // The pointer starts off the window: a button shown under it would
        // count as hovered.
        QCursor::setPos(window.geometry().bottomRight() + QPoint(100, 100));
        window.show();
        // Pointer tracking and the reading of the window need it to be really on screen, so the
        // test waits here and does not just carry on after show().
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Off the button, then onto it when hovered, so the button sees the
        // pointer leave and enter.
        QTest::mouseMove(elsewhere, elsewhere->rect().center());
        if (hovered) {
            QTest::mouseMove(pushButton, pushButton->rect().center());
        }
        QCoreApplication::processEvents();
        // Confirms the setup before anything is judged. Without it, a row meant for the hover look
        // could pass by reading the resting look.
        QCOMPARE(pushButton->underMouse(), hovered);
        const QStringList problems = testsupport::lowContrastTexts(window, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The tab bar's tab texts, the current one and the others, read on
    // their tabs.
    void tabTextsRead_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    void tabTextsRead() {
        QFETCH(Theme, theme);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        auto* tabs = new QTabWidget;
        tabs->addTab(new QWidget, QStringLiteral("通道配置"));
        tabs->addTab(new QWidget, QStringLiteral("标定"));
        window.setCentralWidget(tabs);
        window.resize(320, 160);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The point lies outside the window, above and to the left, so no tab is under the pointer
        // and the tabs are read in their resting look.
        QTest::mouseMove(&window, QPoint(-20, -20));
        QCoreApplication::processEvents();
        const QTabBar* bar = tabs->tabBar();
        std::vector<testsupport::TextArea> texts;
        for (int tab = 0; tab < bar->count(); ++tab) {
            const QRect rect = bar->tabRect(tab);
            // The tabs are painted by the bar and are not widgets of their own, so their texts and
            // places are handed over explicitly. tabRect is in the bar's coordinates; mapTo moves
            // its corner into the window's, and the size stays the same.
            texts.push_back({bar->tabText(tab), QRect(bar->mapTo(&window, rect.topLeft()), rect.size())});
        }
        const QStringList problems = testsupport::lowContrastTexts(window, texts);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void everyNamedImageIsAResource() {
        // Captures what stands between the parentheses, up to the first closing one. Quotes would
        // be captured too and would fail the prefix check below, so the sheets have to write their
        // paths unquoted.
        static const QRegularExpression url(QStringLiteral(R"(url\(([^)]*)\))"));
        std::set<QString> images;
        for (const QString& sheet : allSheets()) {
            auto matches = url.globalMatch(sheet);
            while (matches.hasNext()) {
                images.insert(matches.next().captured(1));
            }
        }
        // The check marks and the up and down arrows, each plain, dark,
        // disabled and dark disabled.
        QCOMPARE(images.size(), std::size_t{10});
        for (const QString& image : images) {
            QVERIFY2(image.startsWith(QLatin1String(":/ui/")), qPrintable(image));
            // A QImage is null when its file is missing or cannot be decoded, so this checks that
            // the resource is built in and readable, and not merely that the path looks right.
            QVERIFY2(!QImage(image).isNull(), qPrintable(image));
        }
    }

    void numericCardSheetSelectsOnlyItsCard_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("card");
        QTest::newRow("light") << Theme::Light << QColor(QStringLiteral("#ffffff"));
        QTest::newRow("dark") << Theme::Dark << QColor(QStringLiteral("#191c22"));
    }
    void numericCardSheetSelectsOnlyItsCard() {
        QFETCH(Theme, theme);
        QFETCH(QColor, card);
        QPalette palette;
        // A mid grey that differs from both expected card colours, so that an unstyled frame
        // cannot be mistaken for a styled one.
        palette.setColor(QPalette::Window, QColor(QStringLiteral("#808080")));
        for (int index : {3, 4}) {
            QFrame frame;
            frame.setObjectName(QStringLiteral("numericCard_%1").arg(index));
            frame.setPalette(palette);
            // Both frames get the sheet for card 3. The frame numericCard_3 must show the card
            // colour, while numericCard_4 must keep the grey of its palette, which shows that the
            // selector names one card and not a prefix.
            frame.setStyleSheet(numericCardStyleSheet(3, theme));
            frame.resize(80, 60);
            const QColor centre = pixelAtCentre(frame);
            if (index == 3) {
                QCOMPARE(centre, card);
            } else {
                QCOMPARE(centre, palette.color(QPalette::Window));
            }
        }
    }

    void calibrationCardFillsEveryPlaceholder() {
        for (Theme theme : {Theme::Light, Theme::Dark}) {
            const QString sheet = calibrationCardStyleSheet(QStringLiteral("multipointCard"), theme);
            QVERIFY(!sheet.contains(QLatin1String("%1")));
            // The card's name has to turn up at four places in the sheet. The count catches a
            // selector that was left without the name, and it must be adjusted when a rule for the
            // card is added or removed.
            QCOMPARE(sheet.count(QLatin1String("QWidget#multipointCard")), 4);
        }
    }

    void sidebarTitleBarOnlyForTheDevicesDock_data() {
        QTest::addColumn<QString>("dock");
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QString>("bar");
        QTest::newRow("devices, light") << "devicesDock" << Theme::Light << "#14223b";
        QTest::newRow("devices, dark") << "devicesDock" << Theme::Dark << "#14171c";
        QTest::newRow("other, light") << "channelDock" << Theme::Light << "#f2f5fa";
        QTest::newRow("other, dark") << "channelDock" << Theme::Dark << "#111317";
        // The dock's name is matched with regard to case: this spelling gets the general title bar
        // colour and not the sidebar's.
        QTest::newRow("name differs in case") << "DevicesDock" << Theme::Light << "#f2f5fa";
        QTest::newRow("no name") << "" << Theme::Dark << "#111317";
    }
    void sidebarTitleBarOnlyForTheDevicesDock() {
        QFETCH(QString, dock);
        QFETCH(Theme, theme);
        QFETCH(QString, bar);
        QWidget titleBar;
        // The sheet selects the bar by this name whichever dock it is for; the dock's name only
        // decides which colours the builder puts in.
        titleBar.setObjectName(QStringLiteral("panelTitleBar"));
        titleBar.setAttribute(Qt::WA_StyledBackground);
        titleBar.setStyleSheet(panelTitleBarStyleSheetForDock(dock, theme));
        titleBar.resize(120, 30);
        QCOMPARE(pixelAtCentre(titleBar), QColor(bar));
    }

    // The check images are found and drawn: a checked box under the main
    // window sheet shows the white mark on the accent fill.
    void checkedBoxShowsTheMarkOnTheAccent_data() {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QColor>("accent");
        QTest::newRow("light") << Theme::Light << QColor(QStringLiteral("#2f61e8"));
        QTest::newRow("dark") << Theme::Dark << QColor(QStringLiteral("#f59e0b"));
    }
    void checkedBoxShowsTheMarkOnTheAccent() {
        QFETCH(Theme, theme);
        QFETCH(QColor, accent);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        auto* box = new QCheckBox;
        box->setChecked(true);
        window.setCentralWidget(box);
        window.resize(60, 40);
        window.show();
        const QImage image = box->grab().toImage();
        int accentPixels = 0;
        // Pixels count only if they have exactly the accent colour or exactly white, so blended
        // edges of the mark are ignored. The limits below are therefore set low: they show that
        // both fill and mark were drawn, not how large they are. The mark would be missing if its
        // image could not be loaded.
        int whitePixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                accentPixels += colour == accent ? 1 : 0;
                whitePixels += colour == QColor(Qt::white) ? 1 : 0;
            }
        }
        QVERIFY2(accentPixels > 20, qPrintable(QString::number(accentPixels)));
        QVERIFY2(whitePixels > 3, qPrintable(QString::number(whitePixels)));
    }

    // Each row shows one form of token. A dollar sign with a name is looked up per theme, and
    // $(a|b) gives a in the light theme and b in the dark one. The sides may hold names
    // themselves: $($text|$window) becomes $text and then #17253d in light, $window and then
    // #111317 in dark.
    void tokensResolvePerTheme_data() {
        QTest::addColumn<QString>("styleTemplate");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("role") << "color: $accent;" << "color: #2f61e8;" << "color: #f59e0b;";
        QTest::newRow("pair of literals") << "$(#fff|#000)" << "#fff" << "#000";
        QTest::newRow("pair naming roles") << "$($text|$window)" << "#17253d" << "#111317";
        // A side may be left empty, so that a declaration exists in one theme only. The bar is
        // still required, as the malformed rows further down show.
        QTest::newRow("empty side") << "a{$(|x: 1;)}" << "a{}" << "a{x: 1;}";
        QTest::newRow("image") << "url($arrowDown)" << "url(:/ui/arrow-down.png)" << "url(:/ui/arrow-down-dark.png)";
    }
    void tokensResolvePerTheme() {
        QFETCH(QString, styleTemplate);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QCOMPARE(resolveStyleTokens(styleTemplate, Theme::Light), light);
        QCOMPARE(resolveStyleTokens(styleTemplate, Theme::Dark), dark);
    }

    // A mistake in a template has to stop with an exception and not slip into the sheet as text Qt
    // might quietly ignore. The misspelt role in the first row is deliberate.
    void malformedTemplatesThrow_data() {
        QTest::addColumn<QString>("styleTemplate");
        QTest::newRow("unknown role") << "color: $accnt;";
        QTest::newRow("lone dollar") << "color: $;";
        QTest::newRow("unclosed pair") << "$(#fff|#000";
        QTest::newRow("pair without bar") << "$(#fff)";
    }
    void malformedTemplatesThrow() {
        QFETCH(QString, styleTemplate);
        // Exceptions derived from std::logic_error are accepted as well. One theme is enough here,
        // since the rows are about the form of the template and not about its colours.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, resolveStyleTokens(styleTemplate, Theme::Light));
    }
};

// Creates the application object that widgets need and runs the slots above. The moc file included
// below is required because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_MAIN(StyleSheetsTest)
#include "test_style_sheets.moc"
