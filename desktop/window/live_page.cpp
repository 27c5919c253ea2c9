#include "desktop/window/live_page.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/elided_line.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/panels/flow_layout.h"
#include "desktop/window/measurement_splitter.h"
#include "desktop/window/numeric_scroll_area.h"
#include "desktop/window/frequency_split.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace tovrin::desktop {

namespace {

QPushButton* displayButton(QWidget* actions, const char* objectName, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(objectName));
    actions->layout()->addWidget(button);
    return button;
}

} // namespace

LivePage::LivePage(Controller& controller, QWidget* displayActions) : controller_(controller) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);

    // The badge follows the title on its line, and goes under it where the
    // page is too narrow for both (a large font on a small window): beside
    // it, the title would run under the badge.
    auto* headerRow = new QWidget;
    auto* header = new FlowLayout(headerRow, 8, 2, FlowLayout::Asks::WidestPreferringOneLine);
    header->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(desktop::tr("实时测量"));
    title->setObjectName(QStringLiteral("sectionTitle"));
    // The refresh finds the badge by its object name and fills it.
    acquisitionBadge_ = new QLabel;
    acquisitionBadge_->setObjectName(QStringLiteral("acquisitionBadge"));
    // The task line grows with its count and status (a recording's path
    // among them): on a line of its own under the title and the badge, the
    // page's whole width, it reads as one line, shortened with its whole
    // text in the tooltip where even that is short. Beside the title it had
    // a few words' room and broke into a column of them.
    liveTaskHint_ = new QLabel;
    liveTaskHint_->setObjectName(QStringLiteral("liveTaskHint"));
    liveTaskHintLine_ = new ElidedLine(liveTaskHint_);
    liveTaskHint_->hide();
    for (QLabel* whole : {title, acquisitionBadge_}) {
        whole->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    header->addWidget(title);
    header->addWidget(acquisitionBadge_);
    layout->addWidget(headerRow);
    layout->addWidget(liveTaskHint_);

    editMeasurementDisplay_ = displayButton(displayActions, "editMeasurementDisplay", desktop::tr("编辑显示"));

    liveCaption_ = new QLabel;
    liveCaption_->setObjectName(QStringLiteral("muted"));
    liveCaption_->setTextFormat(Qt::PlainText);
    // The channel, its device and what is shown: on further lines where the
    // page is narrower than they are.
    liveCaption_->setWordWrap(true);
    layout->addWidget(liveCaption_);

    editNumericDisplays_ = displayButton(displayActions, "editNumericDisplays", desktop::tr("编辑数值"));

    liveNumericDeck_ = new NumericDeck(nullptr, false);
    liveNumericDeck_->setProperty("precisionTheme", true);
    installStatisticsProvider();
    numericScrollArea_ = new NumericScrollArea(liveNumericDeck_, QStringLiteral("numericScrollArea"));
    layout->addWidget(numericScrollArea_);

    liveWaveform_ = new Waveform(nullptr);
    liveWaveform_->setObjectName(QStringLiteral("liveWaveform"));
    livePlotDeck_ = new PlotDeck(liveWaveform_, nullptr, false);

    liveSpectrumPanel_ = new SpectrumPanel(nullptr, SpectrumPanel::Mode::Live);
    toggleLiveSpectrum_ = displayButton(displayActions, "toggleLiveSpectrum", desktop::tr("FFT 频谱"));
    toggleLiveSpectrum_->setToolTip(desktop::tr("显示当前通道的实时频谱"));
    liveSpectrumSplit_ = addSpectrumPanel(layout, livePlotDeck_, liveSpectrumPanel_, toggleLiveSpectrum_,
                                          QStringLiteral("liveSpectrumSplit"));

    connect(editMeasurementDisplay_, &QPushButton::clicked, this, [this] { editMeasurementDisplay(0); });
    connect(editNumericDisplays_, &QPushButton::clicked, liveNumericDeck_, &NumericDeck::editNumericDisplays);
    connect(livePlotDeck_, &PlotDeck::editRequested, this, &LivePage::editMeasurementDisplay);
    connectPlotDeck();
    // Queued: a click on a curve selects its channel after the deck has
    // finished handling the click.
    connect(
        livePlotDeck_, &PlotDeck::channelActivated, &controller_,
        [this](const QString& id) { controller_.selectChannel(id.toStdString()); }, Qt::QueuedConnection);
    connect(liveSpectrumPanel_, &SpectrumPanel::resolutionChanged, &controller_,
            [this](SpectrumResolution resolution) { controller_.setSpectrumResolution(static_cast<int>(resolution)); });
    connect(toggleLiveSpectrum_, &QPushButton::toggled, &controller_, &Controller::setLiveSpectrumEnabled);
}

LivePage::~LivePage() = default;

} // namespace tovrin::desktop
