// The mouse wheel over the whole window, as a user scrolls it: on every page
// and every tab, at the least size and at a laptop's, notches down and up at
// a grid of points over the window (its workspace bar too) and right over
// each control change nothing the user did not focus: not the workspace,
// nor a tab, an editor's value, a checked state or a slider's position,
// whatever kind of control holds it. The wheel scrolls the page instead,
// through the cards of values at their ends as well. An editor the user
// focused takes the wheel.
#include "shown_tabs.h"
#include "window_rig.h"
#include "tests/support/row_share.h"

#include "desktop/displays/numeric_deck.h"
#include "desktop/window/numeric_scroll_area.h"
#include "desktop/window/workspace_numbering.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

constexpr int kNotch = QWheelEvent::DefaultDeltasPerStep;
constexpr int kGridStep = 30;
constexpr int kNotchesEachWay = 12; // a page's length and more

// A window whose task clock stands still, so that nothing in it moves on its
// own (the start time a task offers follows the clock each second) and every
// change the sweep sees is the wheel's.
std::unique_ptr<MainWindow> windowOnAStillClock() {
    ControllerServices services;
    const auto still = std::chrono::system_clock::now();
    services.utcClock = [still] { return still; };
    return makeWindow(std::move(services));
}

// A wheel notch at pos (window coordinates) as the platform delivers it: to
// the window, which hands it to the widget under the pointer; Qt then gives
// the focus and passes the notch on to the parents as it does for a real
// wheel.
void wheelAt(QWidget& window, QPoint pos, int delta) {
    QWheelEvent wheel(QPointF(pos), QPointF(window.mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // As QTest delivers its key and mouse events: sendEvent would take the
    // spontaneous mark off again.
    QCoreApplication::instance()->notify(window.windowHandle(), &wheel);
}

// A wheel notch with the pointer over the middle of widget, whatever covers
// it there: to the widget under that point within it.
void wheelOver(QWidget& widget, int delta) {
    const QPoint centre = widget.rect().center();
    QWidget* under = widget.childAt(centre);
    QWidget& receiver = under != nullptr ? *under : widget;
    const QPoint local = receiver.mapFrom(&widget, centre);
    QWheelEvent wheel(QPointF(local), QPointF(receiver.mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(&receiver, &wheel);
}

// What a widget holds that a user could change: the value Qt marks as the
// one a user edits (a field's text or value, a box's choice, a button's
// checked state, a slider's position, a date) and the page or tab it shows.
// Read through the properties every Qt control declares, so that a control
// of a kind the window did not have before counts without being named. A
// scroll bar's position is the scrolling the wheel is for.
QString stateOf(const QWidget& widget) {
    if (qobject_cast<const QScrollBar*>(&widget) != nullptr) {
        return {};
    }
    QStringList parts;
    const QMetaObject* meta = widget.metaObject();
    if (const QMetaProperty user = meta->userProperty(); user.isValid() && user.isReadable()) {
        parts << QStringLiteral("%1 %2").arg(QString::fromLatin1(user.name()), user.read(&widget).toString());
    }
    if (const int index = meta->indexOfProperty("currentIndex"); index >= 0) {
        parts << QStringLiteral("currentIndex %1").arg(meta->property(index).read(&widget).toInt());
    }
    return parts.join(QStringLiteral(", "));
}

QString nameOf(const QWidget& editor) {
    QString path;
    for (const QWidget* widget = &editor; widget != nullptr && !widget->isWindow(); widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty()) {
            path = widget->objectName() + (path.isEmpty() ? QString() : QStringLiteral("/") + path);
            if (widget != &editor) {
                break;
            }
        }
    }
    return path.isEmpty() ? QString::fromLatin1(editor.metaObject()->className()) : path;
}

// Everything of the window a user could change, widget by widget.
struct WindowState {
    std::vector<std::pair<QPointer<QWidget>, QString>> values;

    explicit WindowState(const QWidget& window) {
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (QString state = stateOf(*widget); !state.isEmpty()) {
                values.emplace_back(widget, std::move(state));
            }
        }
    }
    // One line per widget whose state is no longer what it was.
    QStringList changedSince(const WindowState& before) const {
        QStringList changed;
        for (std::size_t i = 0; i < values.size() && i < before.values.size(); ++i) {
            const QWidget* widget = values[i].first;
            if (widget != nullptr && widget == before.values[i].first && values[i].second != before.values[i].second) {
                changed << QStringLiteral("%1: %2 -> %3").arg(nameOf(*widget), before.values[i].second, values[i].second);
            }
        }
        return changed;
    }
};

void settle() {
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
}

// Closes any dialog a changed editor opens, so that the sweep goes on and
// reports the change.
class DialogCloser {
public:
    DialogCloser() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << modal->windowTitle();
                modal->close();
            }
        });
        timer_.start();
    }
    QStringList opened;

private:
    QTimer timer_;
};

// Notches down, then up, at every point of a grid over the window and right
// over every control shown; one line per change they made, with the point.
QStringList sweepWheel(QWidget& window, const QString& where) {
    QStringList faults;
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    const QRect page = window.rect();
    DialogCloser dialogs;
    // Notches one way; false once something changed (the window then differs
    // from the one swept).
    const auto notches = [&](const std::function<void(int)>& notch, int delta, const QString& at) {
        const WindowState before(window);
        for (int turn = 0; turn < kNotchesEachWay; ++turn) {
            notch(delta);
        }
        settle();
        QStringList changed = WindowState(window).changedSince(before);
        changed << dialogs.opened;
        for (const QString& editor : changed) {
            faults << QStringLiteral("%1, wheel %2 %3: %4")
                          .arg(where, delta < 0 ? QStringLiteral("down") : QStringLiteral("up"), at, editor);
        }
        return changed.isEmpty();
    };
    // Down, then back up: each way on its own, as a change down and its way
    // back would cancel out.
    for (int y = page.top() + kGridStep / 2; y < page.bottom(); y += kGridStep) {
        for (int x = page.left() + kGridStep / 2; x < page.right(); x += kGridStep) {
            const QString at = QStringLiteral("at %1,%2").arg(x).arg(y);
            for (const int delta : {-kNotch, kNotch}) {
                if (!notches([&](int d) { wheelAt(window, QPoint(x, y), d); }, delta, at)) {
                    return faults;
                }
            }
        }
    }
    // Right over each control shown, wherever the grid's points fell.
    for (QWidget* editor : window.findChildren<QWidget*>()) {
        if (!editor->isVisible() || editor->window() != &window || stateOf(*editor).isEmpty()) {
            continue;
        }
        const QPointer<QWidget> guarded(editor);
        for (const int delta : {-kNotch, kNotch}) {
            if (guarded == nullptr ||
                !notches([&](int d) { wheelOver(*guarded, d); }, delta, QStringLiteral("over ") + nameOf(*editor))) {
                return faults;
            }
        }
    }
    return faults;
}

// Sweeps the window as it is, then with each other tab of every tab widget
// shown on it, tab widgets within tabs included.
QStringList sweepEveryTab(QWidget& window, const QString& where, QList<QTabWidget*>& visited) {
    QStringList faults = sweepWheel(window, where);
    for (QTabWidget* tabs : shownTabWidgets(window)) {
        if (visited.contains(tabs) || !faults.isEmpty()) {
            continue;
        }
        visited << tabs;
        const int first = tabs->currentIndex();
        for (int index = 0; index < tabs->count() && faults.isEmpty(); ++index) {
            if (index == first || !tabs->isTabEnabled(index)) {
                continue;
            }
            tabs->setCurrentIndex(index);
            settle();
            faults << sweepEveryTab(window, where + QStringLiteral(" / %1 \"%2\"").arg(tabs->objectName(), tabs->tabText(index)),
                                    visited);
        }
        tabs->setCurrentIndex(first);
        settle();
    }
    return faults;
}

struct Page {
    Workspace workspace;
    bool spectrum;
};

} // namespace

Q_DECLARE_METATYPE(QSize)

class WindowWheelTest : public QObject {
    Q_OBJECT

private slots:
    void noEditorTurnsUnfocused_data() {
        QTest::addColumn<int>("workspace");
        QTest::addColumn<bool>("spectrum");
        QTest::addColumn<QSize>("size");
        const std::vector<std::pair<const char*, Page>> pages = {
            {"configuration", {Workspace::Configuration, false}},
            {"live", {Workspace::Live, false}},
            {"live with the spectrum", {Workspace::Live, true}},
            {"replay", {Workspace::Replay, false}},
            {"calibration", {Workspace::Calibration, false}},
        };
        RowShare share; // the sweep is long: each test entry takes its share
        for (const QSize size : {QSize(1000, 650), QSize(1280, 720)}) {
            for (const auto& [name, page] : pages) {
                if (!share.keepsNext()) {
                    continue;
                }
                QTest::addRow("%s, %dx%d", name, size.width(), size.height()) << int(page.workspace) << page.spectrum << size;
            }
        }
    }
    void noEditorTurnsUnfocused() {
        QFETCH(int, workspace);
        QFETCH(bool, spectrum);
        QFETCH(QSize, size);
        PrivateWindowHome home;
        auto window = windowOnAStillClock();
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->setWorkspace(workspace);
        if (spectrum) {
            auto* toggle = window->findChild<QPushButton*>(QStringLiteral("toggleLiveSpectrum"));
            QVERIFY(toggle != nullptr);
            toggle->setChecked(true);
        }
        settle();
        QList<QTabWidget*> visited;
        const QStringList faults = sweepEveryTab(*window, QStringLiteral("page %1").arg(workspace), visited);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // An editor the user reached with the tab key takes the wheel; one in
    // the table of channels never does, each of its changes going to the
    // instrument at once.
    void aFocusedEditorTakesTheWheel_data() {
        QTest::addColumn<int>("workspace");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("turns");
        const int configuration = int(Workspace::Configuration);
        QTest::newRow("acquisition mode") << configuration << "acquisitionTaskMode" << true;
        QTest::newRow("sensor sensitivity") << int(Workspace::Calibration) << "sensorSensitivityInput" << true;
        QTest::newRow("sensor unit") << int(Workspace::Calibration) << "sensorUnitSelect" << true;
        QTest::newRow("spectrum resolution") << int(Workspace::Live) << "spectrumResolution" << true;
        QTest::newRow("the workspace bar") << int(Workspace::Live) << "workspaceTabs" << true;
        QTest::newRow("a channel's quantity, in the table") << configuration << "channelQuantity_0" << false;
    }
    void aFocusedEditorTakesTheWheel() {
        QFETCH(int, workspace);
        QFETCH(QString, editor);
        QFETCH(bool, turns);
        PrivateWindowHome home;
        auto window = windowOnAStillClock();
        window->resize(1280, 720);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->setWorkspace(workspace);
        if (auto* toggle = window->findChild<QPushButton*>(QStringLiteral("toggleLiveSpectrum"))) {
            toggle->setChecked(true);
        }
        auto* field = window->findChild<QWidget*>(editor);
        QVERIFY(field != nullptr);
        // Every tab that holds it shown, as the user opens them.
        for (QWidget* page = field; page != nullptr; page = page->parentWidget()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget() != nullptr ? page->parentWidget()->parentWidget() : nullptr);
                tabs != nullptr && tabs->indexOf(page) >= 0) {
                tabs->setCurrentWidget(page);
            }
        }
        settle();
        QVERIFY(field->isVisible());
        DialogCloser dialogs;
        field->setFocus(Qt::TabFocusReason);
        QVERIFY(field->hasFocus());
        const QString before = stateOf(*field);
        wheelOver(*field, -kNotch);
        if (stateOf(*field) == before) {
            wheelOver(*field, kNotch); // it stood at the end of its range
        }
        settle();
        QCOMPARE(stateOf(*field) != before, turns);
    }

    // The cards of values take one row per notch while they have rows to
    // show; at their first and last row the page around them scrolls on.
    void theCardsPassTheWheelOnAtTheirEnds() {
        QScrollArea page;
        page.setWidgetResizable(true);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        auto* cards = new NumericScrollArea(new NumericDeck(nullptr, false), QStringLiteral("numericScrollArea"));
        layout->addSpacing(200); // the page's heading above
        layout->addWidget(cards);
        layout->addSpacing(1200); // the plots below
        page.setWidget(column);
        page.resize(700, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        settle();
        QScrollBar* pageBar = page.verticalScrollBar();
        QScrollBar* cardBar = cards->verticalScrollBar();
        QVERIFY(pageBar->maximum() > 0);
        QVERIFY(cards->height() > 0);
        const auto overCards = [&] { return cards->viewport()->mapTo(&page, cards->viewport()->rect().center()); };

        // Down: through the cards' rows first, if they have more than they
        // show, then the page.
        int notches = 0;
        while (pageBar->value() == 0 && notches < 20) {
            const int cardsBefore = cardBar->value();
            wheelAt(page, overCards(), -kNotch);
            settle();
            ++notches;
            QVERIFY2(pageBar->value() > 0 || cardBar->value() > cardsBefore,
                     "a notch over the cards moved neither them nor the page");
        }
        QVERIFY(pageBar->value() > 0);
        QCOMPARE(cardBar->value(), cardBar->maximum());

        // Up: back through the cards' rows, then the page to its top.
        notches = 0;
        while ((pageBar->value() > 0 || cardBar->value() > 0) && notches < 40) {
            const int before = pageBar->value() + cardBar->value();
            wheelAt(page, overCards(), kNotch);
            settle();
            ++notches;
            QVERIFY2(pageBar->value() + cardBar->value() < before, "a notch up over the cards moved nothing");
        }
        QCOMPARE(pageBar->value(), 0);
        QCOMPARE(cardBar->value(), 0);
    }
};

QTEST_MAIN(WindowWheelTest)
#include "test_window_wheel.moc"
