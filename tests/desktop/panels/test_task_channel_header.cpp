// The task channel header: its select-all box and heading sit where the
// column-0 cells draw their check box and text, the information mark of the
// auto-zero column appears only when it fits, and dividers follow every
// visible section but the last.
#include "desktop/panels/task_channel_header.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest>

using namespace tovrin::desktop;

namespace {

// Compared for exact equality with grabbed pixels, so a line that is blended or drawn in another
// colour does not count as a divider.
const QColor kLightDivider(QStringLiteral("#c8d2df"));

// Opens the option the table's cells are drawn from.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
    using QStyledItemDelegate::QStyledItemDelegate;
};

class ChannelTable : public QTableWidget {
public:
    ChannelTable() : QTableWidget(2, 5) {
        // A view does not take ownership of its delegate, so the table is also made its parent.
        // cellElement casts the delegate back to this type.
        setItemDelegate(new CellDelegate(this));
        setHorizontalHeaderLabels({QString(), QStringLiteral("Rate"), QStringLiteral("Unit"), QStringLiteral("Zero"),
                                   QStringLiteral("Hold")});
        for (int row = 0; row < rowCount(); ++row) {
            // The heading reads the same text, so the first ink found in the header and in a cell
            // belongs to the same glyph and their columns can be compared.
            auto* item = new QTableWidgetItem(QStringLiteral("通道"));
            // Without a check state the item has no check box, and cellElement would have no
            // indicator rectangle to report.
            item->setCheckState(Qt::Unchecked);
            setItem(row, 0, item);
        }
        header = &installTaskChannelHeader(*this);
        setColumnWidth(0, 160);
        resize(900, 200);
    }

    // Where the style draws cell (row, 0)'s check box and text, in viewport
    // coordinates.
    QRect cellElement(int row, QStyle::SubElement element) const {
        QStyleOptionViewItem option;
        // The view's defaults come first, then the cell's rectangle, then the item's text and
        // check state from the delegate. The style needs all three to place the box and the text.
        initViewItemOption(&option);
        option.rect = visualRect(model()->index(row, 0));
        static_cast<CellDelegate*>(itemDelegate())->initStyleOption(&option, model()->index(row, 0));
        return style()->subElementRect(element, &option, this);
    }

    TaskChannelHeader* header = nullptr;
};

// Leftmost column at or right of fromX holding a dark (text) pixel in rows
// top…bottom; -1 when there is none.
int firstInkColumn(const QImage& image, int fromX, int toX, int top, int bottom) {
    // Columns form the outer loop, so the first hit is the leftmost one whatever its row. Both
    // ranges include their ends.
    for (int x = fromX; x <= toX; ++x) {
        for (int y = top; y <= bottom; ++y) {
            // The light divider has a gray value of 208, far above this limit, so it is not taken
            // for text.
            if (qGray(image.pixel(x, y)) < 110) {
                return x;
            }
        }
    }
    return -1;
}

// Pixels noticeably bluer than red: the slate information mark (and the
// divider, which callers leave out).
int bluishPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // For the light divider the difference is 223 - 200 = 23, which passes the limit of
            // 20.
            count += qBlue(p) - qRed(p) >= 20 ? 1 : 0;
        }
    }
    return count;
}

// In viewport coordinates, so it can index a grab of the header's viewport directly. right() is
// the section's own last pixel column, where the divider is looked for.
QRect sectionRect(const QHeaderView& header, int logical) {
    return QRect(header.sectionViewportPosition(logical), 0, header.sectionSize(logical), header.viewport()->height());
}

} // namespace

// QtTest runs each private slot as a test and takes its rows from the slot of the same name ending
// in _data, so such a pair must be renamed together. Each test builds its own table, and no state
// passes between them.
class TaskChannelHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void clickAtTheCellsCheckPositionTogglesSelectAll() {
        ChannelTable table;
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QRect cellCheck = table.cellElement(0, QStyle::SE_ItemViewItemCheckIndicator);
        const QPoint point(cellCheck.center().x(), table.header->viewport()->height() / 2);
        QWidget* target = table.header->viewport()->childAt(point);
        // Ends the test unless the box itself lies at the point, before the click below makes use
        // of target.
        QCOMPARE(target, table.header->selectAllBox());
        QVERIFY(!table.header->selectAllBox()->isChecked());
        // mouseClick expects a position in the clicked widget's own coordinates, hence the mapping
        // from the viewport.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(table.header->viewport(), point));
        QVERIFY(table.header->selectAllBox()->isChecked());
        // Only the horizontal extent is compared: vertical positions count from the header on one
        // side and from the cells on the other.
        QCOMPARE(table.header->selectAllBox()->geometry().left(), cellCheck.left());
        QCOMPARE(table.header->selectAllBox()->geometry().width(), cellCheck.width());
    }

    void headingStartsWhereTheCellTextStarts() {
        ChannelTable table;
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QImage header = table.header->viewport()->grab().toImage();
        const QImage cells = table.viewport()->grab().toImage();
        const QRect check = table.cellElement(0, QStyle::SE_ItemViewItemCheckIndicator);
        const QRect cell = table.visualRect(table.model()->index(0, 0));
        // Starts past the check box, whose frame could otherwise be found as the first ink.
        const int from = check.right() + 2;
        // Two rows are left out at the top and bottom, here and for the cell, to keep edge lines
        // out of the search.
        const int headingInk = firstInkColumn(header, from, cell.right() - 1, 2, header.height() - 3);
        const int cellInk = firstInkColumn(cells, from, cell.right() - 1, cell.top() + 2, cell.bottom() - 2);
        // If neither search found ink, both would be -1 and the difference of 0 would pass below.
        QVERIFY(headingInk > 0 && cellInk > 0);
        // One pixel of difference is accepted: 31 against 32 passes, 31 against 33 fails and
        // prints both.
        QVERIFY2(std::abs(headingInk - cellInk) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(headingInk).arg(cellInk)));
    }

    void informationMarkOnlyWhenItFits_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("mark");
        QTest::newRow("wide") << 220 << true;
        QTest::newRow("narrow") << 50 << false;
    }
    void informationMarkOnlyWhenItFits() {
        QFETCH(int, width);
        QFETCH(bool, mark);
        ChannelTable table;
        table.setColumnWidth(TaskChannelHeader::kAutoZeroSection, width);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QImage image = table.header->viewport()->grab().toImage();
        // Drops the last two columns, and with them the divider, which bluishPixels would count.
        const QRect section = sectionRect(*table.header, TaskChannelHeader::kAutoZeroSection).adjusted(0, 0, -2, 0);
        const int bluish = bluishPixels(image, section);
        // A mark must give at least 11 bluish pixels, while its absence allows not even one.
        QVERIFY2(mark ? bluish > 10 : bluish == 0, qPrintable(QString::number(bluish)));
    }

    void dividersFollowAllButTheLastVisibleSection_data() {
        QTest::addColumn<int>("hidden"); // -1: none
        QTest::addColumn<int>("lastVisible");
        QTest::newRow("all shown") << -1 << 4;
        QTest::newRow("last section hidden") << 4 << 3;
        QTest::newRow("middle section hidden") << 2 << 4;
    }
    void dividersFollowAllButTheLastVisibleSection() {
        QFETCH(int, hidden);
        QFETCH(int, lastVisible);
        ChannelTable table;
        if (hidden >= 0) {
            table.setColumnHidden(hidden, true);
        }
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QImage image = table.header->viewport()->grab().toImage();
        for (int logical = 0; logical < table.columnCount(); ++logical) {
            // A hidden section has size 0, so its right() would be the column before it and the
            // test would read the neighbour's divider.
            if (logical == hidden) {
                continue;
            }
            const QRect rect = sectionRect(*table.header, logical);
            // In a header 30 px high this is row 14, and the samples lie at rows 6, 14 and 22, so
            // a single matching pixel is not enough.
            const int mid = (rect.top() + rect.bottom()) / 2;
            const bool divider = image.pixelColor(rect.right(), mid) == kLightDivider &&
                                 image.pixelColor(rect.right(), mid - 8) == kLightDivider &&
                                 image.pixelColor(rect.right(), mid + 8) == kLightDivider;
            // Fails both ways: for a missing divider and for one after the last visible section.
            QVERIFY2(divider == (logical != lastVisible), qPrintable(QString::number(logical)));
        }
    }

    void overlayFollowsSectionZero() {
        ChannelTable table;
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Resized only once the table is shown, and no events are processed before the checks, so
        // the overlay has to follow at once.
        table.setColumnWidth(0, 240);
        const QRect text = table.cellElement(0, QStyle::SE_ItemViewItemText);
        // Out of reach for a heading still confined to the earlier width of 160.
        QVERIFY(table.header->heading()->geometry().right() > 200);
        QVERIFY(table.header->heading()->geometry().right() <= text.right());
        QCOMPARE(table.header->heading()->height(), table.header->viewport()->height());
        QCOMPARE(table.header->heading()->text(), QStringLiteral("通道"));
        QCOMPARE(table.header->selectAllBox()->objectName(), QStringLiteral("selectAllAcquisitionTaskChannels"));
    }
};

// Supplies main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TaskChannelHeaderTest)
#include "test_task_channel_header.moc"
