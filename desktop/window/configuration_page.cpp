/*
 * Builds the configuration page's three tabs, the nameplate form and the hidden apply row, and
 * links them to the editors that do the work. The constructor leaves a page that works alone, with
 * empty hooks and a NoCalibration object; attachWindow later puts in the window's hooks and the
 * real calibration session. The build steps depend on each other, since the editors receive
 * widgets made by the steps before them.
 */
#include "desktop/window/configuration_page.h"

#include "core/translation.h"
#include "desktop/panels/acquisition_task_panel.h"
#include "desktop/panels/calibration_access.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/channel_row_editors.h"
#include "desktop/panels/math_panel.h"
#include "desktop/panels/nameplate_editor.h"
#include "desktop/window/nameplate_settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tovrin::desktop {

ConfigurationPage::ConfigurationPage(Controller& controller, QWidget* window, StatusNotice notice)
    : QTabWidget(window), controller_(controller), notice_(std::move(notice)) {
    setObjectName(QStringLiteral("configurationTabs"));
    configModel_ = new ChannelModel(this);
    auto* settings = new QWidget;
    settings->setObjectName(QStringLiteral("channelInputSettings"));
    // Added while still empty, so that the tab already sits under the window, and takes its style,
    // when the table is built inside it.
    addTab(settings, desktop::tr("通道设置"));
    // Runs the table's set-up, so it has to precede buildEditors, which hands configTable_ to the
    // row editors.
    buildChannelInputSettings(settings);
    // Created without a parent because another page will show it; buildEditors reads its widgets,
    // so it must exist by then.
    nameplateSettings_ = new NameplateSettings;
    buildEditors();
    buildApplyRow(window);
    // Needs no parent here: addTab takes the panel over.
    mathPanel_ = new MathPanel(&controller_, nullptr);
    addTab(mathPanel_, desktop::tr("数字运算"));
    acquisitionTaskPanel_ = new AcquisitionTaskPanel(&controller_, nullptr);
    addTab(acquisitionTaskPanel_, desktop::tr("采集模式"));
}

void ConfigurationPage::buildEditors() {
    // Gives both editors an object to ask from the start, so calibration_ is not null before the
    // window attaches.
    calibration_ = std::make_unique<NoCalibration>();
    rowEditors_ = new ChannelRowEditors(controller_, configTable_, configModel_, this);
    // The callbacks capture the page itself and look up notice_ and the hooks when they run, so
    // hooks attached later take effect without setting the callbacks again.
    rowEditors_->setCallbacks({[this] { rebuildChannelTable(); }, [this](const QString& text) { notice_(text); },
                               [this](const std::string& id) { openChannelCalibration(id); }});
    rowEditors_->setCalibration(calibration_.get());

    const NameplateSettings& form = *nameplateSettings_;
    // Collects the form's widgets, so that the editor depends on this list and not on
    // NameplateSettings or its layout.
    NameplateWidgets widgets;
    widgets.form = form.nameplateForm();
    widgets.unit = form.sensorUnitSelect();
    widgets.sensitivity = form.sensorSensitivityInput();
    widgets.sensitivityUnit = form.sensorSensitivityUnit();
    widgets.sensitivityUnitOptions = form.sensitivityUnitOptions();
    widgets.range = form.sensorRangeInput();
    widgets.perUnit = form.bridgeSensitivityPerUnit();
    widgets.zero = form.lvdtNameplateZeroVoltage();
    widgets.save = form.saveNameplateSettings();
    widgets.discard = form.discardNameplateSettings();
    widgets.status = form.nameplateStatus();
    nameplateEditor_ = std::make_unique<NameplateEditor>(controller_, widgets);
    nameplateEditor_->setCalibration(calibration_.get());
}

void ConfigurationPage::attachWindow(WindowHooks hooks, std::unique_ptr<CalibrationAccess> calibration) {
    hooks_ = std::move(hooks);
    // The assignment destroys the previous calibration object while both editors still point at
    // it, so the two calls below must follow at once. A null argument becomes NoCalibration, which
    // keeps the pointer usable.
    calibration_ = calibration != nullptr ? std::move(calibration) : std::make_unique<NoCalibration>();
    rowEditors_->setCalibration(calibration_.get());
    nameplateEditor_->setCalibration(calibration_.get());
}

// nameplateSettings_ is a QPointer, so it reads null if the page that took the form has already
// destroyed it, and the form is not deleted twice.
ConfigurationPage::~ConfigurationPage() {
    // The form belongs to the page that shows it; one never placed is ours.
    if (nameplateSettings_ != nullptr && nameplateSettings_->parent() == nullptr) {
        delete nameplateSettings_;
    }
}

void ConfigurationPage::buildChannelInputSettings(QWidget* settings) {
    settings->setAttribute(Qt::WA_StyledBackground);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 6, 0, 0);

    auto* card = new QFrame(settings);
    card->setObjectName(QStringLiteral("channelConfigurationCard"));
    // As tall as its wrapped hint and its table need at the card's width; the
    // stretch below takes the rest of the page.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(10, 7, 10, 10);
    cardLayout->setSpacing(5);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(desktop::tr("通道配置"));
    title->setObjectName(QStringLiteral("sectionTitle"));
    // On two lines beside the button where the page is narrow (a large font
    // on a small window), rather than cut under it.
    title->setWordWrap(true);
    // The refresh finds this button by its object name to enable it.
    renameChannel_ = new QPushButton(desktop::tr("修改通道名"));
    renameChannel_->setObjectName(QStringLiteral("renameChannel"));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(renameChannel_);
    cardLayout->addLayout(header);
    connect(renameChannel_, &QPushButton::clicked, this, &ConfigurationPage::renameChannelDialog);

    // Its text comes with the refresh.
    configurationHint_ = new QLabel;
    configurationHint_->setObjectName(QStringLiteral("muted"));
    configurationHint_->setWordWrap(true);
    // Maximum keeps the hint from growing taller than its text needs.
    configurationHint_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    cardLayout->addWidget(configurationHint_);

    setUpConfigTable(cardLayout);

    settingsLayout->addWidget(card);
    settingsLayout->addStretch(1);
}

void ConfigurationPage::buildApplyRow(QWidget* parent) {
    // Built and kept current by the refresh, but never shown.
    applyRow_ = new QWidget(parent);
    // An explicit hide keeps the row hidden when its parent window is shown; without it the row
    // would appear with the window.
    applyRow_->hide();
    auto* row = new QHBoxLayout(applyRow_);
    applySettings_ = new QPushButton(desktop::tr("应用配置"));
    applySettings_->setObjectName(QStringLiteral("applySettings"));
    discardSettings_ = new QPushButton(desktop::tr("放弃修改"));
    discardSettings_->setObjectName(QStringLiteral("discardSettings"));
    settingsAppliedLabel_ = new QLabel(desktop::tr("已生效"));
    row->addWidget(applySettings_);
    row->addWidget(discardSettings_);
    row->addWidget(settingsAppliedLabel_);
    row->addStretch();
}

void ConfigurationPage::sizeColumns(const std::function<void()>& resize) {
    // Remembers the earlier flag instead of simply clearing it at the end, so calls may nest: an
    // inner call finds true and puts back true, and only the outermost one returns the flag to
    // false.
    const bool wasSizing = std::exchange(columnsSizing_, true);
    resize();
    columnsSizing_ = wasSizing;
}

} // namespace tovrin::desktop
