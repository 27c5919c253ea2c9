// The two application-wide event filters: desktop file-open requests held
// until the launch opener exists, and the first click into a numeric editor
// selecting its whole number.
#include "app/event_filters/numeric_select_all_filter.h"
#include "app/event_filters/recording_open_filter.h"
#include "tests/support/async_wait.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFileOpenEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using namespace tovrin::desktop;

namespace {

// Sends mouse, key and file-open events to the two filters and checks what each one consumes or
// changes. The file-open cases set a callback that records paths, once after the events have
// arrived and otherwise before them. The number cases build an EditorWindow, note with
// wholeNumber() what a full selection looks like, give the editor focus, clear the selection and
// let perform() play a gesture. That order matters, because a selection left over from the focus
// change would pass for the filter's work. The number filter belongs to qApp and stays there from
// one test to the next.
enum class Editor { SpinBox, DoubleSpinBox, ReadOnlySpinBox, DoubleLineEdit, IntLineEdit, PlainLineEdit, DateTimeEdit };
// Click and TwoClicks differ in what the second press may do: the first press may select
// everything, the next must leave a plain cursor. Drag and ClickAfterTyping are the cases where
// the user has already chosen a place or a range.
enum class Gesture { Click, TwoClicks, Drag, ClickAfterTyping };

// A window with one editor, shown and active, so that focus changes reach
// the filter as they do in the application.
struct EditorWindow {
    // Builds one editor of the given kind and shows it. The layout makes the window the parent of
    // the editor, so the raw pointers kept here need no delete and stay valid as long as the
    // window does.
    explicit EditorWindow(Editor kind) {
        auto* layout = new QHBoxLayout(&window);
        switch (kind) {
        case Editor::SpinBox:
        case Editor::ReadOnlySpinBox: {
            auto* spin = new QSpinBox;
            spin->setRange(0, 100000);
            spin->setValue(12345);
            spin->setReadOnly(kind == Editor::ReadOnlySpinBox);
            widget = spin;
            break;
        }
        case Editor::DoubleSpinBox: {
            auto* spin = new QDoubleSpinBox;
            spin->setRange(0, 100000);
            spin->setDecimals(3);
            spin->setValue(12345.678);
            // The suffix is part of the text in the inner line edit but not of the number, so this
            // row tells a selection of "12345.678" from one of the whole text.
            spin->setSuffix(QStringLiteral(" mV/V"));
            widget = spin;
            break;
        }
        case Editor::DoubleLineEdit:
        case Editor::IntLineEdit:
        case Editor::PlainLineEdit: {
            auto* edit = new QLineEdit(QStringLiteral("12345678"));
            // The three line edits hold the same digits and differ only in their validator. The
            // plain one has none, and its rows expect the filter to leave it alone, so digits in
            // the text alone do not make a field numeric.
            if (kind == Editor::DoubleLineEdit) {
                edit->setValidator(new QDoubleValidator(edit));
            } else if (kind == Editor::IntLineEdit) {
                edit->setValidator(new QIntValidator(edit));
            }
            widget = edit;
            break;
        }
        case Editor::DateTimeEdit:
            widget = new QDateTimeEdit(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 8)));
            break;
        }
        layout->addWidget(widget);
        widget->setMinimumWidth(240);
        // A spin box or date editor is not a line edit itself but holds one as a child, and that
        // child receives the clicks and carries the selection. For the plain fields both pointers
        // name the same widget.
        lineEdit = qobject_cast<QLineEdit*>(widget);
        if (lineEdit == nullptr) {
            lineEdit = widget->findChild<QLineEdit*>();
        }
        window.show();
        window.activateWindow();
    }
    QWidget window;
    QWidget* widget = nullptr;
    QLineEdit* lineEdit = nullptr;
};

// The whole number as the editor's own select-all marks it.
QString wholeNumber(EditorWindow& editor) {
    // The spin box's own selectAll() leaves out prefix and suffix, while the line edit's would
    // include them. Asking the right one gives "12345.678" and not "12345.678 mV/V" as the text to
    // compare with.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor.widget)) {
        spin->selectAll();
    } else {
        editor.lineEdit->selectAll();
    }
    const QString text = editor.lineEdit->selectedText();
    // The measurement must not leave its own selection behind for the checks that follow.
    editor.lineEdit->deselect();
    return text;
}

void perform(Gesture gesture, QLineEdit* edit) {
    // The left point is 6 pixels in, over the first digits, and the right one is in the middle of
    // the field, so the two clicks of TwoClicks land in different places.
    const QPoint left(6, edit->height() / 2);
    const QPoint right(edit->width() / 2, edit->height() / 2);
    switch (gesture) {
    case Gesture::Click:
        QTest::mouseClick(edit, Qt::LeftButton, {}, right);
        break;
    case Gesture::TwoClicks:
        QTest::mouseClick(edit, Qt::LeftButton, {}, right);
        // Handles what the first click left in the event queue before the second click arrives, so
        // the two are not mixed up.
        QCoreApplication::processEvents();
        QTest::mouseClick(edit, Qt::LeftButton, {}, left);
        break;
    case Gesture::Drag: { // past the drag distance, over a few digits
        // With a start distance of 10, for example, the pointer goes from x = 6 to x = 24: enough
        // to count as a drag, yet short of the whole number.
        const QPoint end = left + QPoint(QApplication::startDragDistance() + 8, 0);
        QTest::mousePress(edit, Qt::LeftButton, {}, left);
        QTest::mouseMove(edit, end);
        QTest::mouseRelease(edit, Qt::LeftButton, {}, end);
        break;
    }
    case Gesture::ClickAfterTyping:
        // The End key moves the cursor and leaves the text as it was, so the number noted earlier
        // is still the right one to compare with.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::mouseClick(edit, Qt::LeftButton, {}, right);
        break;
    }
    QCoreApplication::processEvents();
}

} // namespace

// Lets the two enums be stored in the columns of a data table and fetched back by QFETCH.
Q_DECLARE_METATYPE(Editor)
Q_DECLARE_METATYPE(Gesture)

class EventFiltersTest : public QObject {
    Q_OBJECT

private slots:
    void fileOpenRequestsWaitForTheOpener() {
        RecordingOpenFilter filter(qApp);
        qApp->installEventFilter(&filter);
        QFileOpenEvent first(QStringLiteral("/data/first.tov"));
        QFileOpenEvent second(QStringLiteral("/data/second.tov"));
        // sendEvent() returns true here because the filter consumes the request even though no
        // opener is set yet.
        QVERIFY(QCoreApplication::sendEvent(qApp, &first));
        QVERIFY(QCoreApplication::sendEvent(qApp, &second));
        QVERIFY(filter.hasPendingPath());

        QStringList opened;
        filter.setFileOpenCallback([&](const QString& path) { opened.append(path); return true; });
        // Only the latest of the waiting requests is delivered, and setting the callback is what
        // delivers it: first.tov gives way to second.tov.
        QCOMPARE(opened, QStringList{QStringLiteral("/data/second.tov")});
        QVERIFY(!filter.hasPendingPath());
        filter.setFileOpenCallback([&](const QString& path) { opened.append(path); return true; });
        QCOMPARE(opened.size(), 1); // delivered once

        QFileOpenEvent later(QStringLiteral("/data/later.tov"));
        QVERIFY(QCoreApplication::sendEvent(qApp, &later));
        QCOMPARE(opened.last(), QStringLiteral("/data/later.tov"));
    }

    void fileOpenRequestsByUrl_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QString>("path");
        QTest::newRow("local file") << QUrl(QStringLiteral("file:///data/run%201.tov")) << true
                                    << QStringLiteral("/data/run 1.tov");
        QTest::newRow("remote") << QUrl(QStringLiteral("https://example.org/run.tov")) << false << QString();
        QTest::newRow("empty") << QUrl() << false << QString();
    }
    void fileOpenRequestsByUrl() {
        QFETCH(QUrl, url);
        QFETCH(bool, consumed);
        QFETCH(QString, path);
        // This filter is not installed anywhere; the test calls eventFilter() directly, so the
        // return value is the filter's own answer.
        RecordingOpenFilter filter(nullptr);
        QStringList opened;
        filter.setFileOpenCallback([&](const QString& p) { opened.append(p); return true; });
        QFileOpenEvent event(url);
        QCOMPARE(filter.eventFilter(qApp, &event), consumed);
        // A consumed URL must give exactly one path, with its escapes decoded (run%201.tov becomes
        // "run 1.tov"), and one that is passed on must give none.
        QCOMPARE(opened, consumed ? QStringList{path} : QStringList{});
        QEvent other(QEvent::Show);
        QVERIFY(!filter.eventFilter(qApp, &other));
    }

    void firstClickSelectsTheWholeNumber_data() {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("wholeSelected");
        QTest::newRow("spin box, first click") << Editor::SpinBox << Gesture::Click << true << true;
        QTest::newRow("spin box with suffix, first click") << Editor::DoubleSpinBox << Gesture::Click << true << true;
        QTest::newRow("spin box, second click places the cursor") << Editor::SpinBox << Gesture::TwoClicks << true
                                                                  << false;
        QTest::newRow("decimal field, first click") << Editor::DoubleLineEdit << Gesture::Click << true << true;
        QTest::newRow("integer field, first click") << Editor::IntLineEdit << Gesture::Click << true << true;
        QTest::newRow("decimal field, drag keeps its selection") << Editor::DoubleLineEdit << Gesture::Drag << true
                                                                 << false;
        QTest::newRow("decimal field, typed in first") << Editor::DoubleLineEdit << Gesture::ClickAfterTyping << true
                                                       << false;
        QTest::newRow("read-only spin box") << Editor::ReadOnlySpinBox << Gesture::Click << false << false;
        QTest::newRow("text field") << Editor::PlainLineEdit << Gesture::Click << false << false;
        QTest::newRow("date and time") << Editor::DateTimeEdit << Gesture::Click << false << false;
    }
    void firstClickSelectsTheWholeNumber() {
        QFETCH(Editor, editor);
        QFETCH(Gesture, gesture);
        QFETCH(bool, armed);
        QFETCH(bool, wholeSelected);
        ensureNumericSelectAllFilter(*qApp);
        EditorWindow window(editor);
        QVERIFY(QTest::qWaitForWindowActive(&window.window));
        const QString whole = wholeNumber(window);
        window.widget->setFocus(Qt::TabFocusReason);
        TOVRIN_TRY_VERIFY(window.widget->hasFocus());
        window.lineEdit->deselect();
        // The mark sits on the inner line edit, also for spin boxes, and is checked after focus
        // arrived and before any click.
        QCOMPARE(window.lineEdit->property(NumericSelectAllFilter::kInstalledProperty).toBool(), armed);

        perform(gesture, window.lineEdit);
        if (wholeSelected) {
            TOVRIN_TRY_COMPARE(window.lineEdit->selectedText(), whole);
        } else {
            QCoreApplication::processEvents();
            // If the editor had no text to select, an empty selection would equal the empty whole,
            // so that case is let through.
            QVERIFY(window.lineEdit->selectedText() != whole || whole.isEmpty());
        }
        if (gesture == Gesture::Drag) {
            QVERIFY(!window.lineEdit->selectedText().isEmpty()); // the dragged part
        }
    }

    void refocusArmsAgainWithoutSecondInstall() {
        ensureNumericSelectAllFilter(*qApp);
        ensureNumericSelectAllFilter(*qApp);
        // The count covers all of qApp, so a filter installed by an earlier test function is
        // counted too.
        QCOMPARE(qApp->findChildren<NumericSelectAllFilter*>().size(), 1);
        EditorWindow window(Editor::DoubleLineEdit);
        auto* other = new QLineEdit(&window.window);
        window.window.layout()->addWidget(other);
        QVERIFY(QTest::qWaitForWindowActive(&window.window));
        const QString whole = wholeNumber(window);
        // The second round shows that leaving the field and coming back makes the next click a
        // first click again.
        for (int round = 0; round < 2; ++round) {
            window.lineEdit->setFocus(Qt::TabFocusReason);
            TOVRIN_TRY_VERIFY(window.lineEdit->hasFocus());
            window.lineEdit->deselect();
            perform(Gesture::Click, window.lineEdit);
            TOVRIN_TRY_COMPARE(window.lineEdit->selectedText(), whole);
            other->setFocus(Qt::TabFocusReason);
            TOVRIN_TRY_VERIFY(other->hasFocus());
        }
    }
};

QTEST_MAIN(EventFiltersTest)
#include "test_event_filters.moc"
