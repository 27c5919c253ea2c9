// The window on a screen just its size, as on a small laptop or a bench
// monitor: with the spectrum on and a recording running, on the live and
// the replay page, the window keeps within the screen, and so do the status
// bar, the status dock's title and the axes of the plots and the spectrum.
// The status dock opens to rows that can be ticked and exported. The window
// fits itself to each screen: at a first start at its built size, from a
// geometry stored on a larger screen, and moved to another screen, also on
// screens smaller than the least size it otherwise keeps.
#include "shown_window.h"
#include "simulator_window.h"
#include "styled_window.h"
#include "window_fit.h"
#include "tests/desktop/window/modal_dialog.h"
#include "tests/desktop/window/replay_rig.h"

#include "desktop/displays/frequency_plot.h"
#include "desktop/displays/waveform.h"
#include "desktop/window/workspace_numbering.h"

#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// The offscreen screens the rows put the window on, side by side: the
// smallest the window is laid out for, two common laptops, one of them at
// 125 %, and a netbook, both smaller than that.
const QList<QSize> kScreenSizes = {QSize(1000, 650), QSize(1280, 720), QSize(1366, 768), QSize(1093, 614),
                                   QSize(1024, 600)};
// The screen a window starts on before it is moved to another.
const QSize kLargestScreen(1366, 768);

QScreen* screenOfSize(QSize size) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().size() == size) {
            return screen;
        }
    }
    return nullptr;
}

template <typename T>
T* named(const QWidget& window, const char* name) {
    return window.findChild<T*>(QLatin1String(name));
}

QRect onScreen(const QWidget& widget, const QRect& part) {
    return {widget.mapToGlobal(part.topLeft()), part.size()};
}

// A part of a widget the user cannot see on the screen: outside the screen,
// hidden, or scrolled or cut away by what holds it. Empty when in sight.
QString outOfSight(const QScreen& screen, const QWidget& widget, const QRect& part, const QString& what) {
    if (!widget.isVisible()) {
        return what + QStringLiteral(" hidden");
    }
    if (!screen.availableGeometry().contains(onScreen(widget, part))) {
        return QStringLiteral("%1 at %2,%3 %4x%5 off the screen")
            .arg(what)
            .arg(onScreen(widget, part).x())
            .arg(onScreen(widget, part).y())
            .arg(part.width())
            .arg(part.height());
    }
    if (!widget.visibleRegion().contains(part)) {
        return what + QStringLiteral(" cut in ") + describe(widget);
    }
    return {};
}

// The line of a plot's time (or frequency) axis and the one of its value
// axis, the bottom and the left edge of its plotted rectangle, each
// scrolled into view.
QStringList axesOutOfSight(const QScreen& screen, const QWidget& plot, const QRectF& plotted, const QString& what) {
    const QRect area = plotted.toAlignedRect().intersected(plot.rect());
    QStringList faults;
    const QRect timeAxis(area.left(), area.bottom(), area.width(), 1);
    scrollPageToShow(plot, timeAxis);
    faults << outOfSight(screen, plot, timeAxis, what + QStringLiteral(" x axis"));
    const QRect valueAxis(area.left(), area.top(), 1, area.height());
    scrollPageToShow(plot, valueAxis);
    faults << outOfSight(screen, plot, valueAxis, what + QStringLiteral(" y axis"));
    faults.removeAll(QString());
    return faults;
}

// Answers the next file dialog with target.
void answerFileDialogWith(const QString& target) {
    whenModal([target](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (files == nullptr) {
            dialog.reject();
            return;
        }
        files->selectFile(target);
        dialog.done(QDialog::Accepted);
    });
}

// The frame past the screen's room, or an empty text.
QString framePast(const QWidget& window, const QScreen& screen) {
    const QRect frame = window.frameGeometry();
    if (screen.availableGeometry().contains(frame)) {
        return {};
    }
    return QStringLiteral("frame %1,%2 %3x%4 past the screen").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

// The window started on a screen as the user's desktop places it: at the
// screen's corner, at the size the window chose itself.
struct WindowOnScreen {
    ProcessDefaults defaults;
    PrivateWindowHome home;
    QScreen* screen = nullptr;
    std::unique_ptr<MainWindow> window;
    QTemporaryDir recordings;

    explicit WindowOnScreen(QSize size) : screen(screenOfSize(size)) { open(); }

    void open() {
        window = makeSimulatorWindow();
        if (screen != nullptr) {
            window->move(screen->geometry().topLeft());
        }
        window->show();
    }

    // The frame filling the screen's room, neither larger nor smaller.
    [[nodiscard]] QString notFilling() const {
        if (window->frameGeometry().size() == screen->availableGeometry().size()) {
            return {};
        }
        return QStringLiteral("frame %1x%2 on a %3x%4 screen")
            .arg(window->frameGeometry().width())
            .arg(window->frameGeometry().height())
            .arg(screen->availableGeometry().width())
            .arg(screen->availableGeometry().height());
    }

    [[nodiscard]] bool shown() const {
        if (screen == nullptr || !QTest::qWaitForWindowExposed(window.get())) {
            return false;
        }
        ShownWindow::settle();
        return window->screen() == screen;
    }

    // Previewing on the live page with a manual recording running.
    [[nodiscard]] bool recordingLive() const {
        if (!shown() || !window->controller().startPreview() || !previewWithSamples(window->controller())) {
            return false;
        }
        window->setWorkspace(int(Workspace::Live));
        window->refresh();
        answerFileDialogWith(recordings.filePath(QStringLiteral("bench.tov")));
        QTest::mouseClick(named<QPushButton>(*window, "recordAction"), Qt::LeftButton);
        window->refresh();
        ShownWindow::settle();
        return window->controller().snapshot().recording.state == tovrin::RecordingWriter::State::Recording;
    }

    // The replay page of the recording at path, its spectrum on.
    [[nodiscard]] bool replayingWithSpectrum(const QString& path) const {
        if (!window->openRecordingFile(path)) {
            return false;
        }
        auto* toggle = named<QPushButton>(*window, "toggleReplaySpectrum");
        if (!QTest::qWaitFor([&] { return toggle->isEnabled(); })) {
            return false;
        }
        QTest::mouseClick(toggle, Qt::LeftButton);
        auto* spectrum = named<SpectrumPlot>(*window, "replaySpectrumPlot");
        return QTest::qWaitFor([&] { return spectrum->isVisible() && spectrum->message().isEmpty(); });
    }

    // What the user cannot see of the window and its frame, the status bar,
    // the status dock's title and the plotted axes of the page shown.
    QStringList outOfSightOn(const char* waveformName, const char* spectrumName) const {
        QStringList faults = {framePast(*window, *screen)};
        const QStatusBar* bar = window->statusBar();
        faults << outOfSight(*screen, *bar, bar->rect(), QStringLiteral("status bar"));
        const QWidget* title = named<QDockWidget>(*window, "channelStatusDock")->titleBarWidget();
        faults << outOfSight(*screen, *title, title->rect(), QStringLiteral("status dock title"));
        auto* waveform = named<Waveform>(*window, waveformName);
        faults << axesOutOfSight(*screen, *waveform, waveform->plotRect(), QStringLiteral("waveform"));
        auto* spectrum = named<SpectrumPlot>(*window, spectrumName);
        spectrum->grab();
        faults << axesOutOfSight(*screen, *spectrum, spectrum->plotRect(), QStringLiteral("spectrum"));
        faults.removeAll(QString());
        return faults;
    }
};

// Drags the handle up by lift pixels, as the user does, in two steps.
void dragUp(QWidget& handle, int lift) {
    const QPoint grip = handle.rect().center();
    QTest::mousePress(&handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(&handle, grip - QPoint(0, lift / 2));
    QTest::mouseMove(&handle, grip - QPoint(0, lift));
    QTest::mouseRelease(&handle, Qt::LeftButton, Qt::NoModifier, grip - QPoint(0, lift));
    ShownWindow::settle();
}

void addScreenColumn() {
    QTest::addColumn<QSize>("size");
    for (const QSize size : kScreenSizes) {
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
}

} // namespace

class WindowOnScreenTest : public QObject {
    Q_OBJECT

    const RisingRecordingFile recording_{1};

private slots:

    void initTestCase() {
        for (const QSize size : kScreenSizes) {
            QVERIFY2(screenOfSize(size) != nullptr, "the offscreen platform has the test's screens");
        }
    }

    // Live: the spectrum switched on and a recording started, the window
    // stays its size; switched off, the spectrum gives its room back to
    // the plots.
    void livePageKeepsWithinTheScreen_data() { addScreenColumn(); }
    void livePageKeepsWithinTheScreen() {
        QFETCH(QSize, size);
        WindowOnScreen shown(size);
        QVERIFY(shown.recordingLive());
        MainWindow& window = *shown.window;
        auto* plots = named<QWidget>(window, "plotDeck");
        const int plotsAlone = plots->height();

        QTest::mouseClick(named<QPushButton>(window, "toggleLiveSpectrum"), Qt::LeftButton);
        auto* spectrum = named<SpectrumPlot>(window, "liveSpectrumPlot");
        QTRY_VERIFY(spectrum->isVisible());
        ShownWindow::settle();
        keepGrabWhenAsked(window, QStringLiteral("on screen live ") + QString::fromLatin1(QTest::currentDataTag()));
        QStringList faults;
        QTRY_VERIFY2((faults = shown.outOfSightOn("liveWaveform", "liveSpectrumPlot")).isEmpty(),
                     qPrintable(faults.join(u'\n')));
        QVERIFY2(shown.notFilling().isEmpty(), qPrintable(shown.notFilling()));

        QTest::mouseClick(named<QPushButton>(window, "toggleLiveSpectrum"), Qt::LeftButton);
        QTRY_VERIFY2(plots->height() >= plotsAlone,
                     qPrintable(QStringLiteral("plots %1 px, %2 before").arg(plots->height()).arg(plotsAlone)));
        QVERIFY2(shown.notFilling().isEmpty(), qPrintable(shown.notFilling()));
    }

    // Replay, with the recording still running and the spectrum on.
    void replayPageKeepsWithinTheScreen_data() { addScreenColumn(); }
    void replayPageKeepsWithinTheScreen() {
        QFETCH(QSize, size);
        WindowOnScreen shown(size);
        QVERIFY(shown.recordingLive());
        QVERIFY(shown.replayingWithSpectrum(recording_.path));
        ShownWindow::settle();
        keepGrabWhenAsked(*shown.window, QStringLiteral("on screen replay ") + QString::fromLatin1(QTest::currentDataTag()));
        QStringList faults;
        QTRY_VERIFY2((faults = shown.outOfSightOn("replayWaveform", "replaySpectrumPlot")).isEmpty(),
                     qPrintable(faults.join(u'\n')));
        QVERIFY2(shown.notFilling().isEmpty(), qPrintable(shown.notFilling()));
    }

    // The status dock, down to its title beside the replay spectrum, is
    // dragged open by its handle to rows that can be ticked, and the CSV
    // export runs; the dock keeps that height.
    void statusDockOpensForTheCsvExport_data() { addScreenColumn(); }
    void statusDockOpensForTheCsvExport() {
        QFETCH(QSize, size);
        WindowOnScreen shown(size);
        QVERIFY(shown.shown());
        QVERIFY(shown.replayingWithSpectrum(recording_.path));
        ShownWindow::settle();
        MainWindow& window = *shown.window;
        auto* dock = named<QDockWidget>(window, "channelStatusDock");
        auto* table = named<QTableView>(window, "valuesTable");
        auto* handle = named<QWidget>(window, "liveStatusResizeHandle");
        QTRY_VERIFY(handle->isVisible());

        // Dragged up until the table has room for rows of channels.
        const int wanted = table->horizontalHeader()->height() + 3 * table->verticalHeader()->defaultSectionSize();
        dragUp(*handle, std::max(wanted - table->viewport()->height(), 0) + 40);
        QTRY_VERIFY2(table->viewport()->height() >= wanted - table->horizontalHeader()->height(),
                     qPrintable(QStringLiteral("table %1 px in %2").arg(table->viewport()->height()).arg(describe(*dock))));
        // The dock keeps the height it was opened to.
        const int opened = dock->height();
        ShownWindow::settle();
        QCOMPARE(dock->height(), opened);
        keepGrabWhenAsked(window, QStringLiteral("on screen dock ") + QString::fromLatin1(QTest::currentDataTag()));

        // The first row ticked by pointer and key, where the user sees it.
        const QModelIndex first = table->model()->index(0, 0);
        const QRect cell = table->visualRect(first);
        QVERIFY2(outOfSight(*shown.screen, *table->viewport(), cell, QStringLiteral("first row")).isEmpty(),
                 qPrintable(outOfSight(*shown.screen, *table->viewport(), cell, QStringLiteral("first row"))));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::keyClick(table->viewport(), Qt::Key_Space);
        auto* exportButton = named<QPushButton>(window, "exportCsv");
        QTRY_VERIFY(exportButton->isEnabled());
        QVERIFY(outOfSight(*shown.screen, *exportButton, exportButton->rect(), QStringLiteral("export")).isEmpty());

        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("channels.csv"));
        answerFileDialogWith(target);
        QTest::mouseClick(exportButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 0, 30000);
    }

    // A geometry stored on a larger screen, and a dock stored down to its
    // title, open fitted to the screen, the dock as tall as at a first start
    // on that screen.
    void storedLayoutOpensFittedToTheScreen_data() { addScreenColumn(); }
    void storedLayoutOpensFittedToTheScreen() {
        QFETCH(QSize, size);
        WindowOnScreen shown(size);
        QVERIFY(shown.shown());
        QVERIFY2(shown.notFilling().isEmpty(), qPrintable(shown.notFilling()));
        auto* dock = named<QDockWidget>(*shown.window, "channelStatusDock");
        const int firstStart = dock->height();
        // As stored by a window 300 px taller than the screen, its dock
        // down to its title.
        shown.window->resize(size + QSize(200, 300));
        shown.window->resizeDocks({dock}, {1}, Qt::Vertical);
        ShownWindow::settle();
        QVERIFY(shown.window->close());
        shown.window.reset();

        shown.open();
        QVERIFY(shown.shown());
        QVERIFY2(framePast(*shown.window, *shown.screen).isEmpty(), qPrintable(framePast(*shown.window, *shown.screen)));
        QVERIFY2(shown.notFilling().isEmpty(), qPrintable(shown.notFilling()));
        auto* reopened = named<QDockWidget>(*shown.window, "channelStatusDock");
        QTRY_COMPARE(reopened->height(), firstStart);
    }

    // Dragged open by its handle, the status dock keeps the height it was
    // given on every page the user turns to and over a restart.
    void draggedDockKeepsItsHeight_data() { addScreenColumn(); }
    void draggedDockKeepsItsHeight() {
        QFETCH(QSize, size);
        WindowOnScreen shown(size);
        QVERIFY(shown.shown());
        shown.window->setWorkspace(int(Workspace::Live));
        ShownWindow::settle();
        auto* handle = named<QWidget>(*shown.window, "liveStatusResizeHandle");
        QTRY_VERIFY(handle->isVisible());
        dragUp(*handle, 60);
        auto* dock = named<QDockWidget>(*shown.window, "channelStatusDock");
        const int dragged = dock->height();

        for (const Workspace page : {Workspace::Configuration, Workspace::Calibration, Workspace::Replay, Workspace::Live}) {
            shown.window->setWorkspace(int(page));
            ShownWindow::settle();
            QCOMPARE(dock->height(), dragged);
        }

        QVERIFY(shown.window->close());
        shown.window.reset();
        shown.open();
        QVERIFY(shown.shown());
        QTRY_COMPARE(named<QDockWidget>(*shown.window, "channelStatusDock")->height(), dragged);
    }

    // Moved from the largest screen to another, the window fits that one,
    // however small; back on the largest it may again not be made smaller
    // than the least size it keeps where the screen has room for it.
    void movedToAnotherScreenFitsIt_data() {
        QTest::addColumn<QSize>("size");
        for (const QSize size : kScreenSizes) {
            if (size != kLargestScreen) {
                QTest::addRow("%dx%d", size.width(), size.height()) << size;
            }
        }
    }
    void movedToAnotherScreenFitsIt() {
        QFETCH(QSize, size);
        WindowOnScreen shown(kLargestScreen);
        QVERIFY(shown.shown());
        const QSize least = shown.window->minimumSize();
        QScreen* target = screenOfSize(size);
        QVERIFY(target != nullptr);

        shown.window->move(target->geometry().topLeft() + QPoint(40, 30));
        QTRY_COMPARE(shown.window->screen(), target);
        shown.screen = target;
        QTRY_VERIFY2(shown.notFilling().isEmpty(), qPrintable(shown.notFilling()));
        QVERIFY2(framePast(*shown.window, *target).isEmpty(), qPrintable(framePast(*shown.window, *target)));

        shown.screen = screenOfSize(kLargestScreen);
        shown.window->move(shown.screen->geometry().topLeft());
        QTRY_COMPARE(shown.window->screen(), shown.screen);
        QTRY_COMPARE(shown.window->minimumSize(), least);
    }
};

// The offscreen platform with one screen of each size, beside each other,
// with window frames, which the window's fit counts.
int main(int argc, char** argv) {
    QTemporaryDir folder;
    QJsonArray screens;
    int x = 0;
    for (const QSize size : kScreenSizes) {
        screens.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("screen%1x%2").arg(size.width()).arg(size.height())},
                                   {QStringLiteral("x"), x},
                                   {QStringLiteral("y"), 0},
                                   {QStringLiteral("width"), size.width()},
                                   {QStringLiteral("height"), size.height()}});
        x += size.width();
    }
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("windowFrameMargins"), true},
                                             {QStringLiteral("screens"), screens}})
                       .toJson()) < 0) {
        return 2;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    WindowOnScreenTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_on_screen.moc"
