// The small helpers the window's hand-placed widgets rest on: the deferred
// geometry observer, the spin-box text margin, the numeric area's height
// bounds and the one-row toolbar layout.
#include "desktop/displays/numeric_deck.h"
#include "desktop/window/layout_geometry_observer.h"
#include "desktop/window/numeric_scroll_area.h"
#include "desktop/window/spin_editor_spacing.h"
#include "desktop/window/toolbar_rows.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovrin::desktop;

namespace {

// A shown parent with one child the observer watches, and a callback count.
struct Observed {
    QWidget parent;
    QWidget* child = new QWidget(&parent);
    int calls = 0;
    LayoutGeometryObserver observer{nullptr, [this] { ++calls; }};

    Observed() {
        parent.resize(200, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QCoreApplication::processEvents();
        calls = 0;
        observer.watch(child);
    }
};

// Counts the Show events that reach the object it is installed on.
struct ShowCounter : QObject {
    int shows = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        shows += event->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

} // namespace

class LayoutHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void observerReactsToGeometryEventsOnly_data() {
        QTest::addColumn<int>("eventType");
        QTest::addColumn<int>("expectedCalls");
        QTest::newRow("move") << int(QEvent::Move) << 1;
        QTest::newRow("resize") << int(QEvent::Resize) << 1;
        QTest::newRow("show") << int(QEvent::Show) << 1;
        QTest::newRow("hide") << int(QEvent::Hide) << 1;
        QTest::newRow("layout request") << int(QEvent::LayoutRequest) << 1;
        QTest::newRow("paint") << int(QEvent::Paint) << 0;
        QTest::newRow("enter") << int(QEvent::Enter) << 0;
        QTest::newRow("font change") << int(QEvent::FontChange) << 0;
    }
    void observerReactsToGeometryEventsOnly() {
        QFETCH(int, eventType);
        QFETCH(int, expectedCalls);
        Observed observed;
        QEvent event(static_cast<QEvent::Type>(eventType));
        QCoreApplication::sendEvent(observed.child, &event);
        QCOMPARE(observed.calls, 0); // deferred, never inside the event
        QCoreApplication::processEvents();
        QCOMPARE(observed.calls, expectedCalls);
    }

    void aBurstOfResizesRunsTheCallbackOnce() {
        Observed observed;
        for (int i = 0; i < 50; ++i) {
            observed.child->resize(20 + i, 20 + i);
        }
        observed.observer.schedule();
        QVERIFY(observed.observer.isPending());
        QCoreApplication::processEvents();
        QCOMPARE(observed.calls, 1);
        QVERIFY(!observed.observer.isPending());

        // The next burst is another turn.
        observed.child->move(5, 5);
        observed.child->resize(90, 90);
        QCoreApplication::processEvents();
        QCOMPARE(observed.calls, 2);
    }

    void aDestroyedObserverRunsNothing() {
        int calls = 0;
        auto* observer = new LayoutGeometryObserver(nullptr, [&calls] { ++calls; });
        observer->schedule();
        delete observer;
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }

    // Spin boxes of the window and of its dialogs get the margin; others
    // keep their own.
    void spinBoxTextMargin_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("leftMargin");
        QTest::newRow("inside the window") << "window" << SpinEditorSpacing::kLeftMargin;
        QTest::newRow("in a dialog of the window") << "dialog" << SpinEditorSpacing::kLeftMargin;
        QTest::newRow("outside the window") << "outside" << 0;
    }
    void spinBoxTextMargin() {
        QFETCH(QString, place);
        QFETCH(int, leftMargin);
        QWidget window;
        auto* spacing = new SpinEditorSpacing(&window);
        qApp->installEventFilter(spacing);
        window.resize(200, 100);
        window.show();
        QWidget outside;

        QWidget* host = &window;
        QDialog dialog(&window);
        if (place == QLatin1String("dialog")) {
            host = &dialog;
        } else if (place == QLatin1String("outside")) {
            host = &outside;
        }
        auto* layout = new QVBoxLayout(host);
        auto* spin = new QDoubleSpinBox;
        ShowCounter counter;
        spin->installEventFilter(&counter);
        layout->addWidget(spin);
        host->show();
        QCoreApplication::processEvents();
        QCOMPARE(spin->findChild<QLineEdit*>()->textMargins().left(), leftMargin);
        // The margin is set on the way; the spin box still gets its Show.
        QCOMPARE(counter.shows, 1);
        spin->removeEventFilter(&counter);
        qApp->removeEventFilter(spacing);
    }

    // The lowest height is the deck's first row of cards (its default
    // 100 px cards and 4 px), within the highest.
    void numericAreaHeightBounds_data() {
        QTest::addColumn<int>("deckHeight");
        QTest::addColumn<int>("areaHeight");
        QTest::addColumn<int>("areaMinimum");
        QTest::newRow("20 px deck") << 20 << 64 << 64;
        QTest::newRow("59 px deck") << 59 << 64 << 64;
        QTest::newRow("60 px deck") << 60 << 64 << 64;
        QTest::newRow("100 px deck") << 100 << 104 << 104;
        QTest::newRow("235 px deck") << 235 << 239 << 104;
        QTest::newRow("236 px deck") << 236 << 240 << 104;
        QTest::newRow("500 px deck") << 500 << 240 << 104;
    }
    void numericAreaHeightBounds() {
        QFETCH(int, deckHeight);
        QFETCH(int, areaHeight);
        QFETCH(int, areaMinimum);
        QCOMPARE(NumericScrollArea::clampedHeight(deckHeight), areaHeight);

        auto* deck = new NumericDeck(nullptr, false);
        NumericScrollArea area(deck, QStringLiteral("numericScrollArea"));
        QCOMPARE(area.objectName(), QStringLiteral("numericScrollArea"));
        QCOMPARE(area.widget(), deck);
        QCOMPARE(area.maximumHeight(), NumericScrollArea::clampedHeight(deck->sizeHint().height()));
        emit deck->preferredHeightChanged(deckHeight);
        QCOMPARE(area.maximumHeight(), areaHeight);
        QCOMPARE(area.minimumHeight(), areaMinimum);
    }

    // Wide enough for both widgets and the 16 px gap: one row of the
    // minimum height; one pixel less: the trailing widget moves to the right
    // end of a second row, below a first row as tall as the leading widget.
    void toolbarRowsWrapWhenTooNarrow_data() {
        QTest::addColumn<int>("spare");
        QTest::addColumn<bool>("trailingShown");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("exact fit") << 0 << true << false;
        QTest::newRow("one pixel short") << -1 << true << true;
        QTest::newRow("roomy") << 200 << true << false;
        QTest::newRow("hidden trailing never wraps") << -40 << false << false;
    }
    void toolbarRowsWrapWhenTooNarrow() {
        QFETCH(int, spare);
        QFETCH(bool, trailingShown);
        QFETCH(bool, wrapped);
        auto* leading = new QPushButton(QStringLiteral("leading"));
        auto* trailing = new QPushButton(QStringLiteral("trailing"));
        trailing->setVisible(trailingShown);
        ToolbarRows rows(leading, trailing, 68, 12);
        QCOMPARE(leading->parentWidget(), &rows);
        QCOMPARE(trailing->parentWidget(), &rows);
        const QSize leadingHint = leading->sizeHint();
        const QSize trailingHint = trailing->sizeHint();
        const int width = leadingHint.width() + trailingHint.width() + 16 + 12 + spare;
        rows.resize(width, rows.height());
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        QCoreApplication::processEvents();

        const int firstRow = wrapped ? leadingHint.height() : 68;
        QCOMPARE(leading->geometry(), QRect(0, 0, leadingHint.width(), firstRow));
        if (!trailingShown) {
            QCOMPARE(rows.height(), 68);
            QCOMPARE(rows.sizeHint().width(), leadingHint.width() + 12);
            return;
        }
        QCOMPARE(trailing->geometry().right(), width - 12 - 1); // the reserved width stays free
        if (wrapped) {
            QCOMPARE(trailing->y(), firstRow);
            QCOMPARE(trailing->height(), trailingHint.height());
            QCOMPARE(rows.height(), firstRow + trailingHint.height() + 8);
        } else {
            QCOMPARE(trailing->y(), 0);
            QCOMPARE(rows.height(), 68);
        }
        QCOMPARE(rows.sizeHint().width(), leadingHint.width() + trailingHint.width() + 16 + 12);
    }

    // The row follows its widgets without a resize of its own: a trailing
    // widget shown or grown later wraps once the loop turns, and hiding it
    // again gives the single row back.
    void toolbarRowsFollowTheirWidgets_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("trailing widget shown") << "show";
        QTest::newRow("trailing widget grows") << "grow";
    }
    void toolbarRowsFollowTheirWidgets() {
        QFETCH(QString, change);
        auto* leading = new QPushButton(QStringLiteral("leading"));
        auto* trailing = new QPushButton(QStringLiteral("trail"));
        trailing->setVisible(change != QLatin1String("show"));
        ToolbarRows rows(leading, trailing, 40, 0);
        const int width = leading->sizeHint().width() + trailing->sizeHint().width() + 16;
        rows.resize(width, rows.height());
        rows.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rows));
        QCoreApplication::processEvents();
        QCOMPARE(rows.height(), 40);

        if (change == QLatin1String("show")) {
            trailing->setText(QStringLiteral("a trailing widget too wide to fit"));
            trailing->show();
        } else {
            trailing->setText(QStringLiteral("a trailing widget too wide to fit"));
        }
        QCOMPARE(rows.height(), 40); // deferred to the next turn
        QCoreApplication::processEvents();
        const int firstRow = leading->sizeHint().height();
        QCOMPARE(rows.height(), firstRow + trailing->sizeHint().height() + 8);
        QCOMPARE(trailing->y(), firstRow);
        QCOMPARE(rows.width(), width);

        trailing->hide();
        QCoreApplication::processEvents();
        QCOMPARE(rows.height(), 40);
    }
};

QTEST_MAIN(LayoutHelpersTest)
#include "test_layout_helpers.moc"
