// The tables' item delegate draws a focus frame only on a cell that can be
// edited.
#include "desktop/displays/item_delegate.h"

#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace tovrin::desktop;

namespace {

// Counts the focus frames the style is asked to draw.
class FocusFrameCounter : public QProxyStyle {
public:
    FocusFrameCounter() : QProxyStyle(QStringLiteral("Fusion")) {}
    // Counts the request and then passes it on, so painting itself is unchanged. The override is
    // const, which is why the counter is mutable.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) {
            ++focusFrames;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    mutable int focusFrames = 0;
};

} // namespace

// The delegate paints one cell into an image, and the verdict comes from the number of focus
// frames requested from the style, not from pixels.
class ItemDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void focusFrameOnlyOnEditableCells_data() {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("frames");
        QTest::newRow("read-only cell with focus") << false << true << 0;
        QTest::newRow("editable cell with focus") << true << true << 1;
        QTest::newRow("editable cell without focus") << true << false << 0;
    }
    void focusFrameOnlyOnEditableCells() {
        QFETCH(bool, editable);
        QFETCH(bool, focused);
        QFETCH(int, frames);
        QStandardItemModel model(1, 1);
        auto* item = new QStandardItem(QStringLiteral("AI1"));
        item->setEditable(editable);
        // The model takes ownership of the item, so it is not deleted here.
        model.setItem(0, 0, item);
        QTableView view;
        FocusFrameCounter style;
        view.setStyle(&style);
        view.setModel(&model);
        ItemDelegate delegate;

        QStyleOptionViewItem option;
        option.initFrom(&view);
        // The view carries the counting style and the option carries the view, which lets a
        // delegate painting through its widget's style reach the counter.
        option.widget = &view;
        option.rect = QRect(0, 0, 120, 30);
        option.state |= QStyle::State_Enabled;
        // Sets or clears the flag explicitly, overriding what initFrom took from the view, so no
        // shown window with real keyboard focus is needed.
        option.state.setFlag(QStyle::State_HasFocus, focused);
        QImage image(120, 30, QImage::Format_ARGB32);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        QCOMPARE(style.focusFrames, frames);
    }
};

QTEST_MAIN(ItemDelegateTest)
#include "test_item_delegate.moc"
