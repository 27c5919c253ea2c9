#pragma once

// When the channel configuration editors may be used, and the texts that
// tell why not: each rule written once, for the rebuild, the refresh and
// the handlers alike.

#include "core/channel_descriptor.h"

#include <QString>

namespace tovrin::desktop {

// The row editors of the configuration table: while idle, the input
// editors (columns 2 to 5) and the rate editor (7) except in the row of a
// channel whose calibration is under way, and the low-pass editor (8);
// nothing while not idle. The calibration button (11) always.
bool rowEditorEnabled(int column, bool idle, bool selectedRow, bool calibrationBusy);
// Why a row editor is held back, where the editor itself cannot show it;
// empty otherwise.
QString rowEditorToolTip(int column, bool idle, bool selectedRow, bool calibrationBusy);

// What the nameplate form's state depends on, for the selected channel.
struct NameplateFacts {
    bool channelSelected = false;
    bool calculated = false;
    bool localNameplate = false; // keepsLocalNameplate: a draft under its key counts
    bool idle = false;
    bool calibrationBusy = false;
    bool draft = false;          // a draft of the kind the channel keeps
    bool serialDraft = false;    // the calibration panel holds a serial-number draft
    bool serialParses = true;    // that draft is a 32-bit number
    bool unitChosen = false;
    double sensitivity = 0.0;    // as shown
    double range = 0.0;
    int sensitivityUnitChoices = 0;
};

struct NameplateControls {
    bool draftPending = false; // a nameplate draft, the serial number not counted
    bool unsaved = false;
    bool serialOk = true;
    bool saveEnabled = false;
    bool discardEnabled = false;
    bool editorsEnabled = false;          // unit, sensitivity, range, zero voltage
    bool sensitivityUnitEnabled = false;  // also needs a choice to make
};

NameplateControls nameplateControls(const NameplateFacts& facts);

// The hint above the configuration table.
QString configurationHintText(bool idle, bool calibrationBusy);

// Whether the selected channel's input settings are in effect.
QString settingsStateText(bool groupPending, bool pendingSettings, bool running, const ChannelDescriptor* selected);

} // namespace tovrin::desktop
