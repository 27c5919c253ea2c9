/*
 * Puts a plot deck and a spectrum panel into one vertical splitter and lets a toggle button show
 * or hide the panel. The panel sits in a holder whose side margins are recalculated from the plot
 * viewport's position on screen. A layout observer runs that calculation, and the toggle requests
 * it again on each showing.
 */
#include "desktop/window/frequency_split.h"

#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/window/layout_geometry_observer.h"
#include "desktop/window/measurement_splitter.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// Margins that make the holder's content span exactly the plot viewport.
void alignWithPlots(QWidget* holder, QWidget* viewport) {
    // A hidden holder has no settled geometry to measure, so the toggle schedules another pass
    // once it is shown.
    if (!holder->isVisible() || viewport == nullptr) {
        return;
    }
    const int x = holder->mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).x();
    // In a holder 800 wide, a viewport 770 wide that starts 10 in gets margins of 10 and 20.
    // Negative results become 0.
    const QMargins wanted(std::max(x, 0), 0, std::max(holder->width() - viewport->width() - x, 0), 0);
    QLayout* layout = holder->layout();
    // New margins cause another layout pass; setting them only on a difference keeps the observer
    // from running in circles.
    if (layout->contentsMargins() != wanted) {
        layout->setContentsMargins(wanted);
    }
}

} // namespace

QScrollArea* plotScrollArea(const PlotDeck& deck) {
    return deck.findChild<QScrollArea*>(QStringLiteral("plotScrollArea"));
}

MeasurementSplitter* addSpectrumPanel(QBoxLayout* pageLayout, PlotDeck* deck, SpectrumPanel* panel,
                                      QPushButton* toggle, const QString& splitterName) {
    auto* splitter = new MeasurementSplitter(Qt::Vertical, nullptr);
    splitter->setReferenceWidget(panel);
    splitter->setHandleWidth(6);
    splitter->setObjectName(splitterName);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(deck);

    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    holderLayout->addWidget(panel, 1);
    splitter->addWidget(holder);
    holder->hide();
    panel->hide();

    QScrollArea* plots = plotScrollArea(*deck);
    QWidget* viewport = plots != nullptr ? plots->viewport() : nullptr;
    auto* observer = new LayoutGeometryObserver(holder, [holder, viewport] { alignWithPlots(holder, viewport); });
    observer->watch(holder);
    observer->watch(viewport);

    // These factors share out later changes of height; the sizes at the moment of showing come
    // from the toggle handler.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    pageLayout->addWidget(splitter, 1);

    toggle->setCheckable(true);
    toggle->setStyleSheet(checkedButtonStyleSheet(isDarkTheme() ? Theme::Dark : Theme::Light));
    // The panel is the context object, so the connection ends with it.
    QObject::connect(toggle, &QPushButton::toggled, panel, [splitter, holder, panel, observer](bool shown) {
        // Both were hidden explicitly, so showing the holder alone would leave the panel hidden.
        holder->setVisible(shown);
        panel->setVisible(shown);
        if (shown) {
            observer->schedule();
            const int height = splitter->height();
            // A height of 500 is split into 300 and 200. This happens on every showing, so an
            // earlier handle position is not kept.
            splitter->setSizes({height * 3 / 5, height * 2 / 5});
        }
    });
    return splitter;
}

} // namespace tovrin::desktop
