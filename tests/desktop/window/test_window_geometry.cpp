// The window at the sizes it allows, in both themes and every language: the
// header on one row where it has the room, whole texts in the header and the
// action rows, whole cards of values, the plot's room; and the details of
// the dark theme and the status bar a user sees at start-up.
#include "shown_window.h"
#include "simulator_window.h"
#include "styled_window.h"
#include "window_fit.h"
#include "tests/desktop/window/replay_rig.h"

#include "core/language.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/frequency_plot.h"
#include "desktop/displays/numeric_card.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/eliding_combo_box.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/toolbar_rows.h"
#include "desktop/window/workspace_numbering.h"
#include "tests/support/contrast_check.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QHeaderView>
#include <QScrollBar>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolTip>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;


namespace {

template <typename T>
T* named(const QWidget& window, const char* name) {
    return window.findChild<T*>(QLatin1String(name));
}

// A widget's rectangle in its window's coordinates.
QRect inWindow(const QWidget& widget) {
    return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()};
}

// What a user misses of a page's plot at the window's size: the status dock
// not yet down to its title while the plots are below their readable
// height, the plots below the height the window size allows them, the
// waveform cut or without its time axis, its zoom buttons cut. One line per
// fault.
QStringList plotFaults(const QWidget& window, const char* splitName, const char* waveformName, QSize size) {
    QStringList faults;
    auto* plots = named<QWidget>(window, splitName);
    auto* status = named<QWidget>(window, "channelStatusDock");
    if (plots->height() < PlotDeck::kReadableHeight && status->height() > status->minimumHeight()) {
        faults << QStringLiteral("plots %1 px beside %2").arg(plots->height()).arg(describe(*status));
    }
    const int plotFloor = size.height() >= 720 ? PlotDeck::kReadableHeight : PlotDeck::kSmallestHeight;
    if (plots->height() < plotFloor) {
        faults << QStringLiteral("plots %1 px").arg(plots->height());
    }
    auto* waveform = named<Waveform>(window, waveformName);
    scrollPageToShow(*waveform);
    faults << clippedByAncestors(*waveform);
    if (waveform->plotRect().height() < 60 || waveform->plotRect().bottom() >= waveform->height()) {
        faults << QStringLiteral("waveform plotted in %1 px of %2").arg(waveform->plotRect().height()).arg(describe(*waveform));
    }
    for (const QAbstractButton* button : waveform->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            faults << clippedByAncestors(*button);
        }
    }
    return faults;
}

// What a user misses of a page's waveform and spectrum, shown together: each
// whole in the window and drawn down to both its axes, the waveform's zoom
// buttons whole, the spectrum's header whole, and neither the splitter's
// grip between them nor the status dock's above the dock drawn over the
// waveform. One line per fault.
QStringList waveformAndSpectrumFaults(const QWidget& window, const char* waveformName, const char* panelName,
                                      const char* spectrumName) {
    auto* waveform = named<Waveform>(window, waveformName);
    auto* panel = named<QWidget>(window, panelName);
    auto* spectrum = named<SpectrumPlot>(window, spectrumName);
    // Where the page scrolls, each is looked at scrolled into view.
    scrollPageToShow(*waveform);
    QStringList faults = clippedByAncestors(*waveform);
    if (waveform->plotRect().height() < 60 || waveform->plotRect().bottom() >= waveform->height()) {
        faults << QStringLiteral("waveform plotted in %1 px of %2").arg(waveform->plotRect().height()).arg(describe(*waveform));
    }
    for (const QAbstractButton* button : waveform->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) {
            faults << clippedByAncestors(*button);
        }
    }
    scrollPageToShow(*panel);
    faults << clippedByAncestors(*panel) + clippedByAncestors(*spectrum);
    faults << cutTexts(*panel) + overlappingControls(*panel);
    // A selector narrower than its longest item cuts that item's text.
    for (const QComboBox* selector : panel->findChildren<QComboBox*>()) {
        if (selector->isVisible() && selector->width() < selector->sizeHint().width()) {
            faults << QStringLiteral("\"%1\" in %2 px of %3")
                          .arg(selector->currentText())
                          .arg(selector->width())
                          .arg(selector->sizeHint().width());
        }
    }
    // The amplitude axis with its zero, middle and top values, the frequency
    // axis and its title below it.
    spectrum->grab();
    const QRectF plotted = spectrum->plotRect();
    if (plotted.height() < 2 * spectrum->fontMetrics().height()) {
        faults << QStringLiteral("spectrum plotted in %1 px of %2").arg(plotted.height()).arg(describe(*spectrum));
    }
    auto* splitter = qobject_cast<QSplitter*>(panel->parentWidget()->parentWidget());
    QList<const QWidget*> grips = {named<QWidget>(window, "liveStatusResizeHandle")};
    if (splitter != nullptr) {
        grips << splitter->handle(1);
    }
    for (const QWidget* grip : grips) {
        if (grip != nullptr && grip->isVisible() && inWindow(*grip).intersects(inWindow(*waveform))) {
            faults << describe(*grip) + QStringLiteral(" over ") + describe(*waveform);
        }
    }
    return faults;
}

// Past the height the window was given: it keeps within its screen, and the
// page scrolls for what it still lacks. Empty where it kept its height.
QString grownPast(const QMainWindow& window, int heightBefore) {
    if (window.height() <= heightBefore) {
        return {};
    }
    return QStringLiteral("window %1 px tall (from %2)").arg(window.height()).arg(heightBefore);
}

} // namespace

class WindowGeometryTest : public QObject {
    Q_OBJECT

    const RisingRecordingFile recording_{3};
    // A recording of one channel, as of the single simulated device: one
    // plot frame, which keeps a minimum height as the live one does.
    const RisingRecordingFile oneChannel_{1};

private slots:

    void liveWindowFits_data() { addLanguageThemeSizeColumns(); }
    void liveWindowFits() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        StyledWindow shown(language, dark, size);
        QVERIFY(shown.previewingLive());
        const MainWindow& window = *shown.window;
        keepGrabWhenAsked(*shown.window, QStringLiteral("live ") + QString::fromLatin1(QTest::currentDataTag()));

        // The header keeps to one row where its tabs and controls fit side
        // by side with the device's whole name: Chinese from 1280 px; the
        // English titles and name need more than 1440 px.
        auto* header = named<ToolbarRows>(window, "brandHeader");
        const bool roomy = language != QStringLiteral("en") && size.width() >= 1280;
        if (roomy) {
            QCOMPARE(header->height(), header->minimumRowHeight());
        }
        auto* tabs = named<QTabBar>(window, "workspaceTabs");
        // The tabs at their full width, every title whole, inside the header.
        QVERIFY2(tabs->width() >= tabs->sizeHint().width(), qPrintable(QString::number(tabs->width())));
        QVERIFY(tabs->mapTo(header, QPoint(tabs->width(), 0)).x() <= header->width());
        // The scenario box names the device in use whole, without hovering:
        // the header wraps before it cuts the name.
        auto* scenario = dynamic_cast<ElidingComboBox*>(named<QComboBox>(window, "scenarioSelect"));
        QVERIFY(scenario != nullptr);
        QVERIFY2(!scenario->isTextElided(), qPrintable(describe(*scenario) + u' ' + scenario->currentText()));
        // The header and the rows of actions above the page: whole texts,
        // nothing drawn over anything else.
        for (const ToolbarRows* rows : window.findChildren<ToolbarRows*>()) {
            if (!rows->isVisible()) {
                continue;
            }
            const QStringList cut = cutTexts(*rows) + overlappingControls(*rows);
            QVERIFY2(cut.isEmpty(), qPrintable(rows->objectName() + u'\n' + cut.join(u'\n')));
        }

        // Every card of values is whole in view, or out of view.
        auto* area = named<QScrollArea>(window, "numericScrollArea");
        auto* deck = qobject_cast<NumericDeck*>(area->widget());
        QVERIFY(deck != nullptr && !deck->cards().empty());
        QList<QWidget*> cards;
        for (const NumericCard& card : deck->cards()) {
            cards << card.cardFrame;
        }
        const QStringList partly = partlyShown(*area, cards);
        QVERIFY2(partly.isEmpty(), qPrintable(partly.join(u'\n')));
        const QRect first(area->viewport()->mapFromGlobal(cards.front()->mapToGlobal(QPoint(0, 0))),
                          cards.front()->size());
        QVERIFY(area->viewport()->rect().contains(first));

        // The status dock gives way before the plots do: while they are below
        // their 200 px it is down to its title bar. Where the window has the
        // height, the plots keep their 200 px; at the smallest window they
        // still have the most of them that shows the curves above the axis.
        auto* plots = named<QWidget>(window, "liveSpectrumSplit");
        auto* status = named<QWidget>(window, "channelStatusDock");
        if (plots->height() < 200) {
            QCOMPARE(status->height(), status->minimumHeight());
        }
        const int plotFloor = size.height() >= 720 ? 200 : 180;
        QVERIFY2(plots->height() >= plotFloor, qPrintable(QString::number(plots->height())));
        // The plot whole in view, down to its time axis, with a readable
        // height of curves above the axis.
        auto* waveform = named<Waveform>(window, "liveWaveform");
        const QStringList plotCut = clippedByAncestors(*waveform);
        QVERIFY2(plotCut.isEmpty(), qPrintable(plotCut.join(u'\n')));
        QVERIFY2(waveform->plotRect().height() >= 60, qPrintable(QString::number(waveform->plotRect().height())));
        QVERIFY(waveform->plotRect().bottom() < waveform->height());
        // Its zoom buttons whole beside it.
        for (const QAbstractButton* button : waveform->findChildren<QAbstractButton*>()) {
            if (button->isVisible()) {
                const QStringList buttonCut = clippedByAncestors(*button);
                QVERIFY2(buttonCut.isEmpty(), qPrintable(buttonCut.join(u'\n')));
            }
        }

        // The live spectrum, switched on where the window has the height,
        // gets a readable plot of its own.
        if (size.height() >= 960) {
            auto* spectrum = named<QPushButton>(window, "toggleLiveSpectrum");
            spectrum->setChecked(true);
            auto* spectrumPlot = named<QWidget>(window, "liveSpectrumPlot");
            QTRY_VERIFY(spectrumPlot->isVisible());
            ShownWindow::settle();
            QVERIFY2(spectrumPlot->height() >= 150, qPrintable(QString::number(spectrumPlot->height())));
            QVERIFY2(plots->height() >= 200 + 150, qPrintable(QString::number(plots->height())));
            spectrum->setChecked(false);
        }

        // The replay page: its title and times, its rows of playback and
        // view controls, and the rows above it.
        shown.window->controller().stopAcquisition();
        QVERIFY(shown.showingReplayOf(recording_.path));
        auto* replay = window.findChild<ReplayWorkspace*>();
        keepGrabWhenAsked(*shown.window, QStringLiteral("replay ") + QString::fromLatin1(QTest::currentDataTag()));
        QList<const QWidget*> replayParts = {replay};
        for (const ToolbarRows* rows : window.findChildren<ToolbarRows*>()) {
            if (rows->isVisible()) {
                replayParts << rows;
            }
        }
        for (const QWidget* part : replayParts) {
            const QStringList cut = cutTexts(*part) + overlappingControls(*part);
            QVERIFY2(cut.isEmpty(), qPrintable(part->objectName() + u'\n' + cut.join(u'\n')));
        }
        auto* timestamp = named<QLabel>(*replay, "replayTimestamp");
        QVERIFY(timestamp->height() >= timestamp->heightForWidth(timestamp->width()));
    }

    // With the simulator's several devices, whose row has the longest name,
    // the box still shows it whole, and the header around it stays whole.
    void scenarioBoxNamesSeveralDevicesWhole_data() { addLanguageSizeColumns(); }
    void scenarioBoxNamesSeveralDevicesWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        StyledWindow shown(language, false, size);
        QVERIFY(shown.shown());
        QVERIFY(shown.window->controller().useSimulatedDevices(true));
        shown.window->refresh();
        ShownWindow::settle();
        keepGrabWhenAsked(*shown.window, QStringLiteral("several devices ") + QString::fromLatin1(QTest::currentDataTag()));

        auto* scenario = dynamic_cast<ElidingComboBox*>(named<QComboBox>(*shown.window, "scenarioSelect"));
        QVERIFY(scenario != nullptr);
        QCOMPARE(scenario->currentText(), scenario->itemText(0));
        QVERIFY2(!scenario->isTextElided(), qPrintable(describe(*scenario) + u' ' + scenario->currentText()));
        auto* header = named<ToolbarRows>(*shown.window, "brandHeader");
        const QStringList cut = cutTexts(*header) + overlappingControls(*header);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        const QRect box(scenario->mapTo(header, QPoint(0, 0)), scenario->size());
        QVERIFY2(header->rect().contains(box), qPrintable(describe(*scenario)));
        // The status bar's line of facts, longest beside several devices,
        // whole or shortened with the whole line in its tooltip.
        const QStringList barCut = cutTexts(*shown.window->statusBar());
        QVERIFY2(barCut.isEmpty(), qPrintable(barCut.join(u'\n')));
    }

    // The replay page's plot at every size, in an ordinary font: the status
    // dock gives way first, then the plots lend height, as on the live page,
    // and only then does the page scroll.
    void replayPlotFits_data() { addLanguageThemeSizeColumns(); }
    void replayPlotFits() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        StyledWindow shown(language, dark, size);
        QVERIFY(shown.shown());
        QVERIFY(shown.showingReplayOf(oneChannel_.path));
        // The window lays itself out over a few turns of the event loop.
        QStringList faults;
        const auto grab = qScopeGuard([&] {
            keepGrabWhenAsked(*shown.window, QStringLiteral("replay plot ") + QString::fromLatin1(QTest::currentDataTag()));
        });
        QTRY_VERIFY2((faults = plotFaults(*shown.window, "replaySpectrumSplit", "replayWaveform", size)).isEmpty(),
                     qPrintable(faults.join(u'\n')));
        // The window keeps its size: what neither the dock nor the plots
        // can give, the page scrolls, and only once both have given it.
        ShownWindow::settle();
        const QString grown = grownPast(*shown.window, size.height());
        QVERIFY2(grown.isEmpty(), qPrintable(grown));
        auto* page = named<QScrollArea>(*shown.window, "replayPageScrollArea");
        if (page->verticalScrollBar()->maximum() > 0) {
            QCOMPARE(named<PlotDeck>(*shown.window, "replayPlotDeck")->minimumHeight(), PlotDeck::kSmallestHeight);
            auto* status = named<QWidget>(*shown.window, "channelStatusDock");
            QCOMPARE(status->height(), status->minimumHeight());
        }
        QCOMPARE(shown.window->width(), size.width());
    }

    // With the spectrum on, both measurement pages show the waveform and the
    // spectrum, each down to its axes, at every size the window allows.
    void spectrumFitsBesideTheWaveform_data() { addLanguageThemeSizeColumns(); }
    void spectrumFitsBesideTheWaveform() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        StyledWindow shown(language, dark, size);
        QVERIFY(shown.previewingLive());
        const MainWindow& window = *shown.window;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        const int liveMinimum = shown.window->minimumHeight();
        QTest::mouseClick(named<QPushButton>(window, "toggleLiveSpectrum"), Qt::LeftButton);
        auto* liveSpectrum = named<SpectrumPlot>(window, "liveSpectrumPlot");
        QTRY_VERIFY(liveSpectrum->isVisible() && liveSpectrum->message().isEmpty());
        ShownWindow::settle();
        // The window lays itself out over a few turns of the event loop.
        QStringList faults;
        auto grab = qScopeGuard([&] { keepGrabWhenAsked(*shown.window, QStringLiteral("live spectrum ") + tag); });
        QTRY_VERIFY2(
            (faults = waveformAndSpectrumFaults(window, "liveWaveform", "liveSpectrumPanel", "liveSpectrumPlot")).isEmpty(),
            qPrintable(faults.join(u'\n')));

        grab.dismiss();
        keepGrabWhenAsked(*shown.window, QStringLiteral("live spectrum ") + tag);
        // The window keeps its height; the page scrolls instead.
        ShownWindow::settle();
        const QString grownLive = grownPast(*shown.window, size.height());
        QVERIFY2(grownLive.isEmpty(), qPrintable(grownLive));
        // Switched off, the spectrum leaves the window as small as it may
        // be made without it.
        QTest::mouseClick(named<QPushButton>(window, "toggleLiveSpectrum"), Qt::LeftButton);
        QTRY_COMPARE(shown.window->minimumHeight(), liveMinimum);

        shown.window->controller().stopAcquisition();
        QVERIFY(shown.showingReplayOf(oneChannel_.path));
        const int replayMinimum = shown.window->minimumHeight();
        const int replayHeight = shown.window->height();
        QTest::mouseClick(named<QPushButton>(window, "toggleReplaySpectrum"), Qt::LeftButton);
        auto* replaySpectrum = named<SpectrumPlot>(window, "replaySpectrumPlot");
        QTRY_VERIFY(replaySpectrum->isVisible() && replaySpectrum->message().isEmpty());
        ShownWindow::settle();
        auto replayGrab =
            qScopeGuard([&] { keepGrabWhenAsked(*shown.window, QStringLiteral("replay spectrum ") + tag); });
        QTRY_VERIFY2(
            (faults = waveformAndSpectrumFaults(window, "replayWaveform", "replaySpectrumPanel", "replaySpectrumPlot"))
                .isEmpty(),
            qPrintable(faults.join(u'\n')));
        replayGrab.dismiss();
        keepGrabWhenAsked(*shown.window, QStringLiteral("replay spectrum ") + tag);
        ShownWindow::settle();
        const QString grownReplay = grownPast(*shown.window, replayHeight);
        QVERIFY2(grownReplay.isEmpty(), qPrintable(grownReplay));
        QTest::mouseClick(named<QPushButton>(window, "toggleReplaySpectrum"), Qt::LeftButton);
        QTRY_COMPARE(shown.window->minimumHeight(), replayMinimum);
    }

    // The plots lend height to the smallest window only: grown again, the
    // window gives it back to them before the status dock takes any.
    void plotsTakeTheirRoomBackAsTheWindowGrows() {
        StyledWindow shown(QStringLiteral("zh_CN"), false, QSize(1000, 650));
        QVERIFY(shown.previewingLive());
        auto* deck = named<PlotDeck>(*shown.window, "plotDeck");
        auto* waveform = named<Waveform>(*shown.window, "liveWaveform");
        QVERIFY(deck != nullptr && deck->isVisible());
        QVERIFY2(deck->minimumHeight() < PlotDeck::kReadableHeight, qPrintable(QString::number(deck->minimumHeight())));
        QVERIFY(clippedByAncestors(*waveform).isEmpty());

        shown.window->resize(1280, 800);
        ShownWindow::settle();
        QCOMPARE(deck->minimumHeight(), PlotDeck::kReadableHeight);
        QVERIFY2(deck->height() >= PlotDeck::kReadableHeight, qPrintable(QString::number(deck->height())));

        shown.window->resize(1000, 650);
        ShownWindow::settle();
        QVERIFY(clippedByAncestors(*waveform).isEmpty());
        auto* status = named<QWidget>(*shown.window, "channelStatusDock");
        QCOMPARE(status->height(), status->minimumHeight());
    }

    // The configuration table: its rows above its own scroll bar, the hint
    // above it on as many lines as it wraps to, and at the default size every
    // column up to "设置" in view.
    void configurationPageFits_data() { addLanguageThemeSizeColumns(); }
    void configurationPageFits() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        StyledWindow shown(language, dark, size);
        QVERIFY(shown.shown());
        shown.window->setWorkspace(int(Workspace::Configuration));
        shown.window->refresh();
        ShownWindow::settle();
        const MainWindow& window = *shown.window;

        keepGrabWhenAsked(*shown.window, QStringLiteral("configuration ") + QString::fromLatin1(QTest::currentDataTag()));
        auto* table = named<QTableView>(window, "configTable");
        QVERIFY(table->isVisible() && table->model()->rowCount() > 0);
        const int rowsHeight = table->verticalHeader()->length();
        const int firstRow = table->verticalHeader()->sectionSize(0);
        // Every row in view, or the table scrolls them; never less than one.
        QVERIFY2(table->viewport()->height() >= firstRow,
                 qPrintable(QStringLiteral("%1 < %2").arg(table->viewport()->height()).arg(firstRow)));
        QVERIFY2(table->viewport()->height() >= rowsHeight || table->verticalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("%1 < %2").arg(table->viewport()->height()).arg(rowsHeight)));

        // The card holds its hint and the whole table, scroll bar included.
        auto* card = named<QWidget>(window, "channelConfigurationCard");
        QVERIFY2(card->rect().contains(table->geometry()),
                 qPrintable(describe(*table) + QStringLiteral(" in ") + describe(*card)));
        auto* hint = named<QLabel>(*card, "muted");
        QVERIFY(hint->isVisible() && !hint->text().isEmpty());
        QVERIFY2(hint->height() >= hint->heightForWidth(hint->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(hint->height()).arg(hint->heightForWidth(hint->width()))));
        QVERIFY(!hint->geometry().intersects(table->geometry()));

        if (size.width() >= 1440) {
            const int settings = tovrin::desktop::ChannelModel::SettingsColumn;
            table->horizontalScrollBar()->setValue(0);
            const int right = table->columnViewportPosition(settings) + table->columnWidth(settings);
            QVERIFY2(right <= table->viewport()->width(),
                     qPrintable(QStringLiteral("%1 > %2").arg(right).arg(table->viewport()->width())));
        }
    }

    // The task panel's table of recording channels, as the configuration
    // page shows it: every heading whole.
    void taskChannelHeadingsReadWhole_data() { addLanguageThemeSizeColumns(); }
    void taskChannelHeadingsReadWhole() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        StyledWindow shown(language, dark, size);
        QVERIFY(shown.shown());
        shown.window->setWorkspace(int(Workspace::Configuration));
        auto* tabs = named<QTabWidget>(*shown.window, "configurationTabs");
        auto* table = named<QTableWidget>(*shown.window, "acquisitionTaskChannels");
        QVERIFY(tabs != nullptr && table != nullptr);
        tabs->setCurrentIndex(tabs->count() - 1);
        // A task of its own shows the table.
        named<QAbstractButton>(*shown.window, "addAcquisitionTask")->click();
        ShownWindow::settle();
        named<QAbstractButton>(*shown.window, "acquisitionTaskTab_0")->click();
        shown.window->refresh();
        ShownWindow::settle();
        QVERIFY(table->isVisible() && table->rowCount() > 0);
        // The cells the refresh replaced go as the event loop would let them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShownWindow::settle();
        keepGrabWhenAsked(*shown.window, QStringLiteral("task channels ") + QString::fromLatin1(QTest::currentDataTag()));

        QHeaderView* header = table->horizontalHeader();
        table->horizontalScrollBar()->setValue(0);
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) {
                continue;
            }
            const QString title = table->horizontalHeaderItem(column)->text();
            QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column),
                     qPrintable(QStringLiteral("\"%1\" in %2 px of %3")
                                    .arg(title)
                                    .arg(header->sectionSize(column))
                                    .arg(header->sectionSizeHint(column))));
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            QVERIFY2(right <= header->viewport()->width(),
                     qPrintable(QStringLiteral("\"%1\" ends at %2 of %3").arg(title).arg(right).arg(
                         header->viewport()->width())));
        }
        auto* heading = named<QLabel>(*table, "taskChannelHeading");
        QVERIFY2(heading->fontMetrics().horizontalAdvance(heading->text()) <= heading->width(), qPrintable(describe(*heading)));
    }

    // The calibration page on its sensitivity tab: no scrolling into blank
    // room, no line meant for the multi-point tab, and the status dock's
    // handle clear of every text.
    void calibrationPageFits_data() { addLanguageThemeSizeColumns(); }
    void calibrationPageFits() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        StyledWindow shown(language, dark, size);
        QVERIFY(shown.shown());
        shown.window->setWorkspace(int(Workspace::Calibration));
        shown.window->refresh();
        auto* modes = named<QTabWidget>(*shown.window, "calibrationModes");
        modes->setCurrentIndex(0);
        ShownWindow::settle();
        const MainWindow& window = *shown.window;

        keepGrabWhenAsked(*shown.window, QStringLiteral("calibration ") + QString::fromLatin1(QTest::currentDataTag()));
        auto* area = named<QScrollArea>(window, "calibrationScrollArea");
        QWidget* panel = area->widget();
        // The lowest visible text or control of the tab shown.
        const QWidget* page = modes->currentWidget();
        int lowest = 0;
        for (const QWidget* child : page->findChildren<QWidget*>()) {
            const bool content = qobject_cast<const QLabel*>(child) != nullptr ||
                                 qobject_cast<const QAbstractButton*>(child) != nullptr ||
                                 qobject_cast<const QComboBox*>(child) != nullptr ||
                                 qobject_cast<const QAbstractSpinBox*>(child) != nullptr;
            if (content && child->isVisibleTo(panel) && !child->size().isEmpty()) {
                lowest = std::max(lowest, child->mapTo(panel, QPoint(0, child->height())).y());
            }
        }
        // Scrolling ends at the tab's own content, not in blank room.
        if (area->verticalScrollBar()->maximum() > 0) {
            QVERIFY2(panel->height() - lowest <= 40,
                     qPrintable(QStringLiteral("%1 px blank below %2").arg(panel->height() - lowest).arg(lowest)));
        }
        // No line of the tab cut by the view's bottom edge, just above the
        // status dock's handle, where it would read as underlined.
        const int viewBottom = area->viewport()->height();
        for (const QWidget* child : panel->findChildren<QWidget*>()) {
            const bool line = qobject_cast<const QLabel*>(child) != nullptr ||
                              qobject_cast<const QAbstractButton*>(child) != nullptr ||
                              qobject_cast<const QComboBox*>(child) != nullptr ||
                              qobject_cast<const QAbstractSpinBox*>(child) != nullptr;
            if (!line || !child->isVisibleTo(panel) || child->size().isEmpty()) {
                continue;
            }
            const int top = child->mapTo(area->viewport(), QPoint(0, 0)).y();
            QVERIFY2(top >= viewBottom || top + child->height() <= viewBottom,
                     qPrintable(describe(*child) + QStringLiteral(" cut at %1 px").arg(viewBottom - top)));
        }
        // The multi-point tab's line stays with that tab.
        auto* status = named<QLabel>(window, "calibrationStatus");
        QVERIFY2(!status->isVisible() || status->text().isEmpty(), qPrintable(status->text()));

        // The handle above the status dock covers no text.
        auto* handle = named<QWidget>(window, "liveStatusResizeHandle");
        if (handle->isVisible()) {
            const QRect handleRect(handle->mapTo(shown.window.get(), QPoint(0, 0)), handle->size());
            for (const QLabel* label : window.findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty() || label->window() != shown.window.get()) {
                    continue;
                }
                // The part of the label on screen, not what its scroll area hides.
                const QRect shownPart = label->visibleRegion().boundingRect() & label->contentsRect();
                const QRect text(label->mapTo(shown.window.get(), shownPart.topLeft()), shownPart.size());
                QVERIFY2(!handleRect.intersects(text),
                         qPrintable(describe(*label) + u' ' + label->text() + QStringLiteral(" under handle ") +
                                    describe(*handle)));
            }
        }
    }

    // The properties dock, however short the window leaves it, shows no
    // line or button cut by its bottom edge: "编辑通道设置" is whole in view
    // or scrolled to.
    void propertiesDockShowsNoCutLine_data() { addLanguageThemeSizeColumns(); }
    void propertiesDockShowsNoCutLine() {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        StyledWindow shown(language, dark, size);
        QVERIFY(shown.shown());
        auto* area = named<QScrollArea>(*shown.window, "propertiesScrollArea");
        QVERIFY(area != nullptr && area->isVisible());
        QWidget* panel = area->widget();
        const int viewBottom = area->viewport()->height();
        for (const QWidget* child : panel->findChildren<QWidget*>()) {
            const bool line = qobject_cast<const QLabel*>(child) != nullptr ||
                              qobject_cast<const QAbstractButton*>(child) != nullptr;
            if (!line || !child->isVisibleTo(panel) || child->size().isEmpty()) {
                continue;
            }
            const int top = child->mapTo(area->viewport(), QPoint(0, 0)).y();
            QVERIFY2(top >= viewBottom || top + child->height() <= viewBottom,
                     qPrintable(describe(*child) + QStringLiteral(" cut at %1 px").arg(viewBottom - top)));
        }
    }

    // A notice given while the window is still hidden (a connection at
    // start-up) shows once the window does, with the status bar's own text
    // out of its way, and for its whole time.
    void noticeBeforeShowingWaitsForTheWindow() {
        PrivateWindowHome home;
        auto window = makeSimulatorWindow();
        window->showStatusMessage(QStringLiteral("已连接 VMT620"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        ShownWindow::settle();
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("已连接 VMT620"));
        QVERIFY(!named<QLabel>(*window, "sessionStatus")->isVisible());
        window->showStatusMessage(QStringLiteral(" "));
        QVERIFY(window->statusBar()->currentMessage().isEmpty());
        QVERIFY(named<QLabel>(*window, "sessionStatus")->isVisible());
    }

    // The "T" of the symbol, at the foot of its stem, against the header.
    void logoStandsOutOfTheHeader_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void logoStandsOutOfTheHeader() {
        QFETCH(bool, dark);
        ProcessDefaults defaults;
        ShownWindow shown;
        QVERIFY(shown.show());
        shown.window->applyTheme(dark, false);
        ShownWindow::settle();

        auto* symbol = named<QLabel>(*shown.window, "brandSymbol");
        QVERIFY(!symbol->pixmap().isNull());
        const QImage window = shown.window->grab().toImage();
        const QPoint symbolAt = symbol->mapTo(shown.window.get(), QPoint(0, 0));
        const double stem = textContrast(window, QRect(symbolAt + QPoint(6, 36), QSize(9, 6)));
        QVERIFY2(stem >= kLargeTextContrast, qPrintable(QString::number(stem)));
    }

    // A tooltip in the window's colours, also where the desktop gives
    // tooltips a light palette of their own.
    void tooltipsFollowTheTheme_data() { logoStandsOutOfTheHeader_data(); }
    void tooltipsFollowTheTheme() {
        QFETCH(bool, dark);
        ProcessDefaults defaults;
        const QPalette desktopTips = QToolTip::palette();
        QPalette lightTips = desktopTips;
        lightTips.setColor(QPalette::ToolTipBase, Qt::white);
        lightTips.setColor(QPalette::ToolTipText, Qt::black);
        QToolTip::setPalette(lightTips);
        const auto restoreTips = qScopeGuard([&] { QToolTip::setPalette(desktopTips); });
        ShownWindow shown;
        QVERIFY(shown.show());
        shown.window->applyTheme(dark, false);
        ShownWindow::settle();
        auto* settings = named<QWidget>(*shown.window, "settingsButton");
        QToolTip::showText(settings->mapToGlobal(QPoint(4, 4)), QStringLiteral("设置"), settings);
        QWidget* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible()) {
                tip = top;
            }
        }
        QVERIFY(tip != nullptr);
        const QImage tipImage = tip->grab().toImage();
        const QColor background = tipImage.pixelColor(3, tipImage.height() / 2);
        QToolTip::hideText();
        QCOMPARE(background.lightnessF() < 0.3, dark);
        const QColor windowColour = shown.window->palette().color(QPalette::Window);
        QCOMPARE(windowColour.lightnessF() < 0.3, dark);
    }
};

QTEST_MAIN(WindowGeometryTest)
#include "test_window_geometry.moc"
