// The configuration page alone on a real controller, joined to a stand-in of
// the window: the controller's signals reach the page's share of the
// window's channel-list change and refresh in the window's order, the
// nameplate form's editors reach the page's handlers, and a fake calibration
// session stands for the calibration page.
#pragma once

#include "tests/desktop/controller/controller_rig.h"
#include "tests/support/async_wait.h"

#include "desktop/displays/style_sheets.h"
#include "desktop/panels/calibration_access.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/numeric_entry.h"
#include "desktop/panels/wheel_guard.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/nameplate_settings.h"
#include "desktop/window/window_tick.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// The calibration session as the editors see it, set by the test.
class FakeCalibration final : public tovrin::desktop::CalibrationAccess {
public:
    // Tests set this directly; it reaches the page through isBusy() and also through tick().
    bool busy = false;
    bool serialDraft = false;
    std::optional<std::uint32_t> serialValue;
    bool draftPending = false;
    int serialDiscards = 0;
    int methodTabChoices = 0;

    bool isBusy() const override { return busy; }
    bool hasSerialDraft() const override { return serialDraft; }
    // The flag decides, not the value: with serialDraft false, a serialValue of 7 still reads as
    // no value.
    std::optional<std::uint32_t> serialDraftValue() const override { return serialDraft ? serialValue : std::nullopt; }
    void discardSerialDraft() override {
        // Counts every call, even one made when there was no draft to discard.
        ++serialDiscards;
        serialDraft = false;
        serialValue.reset();
    }
    void setNameplateDraftPending(bool pending) override { draftPending = pending; }
    void selectMethodTabForChannel() override { ++methodTabChoices; }
};

// Joins page, controller and fake in its constructor, then drives the page through syncChannels()
// and refresh(). Its lambdas capture this and it keeps a reference to the controller, so the rig
// must stay where it was built and the controller must outlive it.
class PageRig {
    tovrin::desktop::Controller& controller_;

public:
    // The parameter page hides the member of the same name, so the constructor body writes
    // this->page for the widget.
    explicit PageRig(tovrin::desktop::Controller& controller, int page = tovrin::desktop::kConfigurationPage)
        : controller_(controller), pageNumber(page) {
        using namespace tovrin::desktop;
        window.setStyleSheet(mainWindowStyleSheet(Theme::Light));
        // The window's rules for its editors.
        guardEditorsFromWheel(&window);
        // Number entry and the page append to the same list, so notices holds the messages of both
        // in the order they came.
        acceptNumbersWhole(&window, [this](const QString& text) { notices.append(text); });
        this->page = new ConfigurationPage(controller, &window, [this](const QString& text) { notices.append(text); });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(this->page);
        // The form joins the same window, which lets find() reach its editors as well as the
        // page's.
        layout->addWidget(this->page->nameplateSettings());

        auto fake = std::make_unique<FakeCalibration>();
        // Taken before the move below empties fake. The page receives the ownership; this pointer
        // only lets tests and tick() reach the session.
        calibration = fake.get();
        ConfigurationPage::WindowHooks hooks;
        // Reads the member at each call, so a test can switch pages by changing pageNumber after
        // construction.
        hooks.currentPage = [this] { return pageNumber; };
        hooks.refresh = [this] { refresh(); };
        hooks.showCalibrationTab = [this] { ++calibrationTabShown; };
        hooks.writeChannelProperties = [this] { ++propertiesWritten; };
        // Must come before the first syncChannels() and refresh() below, which the page serves
        // with its hooks and session in place.
        this->page->attachWindow(std::move(hooks), std::move(fake));

        QObject::connect(&controller, &Controller::channelsChanged, &window, [this] { syncChannels(); });
        // A new selection only rebuilds the table; the channel model and the drafts are left
        // alone, unlike in syncChannels().
        QObject::connect(&controller, &Controller::selectionChanged, &window, [this] { this->page->rebuildChannelTable(); });
        QObject::connect(&controller, &Controller::updated, &window, [this] { refresh(); });
        const NameplateSettings& form = *this->page->nameplateSettings();
        ConfigurationPage* shown = this->page;
        QObject::connect(form.sensorUnitSelect(), &QComboBox::currentIndexChanged, shown,
                         &ConfigurationPage::nameplateEdited);
        QObject::connect(form.sensorSensitivityUnit(), &QComboBox::currentIndexChanged, shown,
                         &ConfigurationPage::sensitivityUnitChanged);
        // The three editors share one handler, which is not told which of them changed beyond the
        // value the signal carries.
        for (QDoubleSpinBox* editor :
             {form.sensorSensitivityInput(), form.sensorRangeInput(), form.lvdtNameplateZeroVoltage()}) {
            QObject::connect(editor, &QDoubleSpinBox::valueChanged, shown, &ConfigurationPage::nameplateEdited);
        }
        QObject::connect(form.saveNameplateSettings(), &QPushButton::clicked, shown, &ConfigurationPage::saveNameplate);
        QObject::connect(form.discardNameplateSettings(), &QPushButton::clicked, shown,
                         &ConfigurationPage::discardNameplate);

        // The first fill is made by hand, because the connections above act only on later signals.
        // refreshes is therefore already above zero when a test begins, so compare it with an
        // earlier reading.
        syncChannels();
        refresh();
        window.resize(1800, 900);
        window.show();
        // Delivers the events that showing the window has queued before the test looks at it.
        QCoreApplication::processEvents();
    }

    // Built anew for each use. The tick borrows the controller's data by pointer, so it should not
    // be kept, and page and calibration must be set before the call.
    tovrin::desktop::WindowTick tick() const {
        tovrin::desktop::WindowTick tick;
        tick.snapshot = &controller_.snapshot();
        tick.allChannels = &controller_.channels();
        tick.listedChannels = &controller_.visibleChannels();
        tick.selected = controller_.selectedChannel();
        tick.taskSummary = &controller_.taskSummary();
        tick.idle = controller_.isIdle();
        tick.running = controller_.snapshot().running;
        tick.page = pageNumber;
        tick.pendingSettings = page->hasPendingSettings();
        tick.calibrationBusy = calibration->busy;
        return tick;
    }
    void syncChannels() {
        // One tick serves both calls below, so its pendingSettings still tells the state before
        // pruneDrafts().
        const tovrin::desktop::WindowTick now = tick();
        // The model takes the new channel list first, then drafts are pruned, and the table is
        // rebuilt last, from the outcome of both.
        page->syncChannelModel(now);
        page->pruneDrafts(now);
        page->rebuildChannelTable();
    }
    void refresh() {
        // Counts the page's own requests through the hook, the controller's updates and the
        // constructor's call alike.
        ++refreshes;
        page->refreshEditors(tick());
    }

    // Editors by object name, as the style sheets and the tests find them.
    template <typename Widget> Widget* find(const QString& name) const {
        // Searches all levels below the window and gives null when no child has both this name and
        // this type.
        return window.findChild<Widget*>(name);
    }
    // The pattern holds a %1 for the row: "name%1" with row 2 looks for "name2".
    QComboBox* combo(const char* pattern, int row) const { return find<QComboBox>(QString::fromLatin1(pattern).arg(row)); }
    QPushButton* button(const char* pattern, int row) const {
        return find<QPushButton>(QString::fromLatin1(pattern).arg(row));
    }
    int rowOf(const std::string& id) const { return page->configModel()->rowOfChannel(id); }
    const tovrin::desktop::NameplateSettings& form() const { return *page->nameplateSettings(); }

    // Parent of the page, which is deleted along with it.
    QWidget window;
    tovrin::desktop::ConfigurationPage* page = nullptr;
    FakeCalibration* calibration = nullptr;
    QStringList notices;
    // Changing it alone refreshes nothing; the page sees the new number at its next hook call or
    // tick.
    int pageNumber;
    int refreshes = 0;
    int calibrationTabShown = 0;
    int propertiesWritten = 0;
};

} // namespace testsupport
