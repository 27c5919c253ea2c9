// The shared table widgets: the header's dividers, the item delegate's
// editor placement, status marks, colour dots and selected colours, and the
// flow layout's wrapping.
#include "desktop/displays/curve_palette.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/divided_table_header.h"
#include "desktop/panels/flow_layout.h"
#include "desktop/panels/table_item_delegate.h"
#include "tests/support/contrast_check.h"

#include <QFormLayout>
#include <QMainWindow>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Opens the option the cells are drawn from.
class OpenDelegate : public TableItemDelegate {
public:
    using TableItemDelegate::initStyleOption;
    using TableItemDelegate::TableItemDelegate;
};

// Makes the protected initViewItemOption() callable, so that Table::option() starts from the
// view's own font, palette and state instead of a blank option.
class View : public QTableView {
public:
    using QTableView::initViewItemOption;
};

// The id doubles as the key used by runningSnapshot(), setExportableChannels() and the
// "curveColors" property, so its "dev/ai<k>" form must stay the same in all of them.
ChannelDescriptor channel(int k) {
    ChannelDescriptor result;
    result.id = "dev/ai" + std::to_string(k);
    result.name = "AI" + std::to_string(k);
    result.deviceName = "VMT620";
    return result;
}

// Numbers the channels from 0, so row k of a table holds "dev/ai<k>".
std::vector<ChannelDescriptor> channels(int count) {
    std::vector<ChannelDescriptor> list;
    for (int k = 0; k < count; ++k) {
        list.push_back(channel(k));
    }
    return list;
}

// A running acquisition: row 0 acquires normally, row 1 is over range.
AcquisitionSnapshot runningSnapshot() {
    AcquisitionSnapshot snapshot;
    snapshot.running = true;
    ChannelLiveStatus normal;
    normal.id = "dev/ai0";
    normal.samples = 100;
    normal.lastValue = 1.5;
    // Copied after the samples and the value are set, so the two channels differ only in id and
    // flags, and a difference in how their rows look comes from the over-range flag.
    ChannelLiveStatus over = normal;
    over.id = "dev/ai1";
    over.flags = SampleFlags::overRange;
    snapshot.channels = {normal, over};
    return snapshot;
}

// A channel table as the main window sets it up.
struct Table {
    // The object name decides how the delegate treats the cells: the tests expect marks and dots
    // under "valuesTable" and none under "configTable".
    explicit Table(const QString& name, int rows = 3) {
        view.setObjectName(name);
        model.resetChannels(channels(rows), false, false);
        view.setModel(&model);
        delegate = new OpenDelegate(&view);
        view.setItemDelegate(delegate);
        view.resize(900, 420);
    }
    // Follows the order of a real paint: the view's defaults, the cell's rectangle, then the
    // delegate. The selected state is not filled in, so a test that needs it has to add it to the
    // result.
    QStyleOptionViewItem option(int row, int column) {
        QStyleOptionViewItem result;
        view.initViewItemOption(&result);
        const QModelIndex index = model.index(row, column);
        result.rect = view.visualRect(index);
        delegate->initStyleOption(&result, index);
        return result;
    }
    // Declared before the view, so it is destroyed after it and the view does not outlive its
    // model.
    ChannelModel model;
    View view;
    OpenDelegate* delegate = nullptr;
};

// The colour of the dot's centre in a cell option's icon.
QColor dotColour(const QStyleOptionViewItem& option) {
    // Measured from the right edge because a widened icon carries its extra space on the left of
    // the dot. In a 14 px icon the sampled point is (7, 7).
    const QImage image = option.icon.pixmap(option.decorationSize).toImage();
    return QColor(image.pixel(image.width() - 7, 7));
}

// Leftmost column of the cell holding a pixel close to colour; -1 if none.
int leftmostPixelOf(const QImage& image, const QRect& area, const QColor& colour) {
    // Keeps the scan inside the image when a cell reaches past the grabbed area. The outer loop
    // runs over x, so the first hit is the leftmost one.
    const QRect cell = area.intersected(image.rect());
    for (int x = cell.left(); x <= cell.right(); ++x) {
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            const QColor pixel(image.pixel(x, y));
            // The summed difference of the three channels leaves room for smoothed edges yet keeps
            // the two reds of these tests apart: #c8102e and #bf2026 differ by 9 + 16 + 8 = 33,
            // which is no match.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) < 24) {
                return x;
            }
        }
    }
    return -1;
}

// A widget with a known size hint, 80 px wide and as high as asked, so that expected positions can
// be worked out by hand.
class HintWidget : public QWidget {
public:
    explicit HintWidget(int height) : height_(height) {}
    QSize sizeHint() const override { return {80, height_}; }

private:
    int height_;
};

// A flow layout on its own host widget with items of the given sizes.
struct Flow {
    Flow(const QList<QSize>& sizes, const QMargins& margins) {
        layout = new FlowLayout(&host, 5, 6);
        layout->setContentsMargins(margins);
        for (const QSize& size : sizes) {
            layout->addItem(new QSpacerItem(size.width(), size.height(), QSizePolicy::Fixed, QSizePolicy::Fixed));
        }
    }
    // Lays out without showing the host and returns where the last item landed. Needs at least one
    // item, as itemAt(-1) is null.
    QRect place(const QRect& rect) {
        layout->setGeometry(rect);
        return layout->itemAt(layout->count() - 1)->geometry();
    }
    QWidget host;
    FlowLayout* layout = nullptr;
};

} // namespace

// The tests work at three levels: they read the style option the delegate fills in, they look at
// pixels of a shown widget, or they call the flow layout directly with a rectangle and compare
// geometries. Table and Flow build a fresh fixture for each data row, so the theme is what carries
// over between them, and cleanup() resets it.
class TableWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // Points QStandardPaths at its test locations, so that files found through it are not the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { setTheme(Theme::Light, false); }

    // Sampled on the rendered header: where the 17 px divider appears.
    void headerDividers_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("hidden"); // -1: none
        QTest::addColumn<QList<int>>("divided");
        QTest::addColumn<QList<int>>("undivided");
        QTest::newRow("all shown") << false << -1 << QList<int>{0, 1, 2} << QList<int>{3};
        // With column 2 hidden, column 1 borders on column 3 and keeps its divider; only the last
        // shown column goes without.
        QTest::newRow("middle hidden") << false << 2 << QList<int>{0, 1} << QList<int>{3};
        // Column 2 is now the last one shown, so it loses the divider it has in the first row.
        QTest::newRow("last hidden") << true << 3 << QList<int>{0, 1} << QList<int>{2};
        QTest::newRow("dark") << true << -1 << QList<int>{0, 1, 2} << QList<int>{3};
    }
    void headerDividers() {
        QFETCH(bool, dark);
        QFETCH(int, hidden);
        QFETCH(QList<int>, divided);
        QFETCH(QList<int>, undivided);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        const QColor divider(dark ? QStringLiteral("#3b4354") : QStringLiteral("#c8d2df"));
        QStandardItemModel model(2, 4);
        model.setHorizontalHeaderLabels({"A", "B", "C", "D"});
        QTableView table;
        auto* header = new DividedTableHeader(&table);
        table.setHorizontalHeader(header);
        table.setModel(&model);
        // Leaves room for the samples above and below the divider. At 34 px the middle is 33 / 2 =
        // 16, the divider covers y 8 to 24, and y 7 and 25 must show another colour.
        header->setMinimumHeight(34);
        // Comes after setModel(), since the header has no sections to hide before that.
        if (hidden >= 0) {
            table.setColumnHidden(hidden, true);
        }
        table.resize(600, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QImage image = header->viewport()->grab().toImage();
        const int mid = (image.height() - 1) / 2;
        for (const int logical : divided) {
            // The last pixel column of the section: one that starts at 100 and is 100 wide ends at
            // x = 199.
            const int x = header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1;
            for (int y = mid - 8; y <= mid + 8; ++y) {
                QCOMPARE(QColor(image.pixel(x, y)), divider);
            }
            QVERIFY(QColor(image.pixel(x, mid - 9)) != divider);
            QVERIFY(QColor(image.pixel(x, mid + 9)) != divider);
        }
        for (const int logical : undivided) {
            const int x = header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1;
            QVERIFY(QColor(image.pixel(x, mid)) != divider);
        }
    }

    void editorSitsInsetAndCentred_data() {
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<int>("hint");
        QTest::addColumn<QRect>("editor");
        // 6 px are left free on each side, so 200 becomes 188, and the 24 px hint is centred: 20 +
        // (40 - 24) / 2 = 28.
        QTest::newRow("tall cell") << QRect(10, 20, 200, 40) << 24 << QRect(16, 28, 188, 24);
        // At least 4 px stay free above and below, so the height is cut from the hint's 28 to 30 -
        // 8 = 22 and the editor starts at y = 4.
        QTest::newRow("cell shorter than hint + 8") << QRect(0, 0, 120, 30) << 28 << QRect(6, 4, 108, 22);
        // 37 - 21 leaves 16 px, 8 above and 8 below, so the editor starts at 108.
        QTest::newRow("odd heights") << QRect(0, 100, 50, 37) << 21 << QRect(6, 108, 38, 21);
    }
    void editorSitsInsetAndCentred() {
        QFETCH(QRect, cell);
        QFETCH(int, hint);
        QFETCH(QRect, editor);
        QTableView view;
        TableItemDelegate delegate(&view);
        HintWidget widget(hint);
        QStyleOptionViewItem option;
        option.rect = cell;
        // The empty index shows that the placement depends on the cell's rectangle and the
        // editor's size hint alone.
        delegate.updateEditorGeometry(&widget, option, QModelIndex());
        QCOMPARE(widget.geometry(), editor);
    }

    void acquiringMark_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("marked");
        // Column 10 holds the status and column 9 the value. Only the status of a normally
        // acquiring row in the values table is marked; each later row of the data but the dark one
        // changes one of these conditions.
        QTest::newRow("status cell, light") << "valuesTable" << 0 << 10 << false << true;
        QTest::newRow("status cell, dark") << "valuesTable" << 0 << 10 << true << true;
        QTest::newRow("over-range row") << "valuesTable" << 1 << 10 << false << false;
        QTest::newRow("value cell") << "valuesTable" << 0 << 9 << false << false;
        QTest::newRow("configuration table") << "configTable" << 0 << 10 << false << false;
    }
    void acquiringMark() {
        QFETCH(QString, table);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, dark);
        QFETCH(bool, marked);
        setTheme(dark ? Theme::Dark : Theme::Light, false);
        Table values(table);
        values.model.updateValues(runningSnapshot(), false);
        const QString text = values.model.index(row, column).data().toString();
        const QStyleOptionViewItem option = values.option(row, column);
        // The mark is added to the drawn text only; the model's own text, read just above, stays
        // without it.
        QCOMPARE(option.text, marked ? QStringLiteral("● ") + text : text);
        const QColor green(dark ? QStringLiteral("#22c55e") : QStringLiteral("#1e7a5c"));
        // A cell can be drawn in any of these groups, and selected or not, so both text roles are
        // checked in each. Comparing with marked also makes sure that the unmarked cells are not
        // green.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(option.palette.color(group, QPalette::Text) == green, marked);
            QCOMPARE(option.palette.color(group, QPalette::HighlightedText) == green, marked);
        }
    }

    void overRangeRedSurvivesSelection() {
        Table values(QStringLiteral("valuesTable"));
        values.model.updateValues(runningSnapshot(), false);
        for (const int column : {9, 10}) {
            const QStyleOptionViewItem option = values.option(1, column);
            // Selected text is drawn with HighlightedText, from the Active group in the active
            // window and from Inactive elsewhere, so both must keep the red.
            QCOMPARE(option.palette.color(QPalette::Active, QPalette::HighlightedText), QColor("#bf2026"));
            QCOMPARE(option.palette.color(QPalette::Inactive, QPalette::HighlightedText), QColor("#bf2026"));
            QVERIFY(option.font.bold());
        }
        // The counter-check: a normal row's value must not be red, or the checks above would pass
        // for a delegate that reddens every row.
        QVERIFY(values.option(0, 9).palette.color(QPalette::HighlightedText) != QColor("#bf2026"));

        // Drawn selected: the value's text is still red.
        for (int column = 1; column < 9; ++column) {
            // Brings column 9 next to column 0, into the part of the view that the grab below
            // captures.
            values.view.setColumnHidden(column, true);
        }
        values.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&values.view));
        values.view.selectRow(1);
        const QImage image = values.view.viewport()->grab().toImage();
        const QRect cell = values.view.visualRect(values.model.index(1, 9));
        QVERIFY(leftmostPixelOf(image, cell, QColor("#bf2026")) >= 0);
    }

    // The marks, the over-range red and a selected row drawn with the main
    // window's sheet stand out from their cells in both themes.
    void statusTableIsReadable_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    void statusTableIsReadable() {
        QFETCH(Theme, theme);
        setTheme(theme, false);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        Table values(QStringLiteral("valuesTable"));
        values.model.updateValues(runningSnapshot(), false);
        values.view.setHorizontalHeader(new DividedTableHeader(&values.view));
        values.view.setParent(&window);
        window.setCentralWidget(&values.view);
        // Sized so that the measured columns can lie inside the window; a cell beyond its edge
        // would have no pixels to judge.
        window.resize(1300, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Row 0 carries the green mark, so the mark is measured on the selection colour, while the
        // over-range red of row 1 is measured on an ordinary row. Row 2 has no live status in the
        // snapshot.
        values.view.selectRow(0);
        std::vector<testsupport::TextArea> cells;
        for (int row = 0; row < values.model.rowCount(); ++row) {
            for (const int column : {0, 9, 10}) {
                const QRect cell = values.view.visualRect(values.model.index(row, column));
                // The cell's rectangle is in viewport coordinates and the check works on the whole
                // window, hence mapTo(). The 2 px trim keeps the cell's border out of the
                // measurement.
                cells.push_back({QStringLiteral("cell %1, %2").arg(row).arg(column),
                                 QRect(values.view.viewport()->mapTo(&window, cell.topLeft()), cell.size())
                                     .adjusted(2, 2, -2, -2)});
            }
        }
        const QStringList problems = testsupport::lowContrastTexts(window, cells);
        // The window owns its central widget, but this view is a member of values. It is taken
        // back before QVERIFY2, which returns at once on failure, so the ownership is right on
        // both ways out.
        window.takeCentralWidget();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Each of the eight curve colours' dots stands out from a selected row
    // by the contrast a graphic needs, drawn with the main window's sheet.
    void selectedDotsStandOut_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    void selectedDotsStandOut() {
        QFETCH(Theme, theme);
        setTheme(theme, false);
        QMainWindow window;
        window.setStyleSheet(mainWindowStyleSheet(theme));
        // Eight rows without assigned colours, so each row falls back to a different one of the
        // eight curve colours.
        Table values(QStringLiteral("valuesTable"), 8);
        // selectAll() needs a mode that allows more than one selected item.
        values.view.setSelectionMode(QAbstractItemView::MultiSelection);
        values.view.setParent(&window);
        window.setCentralWidget(&values.view);
        window.resize(1300, 520);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        values.view.selectAll();
        const QImage image = testsupport::renderWidget(window);
        QStringList faint;
        for (int row = 0; row < values.model.rowCount(); ++row) {
            // Used only to find the dot's place; the colours are taken from the rendered image.
            QStyleOptionViewItem option = values.option(row, 0);
            option.state |= QStyle::State_Selected;
            const QRect dot = values.view.style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &values.view);
            // The dot with a few pixels of the selected row around it.
            const QRect area(values.view.viewport()->mapTo(&window, dot.topLeft()), dot.size());
            // Widened by 3 px on each side because a contrast needs both colours in the area, the
            // dot and the row behind it.
            const double contrast = testsupport::textContrast(image, area.adjusted(-3, -3, 3, 3));
            // WCAG asks the same ratio of graphics as of large text, so that limit serves for the
            // dots. Faint rows are collected rather than stopping at the first, so one run names
            // them all.
            if (contrast < testsupport::kLargeTextContrast) {
                faint << QStringLiteral("row %1 dot %2: %3 : 1")
                             .arg(row)
                             .arg(defaultCurveColor(std::size_t(row)).name())
                             .arg(contrast, 0, 'f', 2);
            }
        }
        window.takeCentralWidget();
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
    }

    void readOnlyCellsShowNoFocus() {
        Table values(QStringLiteral("valuesTable"));
        QStyleOptionViewItem option;
        // Built by hand instead of through option(), because the focus flag must be set before the
        // delegate runs for its removal to be seen.
        values.view.initViewItemOption(&option);
        option.state |= QStyle::State_HasFocus;
        values.delegate->initStyleOption(&option, values.model.index(0, 9));
        QVERIFY(!option.state.testFlag(QStyle::State_HasFocus));
    }

    void dotColours_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("colour");
        QTest::newRow("assigned curve colour") << 0 << "#123456";
        QTest::newRow("row 1 falls back") << 1 << "#33846d";
        // The fallback colours repeat after eight rows: row 9 takes the colour of row 1, and row
        // 10 that of row 2.
        QTest::newRow("row 9 falls back") << 9 << "#33846d";
        QTest::newRow("row 10 falls back") << 10 << "#c8102e";
        // The assigned text "no colour" is not a colour, so row 2 shows its fallback, the same one
        // row 10 gets.
        QTest::newRow("unreadable colour falls back") << 2 << "#c8102e";
    }
    void dotColours() {
        QFETCH(int, row);
        QFETCH(QString, colour);
        // Twelve rows, because the data reaches row 10, past the end of the eight colours.
        Table values(QStringLiteral("valuesTable"), 12);
        values.view.setProperty("curveColors", QVariantMap{{"dev/ai0", "#123456"}, {"dev/ai2", "no colour"}});
        const QStyleOptionViewItem option = values.option(row, 0);
        QVERIFY(option.features.testFlag(QStyleOptionViewItem::HasDecoration));
        QCOMPARE(option.decorationSize, QSize(14, 14));
        QCOMPARE(dotColour(option), QColor(colour));

        Table config(QStringLiteral("configTable"));
        QVERIFY(!config.option(0, 0).features.testFlag(QStyleOptionViewItem::HasDecoration));
    }

    // In a replay table where only some rows have an export check box, the
    // dots of the other rows move right by the box's width, so every dot
    // and name starts at the same x.
    void dotsLineUpWithCheckBoxes() {
        Table values(QStringLiteral("valuesTable"));
        values.model.resetChannels(channels(3), true, false);
        values.model.setExportableChannels({"dev/ai0"});
        // Both rows get the same colour, so one search colour finds either dot and their x
        // positions can be compared.
        values.view.setProperty("curveColors", QVariantMap{{"dev/ai0", "#c8102e"}, {"dev/ai1", "#c8102e"}});
        values.view.setColumnWidth(0, 200);
        values.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&values.view));
        // The shift is made by widening the decoration: row 1 has no box, so its icon takes up the
        // box's width too, while row 0 keeps the plain 14 px.
        QVERIFY(values.option(1, 0).decorationSize.width() > 14);
        QCOMPARE(values.option(0, 0).decorationSize.width(), 14);
        const QImage image = values.view.viewport()->grab().toImage();
        const int checked = leftmostPixelOf(image, values.view.visualRect(values.model.index(0, 0)), QColor("#c8102e"));
        const int unchecked = leftmostPixelOf(image, values.view.visualRect(values.model.index(1, 0)), QColor("#c8102e"));
        // Guards the comparison below: if neither dot were found, both values would be -1 and
        // would compare equal.
        QVERIFY(checked > 0);
        QCOMPARE(unchecked, checked);

        Table live(QStringLiteral("valuesTable"));
        // Export channels alone do not widen the icon: this table was reset without the replay
        // setting, so it has no box to line up with.
        live.model.setExportableChannels({"dev/ai0"});
        QCOMPARE(live.option(1, 0).decorationSize.width(), 14);
    }

    // Items 40 and 55 wide, 5 px apart: they fill exactly 100 px.
    void wrapsOnlyPastTheRightEdge_data() {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("lastAt");
        // 40 + 5 + 55 = 100, so the second item starts at 45 and ends exactly at the edge.
        QTest::newRow("exact fit stays") << QList<QSize>{{40, 20}, {55, 20}} << 100 << QPoint(45, 0);
        // The second line starts below the first one's height plus the line spacing: 20 + 6 = 26.
        QTest::newRow("one pixel less wraps") << QList<QSize>{{40, 20}, {55, 20}} << 99 << QPoint(0, 26);
        // 45 + 55 exceeds 60, yet the item stays, because the line so far has no height and
        // breaking it would gain nothing.
        QTest::newRow("no wrap after a flat item") << QList<QSize>{{40, 0}, {55, 20}} << 60 << QPoint(45, 0);
        // The 200 px item starts its own line at 10 + 6 = 16, and the next item goes below it at
        // 16 + 12 + 6 = 34.
        QTest::newRow("oversized item alone") << QList<QSize>{{30, 10}, {200, 12}, {30, 10}} << 100 << QPoint(0, 34);
        // An item too wide for the rectangle does not leave an empty line above itself when it
        // comes first.
        QTest::newRow("oversized first item") << QList<QSize>{{200, 12}} << 100 << QPoint(0, 0);
    }
    void wrapsOnlyPastTheRightEdge() {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(QPoint, lastAt);
        Flow flow(sizes, QMargins());
        QCOMPARE(flow.place(QRect(0, 0, width, 200)).topLeft(), lastAt);
        // Margins and the rectangle's position move every item alike.
        Flow framed(sizes, QMargins(3, 4, 5, 6));
        // The left and right margins take 3 + 5 = 8 px, so the wider rectangle leaves the same
        // room for items. The shift is (10 + 3, 20 + 4) = (13, 24).
        QCOMPARE(framed.place(QRect(10, 20, width + 8, 200)).topLeft(), lastAt + QPoint(13, 24));
    }

    void heightForWidthIsThePlacedHeight_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("one line") << 400;
        // The margins leave 112 px: 40 + 5 + 55 = 100 fits, a further 35 does not, and 35 + 5 + 60
        // = 100 fills the second line. The height is 4 + 30 + 6 + 25 + 6 = 71.
        QTest::newRow("two lines") << 120;
        QTest::newRow("every item alone") << 50;
        QTest::newRow("narrower than any item") << 10;
    }
    void heightForWidthIsThePlacedHeight() {
        QFETCH(int, width);
        const QMargins margins(3, 4, 5, 6);
        Flow flow({{40, 20}, {55, 30}, {35, 10}, {60, 25}}, margins);
        flow.place(QRect(0, 0, width, 500));
        int bottom = 0;
        for (int i = 0; i < flow.layout->count(); ++i) {
            // QRect::bottom() is the last row inside the rectangle, hence the + 1. The maximum
            // runs over all items, as the last one need not reach lowest.
            bottom = std::max(bottom, flow.layout->itemAt(i)->geometry().bottom() + 1);
        }
        QVERIFY(flow.layout->hasHeightForWidth());
        QCOMPARE(flow.layout->heightForWidth(width), bottom + margins.bottom());
    }

    // A row of buttons asks for all its shown items on one line; a hidden
    // one leaves no gap, and a lower item sits on the middle of its line.
    void oneLineRowOfWidgets() {
        QWidget host;
        auto* layout = new FlowLayout(&host, 6, 6, FlowLayout::Asks::OneLine);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* tall = new HintWidget(36);
        auto* hidden = new HintWidget(30);
        auto* low = new HintWidget(20);
        for (QWidget* widget : {static_cast<QWidget*>(tall), static_cast<QWidget*>(hidden), static_cast<QWidget*>(low)}) {
            layout->addWidget(widget);
        }
        // The host is not shown here, so none of the three is on screen, but only an explicit
        // hide() makes a child count as hidden.
        hidden->hide();
        QCOMPARE(layout->sizeHint(), QSize(80 + 6 + 80, 36));
        // In this mode the minimum is the full line as well, so a parent layout is not invited to
        // squeeze the row into wrapping.
        QCOMPARE(layout->minimumSize(), layout->sizeHint());
        layout->setGeometry(QRect(0, 0, 166, 100));
        QCOMPARE(tall->geometry(), QRect(0, 0, 80, 36));
        // x is 80 + 6 = 86 with no gap for the hidden widget, and y is (36 - 20) / 2 = 8.
        QCOMPARE(low->geometry(), QRect(86, 8, 80, 20));
        // One pixel narrower: the lower item on a line of its own.
        QCOMPARE(layout->heightForWidth(165), 36 + 6 + 20);
        layout->setGeometry(QRect(0, 0, 165, 100));
        QCOMPARE(low->geometry(), QRect(0, 42, 80, 20));
    }

    // A form that keeps its fields at their size hints gives a flow that
    // prefers one line the room of that line where it has it, and, where it
    // has not, the height of the lines the flow breaks into: the row below
    // starts under the last of them.
    void formFieldPreferringOneLine_data() {
        QTest::addColumn<int>("formWidth");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("room for one line") << 260 << true;
        // The label's 50 px and the spacing of 10 px leave the field 60 px less than the form, so
        // 226 gives the flow exactly the 166 px of its line.
        QTest::newRow("exactly one line") << 166 + 60 << true;
        QTest::newRow("one pixel short") << 165 + 60 << false;
        QTest::newRow("the widest item") << 80 + 60 << false;
    }
    void formFieldPreferringOneLine() {
        QFETCH(int, formWidth);
        QFETCH(bool, oneLine);
        QWidget host;
        auto* form = new QFormLayout(&host);
        form->setContentsMargins(0, 0, 0, 0);
        form->setHorizontalSpacing(10);
        form->setVerticalSpacing(4);
        form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        // Created without a parent because addRow() puts it under the form, which then owns it.
        auto* flow = new FlowLayout(nullptr, 6, 6, FlowLayout::Asks::WidestPreferringOneLine);
        flow->setContentsMargins(0, 0, 0, 0);
        auto* first = new HintWidget(36);
        auto* second = new HintWidget(20);
        for (HintWidget* item : {first, second}) {
            item->setMinimumWidth(80); // as a button is no narrower than its text
            flow->addWidget(item);
        }
        auto* label = new QWidget;
        label->setFixedSize(50, 20);
        form->addRow(label, flow);
        QCOMPARE(flow->sizeHint(), QSize(80 + 6 + 80, 36));
        // Unlike the one-line mode, the minimum is only the widest item, so the form may make the
        // field narrower and let the flow break.
        QCOMPARE(flow->minimumSize().width(), 80);
        auto* below = new HintWidget(30);
        form->addRow(new QWidget, below);
        // Gives the form exactly the height it asks for at this width, so there is no spare room
        // that could hide a row placed too high.
        host.resize(formWidth, form->totalHeightForWidth(formWidth));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // On a shared line the lower item sits (36 - 20) / 2 = 8 px below the top of the first; on
        // a line of its own it is further down.
        QCOMPARE(second->y() == first->y() + 8, oneLine);
        // Takes the lower of the two items, since on one line it is the first that reaches further
        // down.
        QVERIFY2(below->y() >= std::max(first->geometry().bottom(), second->geometry().bottom()) + 1,
                 qPrintable(QStringLiteral("row below at %1, flow down to %2").arg(below->y()).arg(second->geometry().bottom())));
    }

    void sizesAndItemAccess() {
        Flow empty({}, QMargins(3, 4, 5, 6));
        // Without items the size is an invalid QSize of -1 by -1 grown by the margins: 8 - 1 = 7
        // and 10 - 1 = 9. heightForWidth() counts the margins alone and gives 10.
        QCOMPARE(empty.layout->sizeHint(), QSize(7, 9));
        QCOMPARE(empty.layout->minimumSize(), QSize(7, 9));
        QCOMPARE(empty.layout->heightForWidth(100), 10);
        Flow bare({}, QMargins());
        QCOMPARE(bare.layout->sizeHint(), QSize(-1, -1));

        Flow flow({{40, 20}, {55, 30}}, QMargins(1, 2, 3, 4));
        // By default the hint is the largest item plus the margins, not a whole line: 55 + 4 = 59
        // and 30 + 6 = 36.
        QCOMPARE(flow.layout->sizeHint(), QSize(59, 36));
        QCOMPARE(flow.layout->expandingDirections(), Qt::Orientations());
        QVERIFY(flow.layout->itemAt(-1) == nullptr);
        QVERIFY(flow.layout->itemAt(2) == nullptr);
        QVERIFY(flow.layout->takeAt(2) == nullptr);
        QVERIFY(flow.layout->takeAt(-1) == nullptr);
        // takeAt() hands the item to the caller, so it has to be deleted here. The items after it
        // move up, and index 0 is then the 55 px one.
        std::unique_ptr<QLayoutItem> first(flow.layout->takeAt(0));
        QCOMPARE(first->sizeHint(), QSize(40, 20));
        QCOMPARE(flow.layout->count(), 1);
        QCOMPARE(flow.layout->itemAt(0)->sizeHint(), QSize(55, 30));
    }
};

QTEST_MAIN(TableWidgetsTest)
#include "test_table_widgets.moc"
