// The replay page alone, before any recording: its spectrum split and the
// spectrum timer that follows the FFT toggle.
#include "tests/desktop/controller/controller_rig.h"

#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/window/measurement_splitter.h"
#include "desktop/window/replay_workspace.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

struct ShownReplay {
    QWidget host;
    QWidget* actions = new QWidget;
    ReplayWorkspace* page = nullptr;

    explicit ShownReplay(Controller& controller) {
        auto* layout = new QVBoxLayout(&host);
        new QHBoxLayout(actions);
        layout->addWidget(actions);
        page = new ReplayWorkspace(controller, actions);
        layout->addWidget(page, 1);
        host.resize(1000, 760);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
    }
};

} // namespace

class ReplayWorkspaceTest : public QObject {
    Q_OBJECT

private slots:
    void displayButtonsGoToTheDisplayRow() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QStringList names;
        for (int i = 0; i < shown.actions->layout()->count(); ++i) {
            names.append(shown.actions->layout()->itemAt(i)->widget()->objectName());
        }
        QCOMPARE(names, (QStringList{"editReplayDisplay", "editReplayNumericDisplays", "toggleReplaySpectrum",
                                     "openRecording"}));
    }

    // Checked: the spectrum at 2/5 of the height and the 80 ms update
    // running; unchecked: the plots take it all and the update stops.
    void spectrumToggleShowsThePanelAndRunsItsTimer() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        MeasurementSplitter* splitter = shown.page->replaySpectrumSplit();
        QPushButton* toggle = shown.page->toggleReplaySpectrum();
        QTimer* timer = shown.page->replaySpectrumTimer();
        QCOMPARE(splitter->objectName(), QStringLiteral("replaySpectrumSplit"));
        QCOMPARE(splitter->referenceWidget(), shown.page->replaySpectrumPanel());
        QVERIFY(toggle->isCheckable());

        for (int round = 0; round < 2; ++round) {
            toggle->setChecked(true);
            QVERIFY(shown.page->replaySpectrumPanel()->isVisible());
            QVERIFY(timer->isActive());
            const QList<int> sizes = splitter->sizes();
            QVERIFY2(std::abs(sizes[0] * 2 - sizes[1] * 3) <= 5,
                     qPrintable(QStringLiteral("%1 : %2").arg(sizes[0]).arg(sizes[1])));

            toggle->setChecked(false);
            QCoreApplication::processEvents();
            QVERIFY(!shown.page->replaySpectrumPanel()->isVisible());
            QVERIFY(!timer->isActive());
            QCOMPARE(shown.page->replayPlotDeck()->height(), splitter->height());
        }
    }

    void resolutionChoiceIsKept() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QCOMPARE(shown.page->replaySpectrumResolution(), 0);
        emit shown.page->replaySpectrumPanel()->resolutionChanged(tovrin::SpectrumResolution::High);
        QCOMPARE(shown.page->replaySpectrumResolution(), 1);
    }
};

QTEST_MAIN(ReplayWorkspaceTest)
#include "test_replay_workspace.moc"
