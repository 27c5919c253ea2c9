#pragma once

// What the channel configuration editors need of the calibration session on
// the calibration page: whether a calibration or point capture is under way
// (the selected channel must not change meanwhile), the sensor serial-number
// draft of the selected channel, the method tab and whether the nameplate
// form holds unsaved edits. The window hands in the calibration panel's;
// before that, and in tests, another implementation stands in.

#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>

namespace tovrin::desktop {

class CalibrationPanel;
class Controller;

class CalibrationAccess {
public:
    virtual ~CalibrationAccess() = default;

    // A calibration in progress or an active point capture.
    virtual bool isBusy() const = 0;
    // The serial-number draft of the selected channel.
    virtual bool hasSerialDraft() const = 0;
    // Empty without a draft or when it is not a 32-bit number.
    virtual std::optional<std::uint32_t> serialDraftValue() const = 0;
    virtual void discardSerialDraft() = 0;
    virtual void setNameplateDraftPending(bool pending) = 0;
    virtual void selectMethodTabForChannel() = 0;
};

// No calibration page: never busy, no draft.
class NoCalibration final : public CalibrationAccess {
public:
    bool isBusy() const override { return false; }
    bool hasSerialDraft() const override { return false; }
    std::optional<std::uint32_t> serialDraftValue() const override { return std::nullopt; }
    void discardSerialDraft() override {}
    void setNameplateDraftPending(bool) override {}
    void selectMethodTabForChannel() override {}
};

// The calibration panel's session; a panel already destroyed answers as none.
class CalibrationPanelAccess final : public CalibrationAccess {
public:
    explicit CalibrationPanelAccess(CalibrationPanel* panel);

    bool isBusy() const override;
    bool hasSerialDraft() const override;
    std::optional<std::uint32_t> serialDraftValue() const override;
    void discardSerialDraft() override;
    void setNameplateDraftPending(bool pending) override;
    void selectMethodTabForChannel() override;

private:
    QPointer<CalibrationPanel> panel_;
};

// An edit of the channel must wait: it is the selected channel and its
// calibration is under way.
bool isCalibrationBusyFor(const Controller& controller, const CalibrationAccess& calibration,
                          const std::string& channelId);

} // namespace tovrin::desktop
