// The status dock's share of the window's refresh.
#include "desktop/window/status_dock.h"

#include "desktop/panels/channel_model.h"
#include "desktop/window/widget_updates.h"
#include "desktop/window/workspace_numbering.h"

#include <QTableView>
#include <QVariantMap>

namespace tovrin::desktop {

void StatusDock::refreshCurveColours(const WindowTick& tick, const std::map<std::string, QColor>& colours) {
    if (tick.page == kReplayPage) {
        return;
    }
    QVariantMap names;
    for (const auto& [id, colour] : colours) {
        names.insert(QString::fromStdString(id), colour.name(QColor::HexRgb));
    }
    setPropertyIfChanged(valuesTable_, "curveColors", names);
}

void StatusDock::refreshValues(const WindowTick& tick) {
    if (tick.page == kReplayPage || tick.snapshot == nullptr) {
        return;
    }
    statusModel_->updateValues(*tick.snapshot, false);
}

} // namespace tovrin::desktop
