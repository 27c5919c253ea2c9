// The whole window at the sizes it allows, in every language, in the
// default font and in the larger ones desktops offer (a large-text setting,
// a screen scaled by a quarter: 14 px, and 16 px where the window has the
// room of a laptop's screen): on every page, every tab within it and
// every acquisition mode the configuration page shows, with several devices
// connected, previewing, during a countdown task and replaying, no text is
// cut (unless shortened with the whole text in its tooltip), no two controls
// are drawn over each other, and nothing scrolls sideways. The checks walk
// the widgets shown, so a new editor or page is covered without a new row.
#include "geometry_faults.h"
#include "shown_tabs.h"
#include "styled_window.h"
#include "tests/desktop/window/replay_rig.h"
#include "tests/support/row_share.h"

#include "desktop/controller/controller.h"
#include "desktop/window/workspace_numbering.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <initializer_list>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// The fonts each window size is looked at in; 0 is the default font.
// 857 × 557 is a 1000 × 650 screen on a desktop that scales by 7/6 (a
// 112 dpi font setting, 14 px text): Qt scales the controls with the text,
// and the window has that many pixels of its own to lay them out in.
struct SizeAndFonts {
    QSize size;
    std::initializer_list<int> fontPixels;
};
const SizeAndFonts kSizesAndFonts[] = {
    {QSize(1000, 650), {0, 14}},
    {QSize(1280, 720), {0, 14, 16}},
    {QSize(857, 557), {0}},
};

// Looks at the window as it is, then with each other tab of every tab
// widget shown on it, tab widgets within tabs included.
void visitEveryTab(QWidget& window, const QString& where, QList<QTabWidget*>& visited,
                   const std::function<void(const QString&)>& look) {
    look(where);
    for (QTabWidget* tabs : shownTabWidgets(window)) {
        if (visited.contains(tabs)) {
            continue;
        }
        visited << tabs;
        const int first = tabs->currentIndex();
        for (int index = 0; index < tabs->count(); ++index) {
            if (index == first || !tabs->isTabEnabled(index)) {
                continue;
            }
            tabs->setCurrentIndex(index);
            ShownWindow::settle();
            visitEveryTab(window, where + QStringLiteral(" / \"%1\"").arg(tabs->tabText(index)), visited, look);
        }
        tabs->setCurrentIndex(first);
        ShownWindow::settle();
    }
}

// The window on a screen of size: on the offscreen platform's larger one
// it grows to what its content asks for, and a text such a screen cuts at
// its edge would read whole. A screen smaller than the window's least size
// lets it be as small as the screen.
void keepToScreenOf(QWidget& window, QSize size) {
    window.setMinimumSize(window.minimumSize().boundedTo(size));
    window.setMaximumSize(size);
    window.resize(size);
    ShownWindow::settle();
}

} // namespace

class WindowGeometrySweepTest : public QObject {
    Q_OBJECT

    const RisingRecordingFile recording_{3};

    QStringList faults_;
    int looks_ = 0;

    // Every fault of the window as it is shown now, each line led by where.
    void look(MainWindow& window, const QString& where) {
        window.refresh();
        ShownWindow::settle();
        // A live value that came in the last turn has resized its card's row
        // and asked for a layout that runs before the card is drawn: the
        // check looks at the window as it is drawn, not halfway.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Numbered: a name of Chinese tabs alone would be lost in the file name.
        keepGrabWhenAsked(window, QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(QTest::currentDataTag())).arg(++looks_).arg(where));
        for (const QString& fault : geometryFaults(window)) {
            faults_ << where + QStringLiteral(": ") + fault;
        }
    }

    void lookAtEveryTab(MainWindow& window, const QString& where) {
        QList<QTabWidget*> visited;
        visitEveryTab(window, where, visited, [&](const QString& at) { look(window, at); });
    }

private slots:
    void nothingCutOrOverlapping_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("fontPixels");
        RowShare share; // the sweep is long: each test entry takes its share
        for (const char* language : {"zh_CN", "en", "zh_TW"}) {
            for (const auto& [size, fonts] : kSizesAndFonts) {
                for (const int pixels : fonts) {
                    if (!share.keepsNext()) {
                        continue;
                    }
                    const QByteArray font = pixels == 0 ? QByteArray("default font") : QByteArray::number(pixels) + " px font";
                    QTest::addRow("%s, %dx%d, %s", language, size.width(), size.height(), font.constData())
                        << QString::fromLatin1(language) << size << pixels;
                }
            }
        }
    }
    void nothingCutOrOverlapping() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(int, fontPixels);
        faults_.clear();
        ProcessDefaults defaults;
        if (fontPixels > 0) {
            QFont font = QApplication::font();
            font.setPixelSize(fontPixels);
            QApplication::setFont(font);
        }
        StyledWindow shown(language, false, size);
        QVERIFY(shown.shown());
        MainWindow& window = *shown.window;
        keepToScreenOf(window, size);
        QCOMPARE(window.size(), size);
        Controller& controller = window.controller();
        QVERIFY(controller.useSimulatedDevices(true));
        window.refresh();
        ShownWindow::settle();

        // The configuration page in each acquisition mode, every tab of it.
        window.setWorkspace(int(Workspace::Configuration));
        auto* mode = window.findChild<QComboBox*>(QStringLiteral("acquisitionTaskMode"));
        QVERIFY(mode != nullptr);
        for (int index = 0; index < mode->count(); ++index) {
            mode->setCurrentIndex(index);
            lookAtEveryTab(window, QStringLiteral("configuration, \"%1\"").arg(mode->itemText(index)));
        }
        window.setWorkspace(int(Workspace::Calibration));
        lookAtEveryTab(window, QStringLiteral("calibration"));

        // Previewing, with and without the spectrum.
        QVERIFY(controller.startPreview());
        QVERIFY(previewWithSamples(controller));
        window.setWorkspace(int(Workspace::Live));
        lookAtEveryTab(window, QStringLiteral("live"));
        auto* spectrum = window.findChild<QPushButton*>(QStringLiteral("toggleLiveSpectrum"));
        QVERIFY(spectrum != nullptr);
        spectrum->setChecked(true);
        lookAtEveryTab(window, QStringLiteral("live with the spectrum"));
        spectrum->setChecked(false);
        controller.stopAcquisition();

        // A countdown task started from the configuration page, waiting.
        window.setWorkspace(int(Workspace::Configuration));
        mode->setCurrentIndex(mode->findData(3));
        auto* start = window.findChild<QPushButton*>(QStringLiteral("startAcquisitionTask"));
        QVERIFY(start != nullptr);
        start->click();
        auto* taskLine = window.findChild<QLabel*>(QStringLiteral("liveTaskHint"));
        QVERIFY(taskLine != nullptr);
        QVERIFY(refreshUntil(controller, [&] {
            window.refresh();
            return !taskLine->isHidden();
        }));
        // A started task shows the live page; the user goes back to look.
        window.setWorkspace(int(Workspace::Configuration));
        lookAtEveryTab(window, QStringLiteral("configuration, countdown running"));
        window.setWorkspace(int(Workspace::Live));
        lookAtEveryTab(window, QStringLiteral("live, countdown running"));
        // The task's line reads as a line, not as a column of its words.
        if (taskLine->height() >= 2 * taskLine->fontMetrics().lineSpacing()) {
            faults_ << QStringLiteral("live, countdown running: the task line \"%1\" takes %2 px: %3")
                           .arg(taskLine->text())
                           .arg(taskLine->height())
                           .arg(describe(*taskLine));
        }
        controller.stopAcquisition();

        // A recording replayed.
        QVERIFY(shown.showingReplayOf(recording_.path));
        lookAtEveryTab(window, QStringLiteral("replay"));

        // One line each: a joined list would be cut short in the report.
        for (const QString& fault : std::as_const(faults_)) {
            qWarning().noquote() << fault;
        }
        QVERIFY2(faults_.isEmpty(), "the faults are listed above");
    }
};

QTEST_MAIN(WindowGeometrySweepTest)
#include "test_window_geometry_sweep.moc"
