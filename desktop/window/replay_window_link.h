#pragma once

// What the replay page reaches of the window around it: whether it is the
// page shown, and the channel status table it shares with the other pages,
// whose check boxes pick the channels of the CSV export and whose values
// follow the replay cursor while the replay page is shown.

class QTableView;

namespace tovrin::desktop {

class ChannelModel;

class ReplayWindowLink {
public:
    virtual ~ReplayWindowLink() = default;

    virtual bool replayPageShown() const = 0;
    // "statusModel" and "valuesTable".
    virtual ChannelModel& statusModel() const = 0;
    virtual QTableView& valuesTable() const = 0;
};

} // namespace tovrin::desktop
